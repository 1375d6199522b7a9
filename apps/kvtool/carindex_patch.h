// SPDX-License-Identifier: MIT
#pragma once
// kvtool carindex apply and revert: car index patches read from JSON, planned by the core against
// the records (every field checked before anything is written), told, then written record by
// record in place.
//
// A patch is a dump ({"records": [{"record": n, "carName": ..., ...}]}: a name whose text differs
// from the stored one is written) or a list of changes, as 'carindex diff --format patch' writes
// it ({"changes": [{"record": n, "field": "carName", "from": ..., "to": ...}]}). A name is given
// as its text or as {"text": ..., "bytes": hex}: bytes, when given, are written as they stand and
// must be a valid encoding of the text; a text alone stands for the stored bytes when they show
// it, else for its plain encoding. extra is hex, 40 bytes; a dump's extra must equal the stored.
#include "carindex/car_patch.h"
#include "console.h"

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvtool {

struct CarPatchRead {
    std::vector<kv::carindex::CarPatchChange> changes;
    std::vector<std::pair<std::string, std::string>> refusals; // where, why
    std::optional<std::string> syntaxError;                    // with line and column
};

// The changes of patch number `patch` of a call, against the records as they stand (1 ... 82).
CarPatchRead readCarPatch(std::istream& in, const std::vector<kv::carindex::CarIndexRecord>& records, std::size_t patch);

void applyCarIndex(Console& console, const std::filesystem::path& path, const std::vector<std::filesystem::path>& patches,
                   ApplyOptions options);

// Writes back the original's fields of record n (every record when 0).
void revertCarIndex(Console& console, const std::filesystem::path& path, const std::filesystem::path& original,
                    std::int32_t n, bool dryRun);

} // namespace kvtool
