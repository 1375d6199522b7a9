// SPDX-License-Identifier: MIT
#include "interchange/utf8.h"

#include <cstring>

#include <cstdint>

namespace kv::interchange {

namespace {

// Converts text between UTF-16 and UTF-8, finds malformed UTF-8 and turns byte offsets into line
// and column. toUtf8 joins surrogate pairs into code points for appendUtf8 to encode; toUtf16 has
// firstMalformedUtf8 vet a small window before it decodes a sequence. Both conversions put U+FFFD
// in place of what they cannot decode and go on, so neither reports an error. No state is kept
// between calls.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    // A first guess, not a limit: a character from U+0800 up to U+FFFF takes three bytes, and the
    // string then grows.
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The bound on i + 1 is tested before the low half is read. D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = U+1F600.
            appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input: one to three bytes become one unit, four become two, and a malformed
    // byte becomes one.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Four bytes hold the longest sequence. The window may cut a later sequence, but that
        // yields an offset above 0, so just the sequence at i is judged.
        const std::size_t bad = detail::firstMalformedUtf8(text.substr(i, 4));
        const auto b0 = static_cast<std::uint8_t>(text[i]);
        const std::size_t length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
        // Skips one byte, not a whole sequence: a cut E2 82 at the end becomes two U+FFFD.
        if (bad == 0) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // Strips the length bits of the lead byte; E2 82 AC gives 2, then 0x82, then U+20AC.
        char32_t c = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

} // namespace kv::interchange

namespace kv::interchange::detail {

std::size_t firstMalformedUtf8(std::string_view text) noexcept
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII eight bytes at a time.
        std::uint64_t eight = 0;
        // memcpy allows any alignment, and the mask tests the top bit of each byte, so byte order
        // does not matter.
        if (i + 8 <= n && (std::memcpy(&eight, text.data() + i, 8), (eight & 0x8080808080808080u) == 0)) {
            i += 8;
            continue;
        }
        const auto b0 = static_cast<std::uint8_t>(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
        // C0 and C1 could encode just values below 0x80, so they fall through to malformed, as do
        // stray continuation bytes.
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
        // A bad or missing continuation byte reports the offset of the lead byte, which toUtf16
        // relies on when it compares with 0.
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
