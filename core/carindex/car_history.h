// SPDX-License-Identifier: MIT
#pragma once
// A save of a car as a step of the write history, and the open car index as the file the
// history writes to: every write goes through writeCarIndexRecord, one whole record at a time.
#include "carindex/car_index_file.h"
#include "history/write_history.h"

#include <cstdint>
#include <vector>

namespace kv::carindex {

// What a record's place held before a save: the bytes inside the file (fewer, or none, when
// the file ends before the record's end) and the file's length.
struct RecordBefore {
    std::vector<std::byte> bytes;
    std::uint64_t fileLength = 0;
};

Expected<RecordBefore, FileError> recordBefore(CarIndex& index, std::int32_t n);

// The step of the save of record n that wrote after over what before describes.
history::WriteStep carSaveStep(std::int32_t n, const RecordBefore& before, const CarIndexRecord& after);

class CarIndexHistoryFile final : public history::HistoryFile {
public:
    explicit CarIndexHistoryFile(CarIndex& index) : index_(index) {}
    Expected<std::uint64_t, history::HistoryError> length() override;
    Expected<std::vector<std::byte>, history::HistoryError> read(std::uint64_t offset, std::size_t size) override;
    Expected<std::vector<std::byte>, history::HistoryError> readAll() override;
    // Each patch is (part of) one record at its offset, the part past the file's end read as
    // zeros: it is written as that whole record.
    Expected<void, history::HistoryError> writeInPlace(std::span<const Patch> patches, std::uint64_t length) override;
    Expected<void, history::HistoryError> replaceAll(std::span<const std::byte> bytes) override;

private:
    CarIndex& index_;
};

} // namespace kv::carindex
