// SPDX-License-Identifier: MIT
#include "interchange/format_of_name.h"

#include <string>

namespace kv::interchange {

std::optional<ExchangeFormat> formatOfName(const std::filesystem::path& name)
{
    // Extensions are ASCII: compared by their UTF-16 units, folded to lower case.
    std::u16string extension = name.extension().u16string();
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    if (extension == u".po" || extension == u".pot")
        return ExchangeFormat::Po;
    if (extension == u".csv" || extension == u".txt")
        return ExchangeFormat::Csv;
    if (extension == u".xlsx")
        return ExchangeFormat::Workbook;
    return std::nullopt;
}

} // namespace kv::interchange
