// SPDX-License-Identifier: MIT
#include "text/int_text.h"

#include <array>
#include <charconv>

namespace kv {

// Formats on the stack without a failure check: the longest value, "-9223372036854775808", takes
// 20 of the 24 characters.
std::u16string intToText(std::int64_t value)
{
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return std::u16string(buffer.data(), end);
}

} // namespace kv
