#pragma once
// Field tables and the generic field-by-field read and write of one record.
#include "klz/klz_error.h"
#include "klz/primitive_kind.h"
#include "text/expected.h"
#include "text/field_text.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace kv::klz {

struct FieldSpec {
    int textBoxIndex;        // row of the pane, 0 … n-1
    std::u16string_view label;
    int offset;              // record offset
    FieldType type;
    std::string_view name;   // member of the kind's record structure
};

// The kind's table, in text-box order.
std::span<const FieldSpec> fieldTable(PrimitiveKind kind) noexcept;

// Opens path for reading and writing (never truncating), reads every field at P - 1 + offset with
// one read of its own width, in increasing offset order, and closes the file. Values come back in
// table order. A position below 1 or a field that does not lie wholly inside the file fails with
// RecordOutsideFile before anything is read; a failed flush or close is WriteFailed.
Expected<std::vector<FieldValue>, KlzError> readFields(const std::filesystem::path& path, std::int64_t recordPosition,
                                                       std::span<const FieldSpec> table);

// Opens path the same way, checks that every field lies wholly inside the file (else writes
// nothing), writes each value (table order) with its field's width, little-endian, in increasing
// offset order, and closes the file, reporting a failed write or flush. Nothing else is written.
// A value count that differs from the table's row count fails (WriteFailed) before the file is
// opened.
Expected<void, KlzError> writeFields(const std::filesystem::path& path, std::int64_t recordPosition,
                                     std::span<const FieldSpec> table, std::span<const FieldValue> values);

} // namespace kv::klz
