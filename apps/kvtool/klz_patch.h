// SPDX-License-Identifier: MIT
#pragma once
// kvtool klz apply: field values from a JSON patch written into the tree in place, through the
// editor's field writer and range rules, only where they differ from the stored ones.
//
// A patch is a JSON object with "objects" (the form the dump writes: each object's "object"
// index, optionally its "name" and "offset", and its "records", each with "kind", "record",
// optionally "offset", and "fields") and/or "changes" (one entry per field: "object", "kind",
// "record", "field", "value"). A field is given as {"type": ..., "value": ...} or as its value
// alone. Every entry is checked before anything is written: an unknown name, a wrong type, a
// value outside its field's range, an address given twice, a record that belongs to another
// object or lies elsewhere than the patch says: all refuse the whole patch.
#include "console.h"

#include <filesystem>

namespace kvtool {

// The whole tree is replaced at once (old or new after a crash), after TREE.bak is kept when backup.
void applyKlzPatch(Console& console, const std::filesystem::path& tree, const std::filesystem::path& patch, bool dryRun,
                   bool backup);

// The largest patch accepted for a tree of treeSize bytes.
std::uint64_t patchSizeLimit(std::uint64_t treeSize);

} // namespace kvtool
