// SPDX-License-Identifier: MIT
#pragma once
// Why a collision-tree operation failed, and where.
#include "io/byte_source.h"
#include "klz/primitive_kind.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace kv::klz {

enum class KlzErrorKind {
    OpenFailed,          // the file cannot be opened
    ReadFailed,          // a read failed or ran past the end of the file (offset says where)
    WriteFailed,         // a write or the final flush failed
    PositionOverflow,    // a header field's position or a section start overflows 32 bits
    NegativeObjectCount, // ObjectCount < 0
    BadKindCount,        // a kind's count is -2 or less (primitive says which)
    RecordOutsideFile,   // a record's fields do not lie wholly inside the file (offset: record offset)
    ReadOnlyFile,        // a write into a file that is read-only
};

struct KlzError {
    KlzErrorKind kind = KlzErrorKind::ReadFailed;
    std::filesystem::path path;
    std::int64_t offset = -1;
    std::optional<PrimitiveKind> primitive;
    std::error_code system;
};

// The file layer's failure in these terms (a failed size query counts as a failed read).
KlzError klzErrorFrom(const FileError& error);

} // namespace kv::klz
