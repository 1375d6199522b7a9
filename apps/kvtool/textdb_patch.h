// SPDX-License-Identifier: MIT
#pragma once
// kvtool textdb diff --format patch, textdb apply and textdb revert: texts by key.
//
// A patch is {"kvtool":"textdb patch","changes":[{"key":"5000","from":"...","to":"..."}]}, keyed
// as the translation files key the entries (id, id#2 for an id's second entry, ...). "from" may be
// left out: the text is then written wherever it differs. Every text is checked first (the core's
// patch rules); the database is replaced in one atomic step, the original kept as NAME.bak once.
// Entries added or removed between two databases cannot be a patch: diff refuses them (exit 2).
#include "console.h"
#include "textdb/text_patch.h"

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvtool {

struct TextPatchRead {
    std::vector<kv::textdb::TextPatchChange> changes;
    std::vector<std::pair<std::string, std::string>> refusals; // where, why
    std::optional<std::string> syntaxError;                    // with line and column
};

// The changes of patch number `patch` of a call.
TextPatchRead readTextPatch(std::istream& in, std::size_t patch);

void diffTextDbPatch(Console& console, const std::filesystem::path& a, const std::filesystem::path& b);

void applyTextDb(Console& console, const std::filesystem::path& database, const std::vector<std::filesystem::path>& patches,
                 ApplyOptions options);

// Writes back the original's text of key (every changed text when empty).
void revertTextDb(Console& console, const std::filesystem::path& database, const std::filesystem::path& original,
                  const std::string& key, bool dryRun);

} // namespace kvtool
