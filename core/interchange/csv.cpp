// SPDX-License-Identifier: MIT
#include "interchange/csv.h"

namespace kv::interchange {

kv::Expected<std::vector<TranslationUnit>, ParseError> readCsv(std::string_view)
{
    return kv::unexpected(ParseError{1, 1, "not implemented"});
}

std::string writeCsv(std::span<const TranslationUnit>)
{
    return {};
}

} // namespace kv::interchange
