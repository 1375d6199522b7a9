// SPDX-License-Identifier: MIT
#include "interchange/utf8.h"

#include <cstdint>

namespace kv::interchange::detail {

std::size_t firstMalformedUtf8(std::string_view text) noexcept
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const auto b0 = static_cast<std::uint8_t>(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            if (b0 == 0xE0)
                low = 0xA0;  // no overlong form
            else if (b0 == 0xED)
                high = 0x9F;  // no surrogate
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0)
                low = 0x90;
            else if (b0 == 0xF4)
                high = 0x8F;  // nothing past U+10FFFF
        } else {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= n)
                return i;
            const auto b = static_cast<std::uint8_t>(text[i + k]);
            const std::uint8_t lo = k == 1 ? low : 0x80;
            const std::uint8_t hi = k == 1 ? high : 0xBF;
            if (b < lo || b > hi)
                return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

TextPosition positionOf(std::string_view text, std::size_t offset, bool loneCrBreaks) noexcept
{
    if (offset > text.size())
        offset = text.size();
    TextPosition at;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        const char c = text[i];
        if (c == '\n' || (loneCrBreaks && c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++at.line;
            lineStart = i + 1;
        }
    }
    at.column = offset - lineStart + 1;
    return at;
}

} // namespace kv::interchange::detail
