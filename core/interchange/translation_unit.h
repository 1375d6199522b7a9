// SPDX-License-Identifier: MIT
#pragma once
// One text of an exchange file (a PO message or a CSV record) and a reader's parse error.
// All text is UTF-8.
#include <cstddef>
#include <string>

namespace kv::interchange {

struct TranslationUnit {
    std::string key;          // PO msgctxt / CSV "key" column
    std::string source;       // PO msgid / CSV "source"
    std::string translation;  // PO msgstr / CSV "translation" ("" = untranslated)
    std::string image;        // PO extracted comment "#." / CSV "image" ("" = none)
    bool fuzzy = false;       // PO "#, fuzzy" flag; CSV has none
    std::size_t line = 0;     // 1-based line where the unit starts in its file (set by readers)
    // Why the translation is not the text typed, when a reader knows: a workbook's cell that a
    // spreadsheet turned into a number holds no text; empty for every other unit.
    std::string notText{};

    // Equal texts and flag; the line and notText are how a unit was read, not part of its value.
    friend bool operator==(const TranslationUnit& a, const TranslationUnit& b)
    {
        return a.key == b.key && a.source == b.source && a.translation == b.translation &&
               a.image == b.image && a.fuzzy == b.fuzzy;
    }
};

// Where a file stops parsing and why. Callers print it as "FILE:LINE:COLUMN: message".
struct ParseError {
    std::size_t line = 0;    // 1-based
    std::size_t column = 0;  // 1-based, in bytes from the start of the line
    std::string message;     // what was found and what was expected, English
};

} // namespace kv::interchange
