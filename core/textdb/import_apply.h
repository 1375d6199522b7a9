// SPDX-License-Identifier: MIT
#pragma once
// Applying a planned import: every change written in one pass over the database, and the whole
// import of a file's units from reading the database to its one commit.
#include "interchange/translation_unit.h"
#include "io/expected.h"
#include "textdb/import_plan.h"
#include "textdb/insert_text.h"
#include "textdb/textdb_error.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

namespace kv::textdb {

// The database with the changes written in one pass: byte for byte what changeTextBytes applied to
// each change in turn gives. Refuses changes that planImport would list as an overlap
// (OtherEntryInText, naming the entry as the text change does) or a conflict (TextsOverlap), and
// changes whose entry no longer has its id.
Expected<std::vector<std::byte>, TextDbError> applyImport(std::span<const std::byte> database,
                                                          std::span<const TextChange> changes);

struct ImportResult {
    ImportPlan plan;
    bool written = false;
    std::vector<ChangePreview> preview; // with options.preview: the changes, as planned
};

enum class ImportWrite {
    None,             // plan only (the database is opened for reading only)
    WithoutProblems,  // write when there are changes and no problem
    SkippingProblems, // write the changes free of problems, whatever else the plan lists
};

// Reads the database at path (for reading and writing, unless nothing is to be written), plans the
// import and writes the changes as write says, through commit: one atomic replacement.
Expected<ImportResult, TextDbError> importTexts(const std::filesystem::path& path,
                                                std::span<const interchange::TranslationUnit> units,
                                                const ImportOptions& options, ImportWrite write,
                                                const CommitStep& commit);
// The same on the database's bytes as read already (the caller's read, checked by its commit); path
// names it in errors and for commit.
Expected<ImportResult, TextDbError> importTexts(const std::filesystem::path& path, std::vector<std::byte> database,
                                                std::span<const interchange::TranslationUnit> units,
                                                const ImportOptions& options, ImportWrite write,
                                                const CommitStep& commit);

} // namespace kv::textdb
