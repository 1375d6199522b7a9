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
    SourceChanged,    // the file's source is no longer the stored text
    UnknownKey,       // a well-formed key that names no entry
    NotAKey,          // a key that is not an id (or id#n)
    DuplicateKey,     // a key the file gives more than once
    Conflict,         // entries sharing a text start get different translations
    Overlap,          // the change would give another entry, not named, other bytes
    OutsideCp1251,    // the translation holds a character Windows-1251 lacks
    ZeroCharacter,    // the translation holds U+0000, which would end the stored text
    SpreadsheetError, // the translation is a spreadsheet's error value (#NAME?, Err:502, ...)
    SourceCut,        // the source is a longer stored text cut at a spreadsheet's cell limit
    TranslationCut,   // the translation is as long as a spreadsheet's cell limit: likely cut
    NotText,          // the file holds no text for the translation (value: what it holds instead)
};

// The most characters LibreOffice Calc keeps in one cell; a longer text read from CSV is cut there.
inline constexpr std::size_t SpreadsheetCellLimit = 65535;

struct ImportProblem {
    ImportProblemKind kind = ImportProblemKind::NotAKey;
    std::string key{};           // the key the problem is about (UTF-8, as given or of the entry)
    std::size_t line = 0;        // the unit's line in the file
    std::string otherKey{};      // Conflict: an entry of the shared text that wants other bytes;
                                 // Overlap: the entry whose text this change would change
    std::string character{};     // OutsideCp1251: the character (UTF-8)
    char32_t code = 0;           // OutsideCp1251: its code point
    std::size_t otherLine = 0;   // DuplicateKey: another line that gives the key
    std::string value{};         // SpreadsheetError: the error value; NotText: the reader's reason
};

// "key: reason", one line, English; a message without a key is named by its line.
std::string describeProblem(const ImportProblem& problem);

// A key of the file and the line of its unit.
struct KeyInFile {
    std::string key;
    std::size_t line = 0;
    friend bool operator==(const KeyInFile&, const KeyInFile&) = default;
};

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
    // importTexts: give the preview of the changes (previewChanges) with the result.
    bool preview = false;
};

// Each unit of the file is in exactly one of: changes, unchanged, untranslated, fuzzy, or the
// units with problems (one unit may have several problems).
struct ImportPlan {
    std::vector<TextChange> changes; // index order; only changes free of every problem
    std::size_t unchanged = 0;       // the translation is the stored text
    std::size_t untranslated = 0;    // empty translation
    std::vector<KeyInFile> fuzzy;    // marked fuzzy: left out
    std::vector<ImportProblem> problems;      // each stops the write, unless problems are left out
    std::size_t withProblems = 0;             // the units that have a problem
    std::vector<ImportProblem> sourceDiffers; // by key: applied although the source differs (not problems)
};

// What a change does, for a preview: the key and the old and new texts (UTF-8).
struct ChangePreview {
    std::string key;
    std::string oldText;
    std::string newText;
};

// The plan's changes as the database holds them now and as they would be written, in index order.
std::vector<ChangePreview> previewChanges(std::span<const std::byte> database, const ImportPlan& plan);

// Checks, for each unit, in this order: key, duplicate (a problem for every unit of the key);
// empty translation (untranslated); fuzzy; the translation equal to the stored text (unchanged);
// a spreadsheet's error value; the source differs from the stored text (source changed or cut,
// or with byKey applied and listed); a translation of the cell limit's length; characters. Then
// over the whole: conflicts of entries sharing a text start (a problem for each entry that would
// change), and overlaps (a problem for each entry whose change would change another's text,
// naming it). The database must pass exportTexts' checks.
Expected<ImportPlan, TextDbError> planImport(std::span<const std::byte> database,
                                             std::span<const interchange::TranslationUnit> units,
                                             const ImportOptions& options);

// planImport over a layout already made of database.
Expected<ImportPlan, TextDbError> planOn(const TextLayout& layout, std::span<const std::byte> database,
                                         std::span<const interchange::TranslationUnit> units,
                                         const ImportOptions& options);

} // namespace kv::textdb
