// SPDX-License-Identifier: MIT
#pragma once
// The exchange format a file's name says it holds, by its extension in any case: the one rule
// for every reader and writer of translation files.
#include <filesystem>
#include <optional>
#include <string>

namespace kv::interchange {

enum class ExchangeFormat {
    Po,       // .po, .pot: gettext PO
    Csv,      // .csv, .txt: comma, semicolon or tab separated text
    Workbook, // .xlsx: a spreadsheet workbook
};

// Nothing for a name without one of these extensions.
std::optional<ExchangeFormat> formatOfName(const std::filesystem::path& name);

// The language a file's name carries, as the game's databases are named (textdb_XX.def): the last
// part of the name before its extension, after "_", "-" or "." (or the whole of it), when that is
// a two-letter language code of ISO 639-1, in lower case, with a region in capitals after it kept
// ("textdb_RU.def" gives "ru", "texts_pt_BR.po" "pt_BR", "ru.po" "ru"); else empty.
std::string languageOfName(const std::filesystem::path& name);

} // namespace kv::interchange
