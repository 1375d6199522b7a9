// SPDX-License-Identifier: MIT
#pragma once
// The columns of a translation table (a CSV file or a workbook's sheet), found by the names in
// its header row.
#include <array>
#include <optional>
#include <string_view>

namespace kv::interchange {

enum class TableColumn { Key, Image, Source, Translation };
inline constexpr std::array<std::string_view, 4> TableColumnNames{"key", "image", "source", "translation"};

// The column a header cell names, case and surrounding spaces and tabs aside; nothing for any
// other name.
std::optional<TableColumn> tableColumnNamed(std::string_view name);

// Whether a cell's text is exactly an error value that Excel or LibreOffice Calc shows for a
// formula that failed (#NAME?, #VALUE!, Err:502, ...).
bool isSpreadsheetError(std::string_view text);

} // namespace kv::interchange
