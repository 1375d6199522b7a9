// SPDX-License-Identifier: MIT
#pragma once
// The exchange format a file's name says it holds, by its extension in any case: the one rule
// for every reader and writer of translation files.
#include <filesystem>
#include <optional>

namespace kv::interchange {

enum class ExchangeFormat {
    Po,       // .po, .pot: gettext PO
    Csv,      // .csv, .txt: comma, semicolon or tab separated text
    Workbook, // .xlsx: a spreadsheet workbook
};

// Nothing for a name without one of these extensions.
std::optional<ExchangeFormat> formatOfName(const std::filesystem::path& name);

} // namespace kv::interchange
