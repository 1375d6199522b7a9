// SPDX-License-Identifier: MIT
#pragma once
// The fields of many records of one kind, read from one byte source (one open file): the records are taken in
// blocks of nearby bytes, each block with one read, and every record is decoded with its kind's
// field table, as a pane's show reads it field by field.
#include "klz/fields.h"
#include "klz/klz_error.h"
#include "io/byte_source.h"
#include "io/expected.h"

#include <cstdint>
#include <functional>
#include <span>

namespace kv::klz {

// The table's fields from the bytes of one whole record, in table order.
void decodeFields(std::span<const std::byte> record, std::span<const FieldSpec> table, std::span<FieldValue> out);

// Calls sink(i, values) for each positions[i], in order, with the record's values in table order;
// a record that does not lie wholly inside the file gets empty values. A read that fails stops
// the batch with its error; the records handed on before it stay handed.
using RecordSink = std::function<void(std::size_t index, std::span<const FieldValue> values)>;
Expected<void, KlzError> readRecords(ByteSource& source, PrimitiveKind kind, std::span<const std::int32_t> positions,
                                     const RecordSink& sink);

} // namespace kv::klz
