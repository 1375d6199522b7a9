// SPDX-License-Identifier: MIT
#pragma once
// A save of one record's fields as a step of the write history: each field's bytes before and
// after, at its place in the file. Undo and redo write them back field by field, in place.
#include "history/write_history.h"
#include "klz/fields.h"

#include <cstdint>
#include <span>

namespace kv::klz {

// before and after hold one value per row of table, as readFields returns them. The file keeps its
// length.
history::WriteStep recordSaveStep(std::int64_t recordPosition, std::span<const FieldSpec> table,
                                  std::span<const FieldValue> before, std::span<const FieldValue> after);

} // namespace kv::klz
