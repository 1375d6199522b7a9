// SPDX-License-Identifier: MIT
#pragma once
// Translating a whole text database: every entry's text out as translation units, and the
// translated units back in, planned first and then written in one pass and one commit.
//
// Keys. An entry's key is its id as decimal text ("1042", "-7"). Where an id occurs more than once
// in the index, its first entry keeps the plain form and the n-th (n >= 2) is keyed "id#n" in index
// order ("1042#2"); "1042#1", leading zeros, "+" or spaces are no keys.
//
// Line breaks. A source text is compared with the stored one taking CR LF and LF as the same break
// (a spreadsheet turns one into the other); a translation is stored with the stored text's first
// break, or the text area's first when the text has none, or CR LF (as the single text change does).
//
// Entries whose texts are not back to back. Entries that share a text start share the text: they
// follow its change. A change is a problem when another entry's text starts inside the changed
// text, or the changed text is the tail of another entry's text: that entry, which nobody named,
// would show other bytes. An empty text that starts at a changed text's zero byte stays empty.
#include "interchange/translation_unit.h"
#include "io/expected.h"
#include "textdb/insert_text.h"
#include "textdb/textdb_error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::textdb {

// One index entry as exported: its place (1-based), id, key, the image name when it is a mission
// (the mission scan's rule) and its stored text decoded from Windows-1251 exactly, as UTF-8.
struct ExportedText {
    std::uint32_t entry = 0;
    std::int32_t id = 0;
    std::string key;
    std::string image;
    std::string text;
};

struct EntryKey {
    std::int32_t id = 0;
    std::uint32_t occurrence = 1; // 1 for the first entry with the id
    friend bool operator==(const EntryKey&, const EntryKey&) = default;
};
std::string entryKeyText(EntryKey key);
std::optional<EntryKey> parseEntryKey(std::string_view text);

// Every entry 1 ... entryCount, in index order. Fails when the index does not fit in the file or an
// entry's text starts outside the file, in the index, or has no zero byte before the end.
Expected<std::vector<ExportedText>, TextDbError> exportTexts(std::span<const std::byte> database);
// The same for the file at path, opened for reading only.
Expected<std::vector<ExportedText>, TextDbError> exportTexts(const std::filesystem::path& path);

// The units of an export: key, image, source (the stored text), no translation.
std::vector<interchange::TranslationUnit> exportUnits(std::span<const ExportedText> texts);

enum class ExportFormat { Po, Csv };

struct ExportFile {
    std::string bytes;     // the file
    std::size_t texts = 0; // its messages (records)
};

// The export as a file: the bytes interchange::writePo (with projectId) or writeCsv give for
// exportUnits(exportTexts(database)), written straight from the database into one buffer, with
// no unit per entry. Fails as exportTexts does.
Expected<ExportFile, TextDbError> exportFile(std::span<const std::byte> database, ExportFormat format,
                                             std::string_view projectId);
Expected<ExportFile, TextDbError> exportFile(const std::filesystem::path& path, ExportFormat format,
                                             std::string_view projectId);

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

// The database with the changes written in one pass: byte for byte what changeTextBytes applied to
// each change in turn gives. Refuses changes that planImport would list as an overlap
// (OtherEntryInText, naming the entry as the text change does) or a conflict (TextsOverlap), and
// changes whose entry no longer has its id.
Expected<std::vector<std::byte>, TextDbError> applyImport(std::span<const std::byte> database,
                                                          std::span<const TextChange> changes);

struct ImportResult {
    ImportPlan plan;
    bool written = false;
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

} // namespace kv::textdb
