// SPDX-License-Identifier: MIT
#include "interchange/po.h"

namespace kv::interchange {

kv::Expected<std::vector<TranslationUnit>, ParseError> readPo(std::string_view)
{
    return kv::unexpected(ParseError{1, 1, "not implemented"});
}

std::string writePo(std::span<const TranslationUnit>, std::string_view)
{
    return {};
}

} // namespace kv::interchange
