// SPDX-License-Identifier: MIT
#include "interchange/table_columns.h"

#include <string>

namespace kv::interchange {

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
