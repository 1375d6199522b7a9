// SPDX-License-Identifier: MIT
#pragma once
// The open car index: "carindex.def" in the program's directory, opened once for reading and
// writing and kept open, read and written one 168-byte record at a time, in place.
#include "carindex/car_index_record.h"
#include "io/binary_file.h"
#include "io/expected.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace kv::carindex {

inline constexpr std::string_view CarIndexFileName = "carindex.def";

// The last record the editor works with, whatever the file's length.
inline constexpr std::int32_t LastCarRecord = 82;

// Whether the open file may be written.
enum class CarIndexAccess {
    ReadWrite,
    FileReadOnly,  // the file is marked read-only (no write permission for anyone, the read-only attribute)
    NotWritable,   // the system refuses to open it for writing (the folder's or the file's rights)
};

struct CarIndex {
    BinaryFile File;
    std::int32_t CarRecordCount = 0;  // records 1 to CarRecordCount are read and written
    bool Created = false;             // the file was missing and the open created it empty
    CarIndexAccess Access = CarIndexAccess::ReadWrite;
    std::error_code WriteRefusal{};   // the system's reason when Access is NotWritable
};

// Opens (creating it empty when missing, and then saying so in Created) directory/"carindex.def"
// for reading and writing, and reads record 82 to fix CarRecordCount at 82. A file marked
// read-only, or one that the system refuses to open for writing, is opened for reading alone and
// says so in Access. A file that cannot be opened at all (nor created), or whose record 82
// cannot be read, is an error with the path and the system's reason.
Expected<CarIndex, FileError> openCarIndex(const std::filesystem::path& directory);

// Record n, 1 <= n <= CarRecordCount; bytes past the end of the file read as zeros.
Expected<CarIndexRecord, FileError> readCarIndexRecord(CarIndex& index, std::int32_t n);

// Writes record n, 1 <= n <= CarRecordCount, in place: its 168 bytes and nothing else, then
// flushes. A file that ends before the record is lengthened to the record's end, the gap filled
// with zeros. On failure nothing of the write stays buffered to be written later. A write is
// refused, writing nothing, once the file's name leads to no file any more (removed, or a
// directory in its place), and always when the file was opened for reading alone.
Expected<void, FileError> writeCarIndexRecord(CarIndex& index, std::int32_t n, const CarIndexRecord& record);

} // namespace kv::carindex
