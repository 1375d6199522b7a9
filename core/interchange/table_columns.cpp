// SPDX-License-Identifier: MIT
#include "interchange/table_columns.h"

#include <algorithm>
#include <array>
#include <string>

namespace kv::interchange {

namespace {

// Error values that Excel and LibreOffice Calc show in a cell whose formula failed.
constexpr std::array<std::string_view, 16> ErrorValues{"#NULL!",  "#DIV/0!", "#VALUE!", "#REF!",    "#NAME?",  "#NUM!",
                                                       "#N/A",    "#SPILL!", "#CALC!",  "#FIELD!",  "#BUSY!",  "#BLOCKED!",
                                                       "#CONNECT!", "#UNKNOWN!", "#GETTING_DATA", "#NAME!"};

} // namespace

// LibreOffice writes "Err:" and the error's three-digit number.
bool isSpreadsheetError(std::string_view text)
{
    if (text.size() == 7 && text.substr(0, 4) == "Err:")
        return std::all_of(text.begin() + 4, text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return std::find(ErrorValues.begin(), ErrorValues.end(), text) != ErrorValues.end();
}


std::optional<TableColumn> tableColumnNamed(std::string_view name)
{
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (std::size_t c = 0; c < TableColumnNames.size(); ++c)
        if (folded == TableColumnNames[c])
            return static_cast<TableColumn>(c);
    return std::nullopt;
}

} // namespace kv::interchange
