// SPDX-License-Identifier: MIT
#pragma once
// A collision-tree patch read from JSON into the core's field changes.
//
// A patch is a JSON object with "objects" (the form the dump writes: each object's "object"
// index, optionally its "name" and "offset", and its "records", each with "kind", "record",
// optionally "offset", and "fields") and/or "changes" (one entry per field: "object", "kind",
// "record", "field", and the new value as "to" or "value", optionally the value it replaces as
// "from" and the field's "type"), the form 'klz diff --format patch' writes. A field in "fields"
// is given as {"type": ..., "value": ...} or as its value alone. Numbers are read from their
// text: -0 for a single is negative zero. An unknown name, a wrong type or a value outside its
// field's range is refused with its place in the patch.
#include "io/byte_source.h"
#include "klz/document.h"
#include "klz/tree_patch.h"

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvtool {

struct KlzPatchRead {
    std::vector<kv::klz::FieldChange> changes;
    std::vector<std::pair<std::string, std::string>> refusals; // where, why (the first ones)
    std::size_t refusalCount = 0;
    std::optional<std::string> syntaxError; // with line and column
};

// The changes of patch number `patch` of a call, for the tree. With stored (the tree's bytes), a
// field of the dump form that holds its value already is left out, so that a whole dump costs
// memory by what it changes; a call of one patch passes it (with several, each value given takes
// part in the comparison between the patches).
KlzPatchRead readKlzPatch(std::istream& in, const kv::klz::KlzDocument& tree, std::size_t patch,
                          kv::ByteSource* stored = nullptr);

// "object 3, Face record 12".
std::string recordAddress(std::int32_t object, kv::klz::PrimitiveKind kind, std::int64_t record);

} // namespace kvtool
