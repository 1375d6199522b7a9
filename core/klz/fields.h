// SPDX-License-Identifier: MIT
#pragma once
// Field tables and the generic field-by-field read and write of one record.
#include "io/byte_source.h"
#include "io/expected.h"
#include "klz/klz_error.h"
#include "klz/primitive_kind.h"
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
    std::string_view name;   // the field's name (an element of a group as "clipCentre[2]")
};

// The kind's table, in text-box order.
std::span<const FieldSpec> fieldTable(PrimitiveKind kind) noexcept;

// Reads every field at P - 1 + offset with one read of its own width, in increasing offset
// order; values come back in table order. A position below 1 or a field that does not lie
// wholly inside the source fails with RecordOutsideFile before anything is read. Several records
// may be read through one source.
Expected<std::vector<FieldValue>, KlzError> readFields(ByteSource& source, std::int64_t recordPosition,
                                                       std::span<const FieldSpec> table);

// Checks that every field lies wholly inside the source (else writes nothing), then writes each
// value (table order) with its field's width, little-endian, in increasing offset order,
// reporting a failed write. Nothing else is written. A value count that differs from the
// table's row count fails (WriteFailed) before anything is touched.
Expected<void, KlzError> writeFields(ByteSource& source, std::int64_t recordPosition, std::span<const FieldSpec> table,
                                     std::span<const FieldValue> values);

// The same on the file at path: a read opens it for reading only (a read-only file can be
// shown); a write opens it for update, never truncating, and reports a failed flush or close.
// A file that the system refuses to open for writing, or whose permissions give no one write
// access, fails with ReadOnlyFile and is not written.
Expected<std::vector<FieldValue>, KlzError> readFields(const std::filesystem::path& path, std::int64_t recordPosition,
                                                       std::span<const FieldSpec> table);
Expected<void, KlzError> writeFields(const std::filesystem::path& path, std::int64_t recordPosition,
                                     std::span<const FieldSpec> table, std::span<const FieldValue> values);

} // namespace kv::klz
