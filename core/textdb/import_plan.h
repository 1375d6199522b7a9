// SPDX-License-Identifier: MIT
#pragma once
// Planning an import of translated units: which entries change to what, what stays, and every
// problem, by key, before anything is written.
//
// Line breaks. A source text is compared with the stored one taking CR LF, LF and a stored lone CR
// as the same break (a spreadsheet or a PO library turns one into the other); a translation is
// stored with the stored text's first break, or the text area's first when the text has none, or
// CR LF (as the single text change does). A stored text that mixes breaks gives them in turn to a
// translation with as many breaks.
//
// Entries whose texts are not back to back. Entries that share a text start share the text: they
// follow its change. A change is a problem when another entry's text starts inside the changed
// text, or the changed text is the tail of another entry's text: that entry, which nobody named,
// would show other bytes. An empty text that starts at a changed text's zero byte stays empty.
#include "interchange/translation_unit.h"
#include "io/expected.h"
#include "textdb/text_layout.h"
#include "textdb/textdb_error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kv::textdb {

enum class ImportProblemKind {
    SourceChanged,   // the file's source is no longer the stored text (skipped)
    UnknownKey,      // a well-formed key that names no entry
    NotAKey,         // a key that is not an id (or id#n)
    DuplicateKey,    // a key the file gives more than once
    Conflict,        // entries sharing a text start get different translations
    Overlap,         // the change would give another entry, not named, other bytes
    OutsideCp1251,   // the translation holds a character Windows-1251 lacks
    ZeroCharacter,   // the translation holds U+0000, which would end the stored text
};

struct ImportProblem {
    ImportProblemKind kind = ImportProblemKind::NotAKey;
    std::string key;           // the key the problem is about (UTF-8, as given or of the entry)
    std::size_t line = 0;      // the unit's line in the file; 0 for an entry the file does not name
    std::string otherKey;      // Conflict and Overlap: the key of the change that meets this entry
    std::string character;     // OutsideCp1251: the character (UTF-8)
    char32_t code = 0;         // OutsideCp1251: its code point
    std::size_t firstLine = 0; // DuplicateKey: where the key came first
};

// "key: reason", one line, English.
std::string describeProblem(const ImportProblem& problem);

// A change to write: the entry and the new text's Windows-1251 bytes (line breaks already the stored text's).
struct TextChange {
    std::uint32_t entry = 0;
    std::int32_t id = 0;
    std::string key;
    std::vector<std::byte> text;
    friend bool operator==(const TextChange&, const TextChange&) = default;
};

struct ImportOptions {
    // Apply each translation to its key's entry even where the source differs from the stored text.
    bool byKey = false;
};

struct ImportPlan {
    std::vector<TextChange> changes; // index order; only changes free of every problem
    std::size_t unchanged = 0;       // the translation is the stored text
    std::size_t untranslated = 0;    // empty translation
    std::size_t fuzzy = 0;           // marked fuzzy: skipped
    std::vector<ImportProblem> problems;      // each stops the write, unless problems are skipped
    std::vector<ImportProblem> sourceDiffers; // by key: applied although the source differs (not problems)
};

// Checks, for each unit, in this order: key, duplicate; empty translation (untranslated); fuzzy;
// the translation equal to the stored text (unchanged); the source differs from the stored text
// (source changed, or with byKey applied and listed); characters. Then over the whole: conflicts
// of entries sharing a text start, and overlaps. The database must pass exportTexts' checks.
Expected<ImportPlan, TextDbError> planImport(std::span<const std::byte> database,
                                             std::span<const interchange::TranslationUnit> units,
                                             const ImportOptions& options);

// planImport over a layout already made of database.
Expected<ImportPlan, TextDbError> planOn(const TextLayout& layout, std::span<const std::byte> database,
                                         std::span<const interchange::TranslationUnit> units,
                                         const ImportOptions& options);

} // namespace kv::textdb
