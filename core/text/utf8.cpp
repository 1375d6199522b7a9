// SPDX-License-Identifier: MIT
#include "text/utf8.h"

#include <cstdint>

namespace kv {

namespace {

// Converts one code point at a time in both directions. Towards UTF-16, decodeOne reports a code
// point and its byte count, and the loop moves on by that count, splitting values above U+FFFF
// into a surrogate pair. Towards UTF-8, the loop joins surrogate pairs first and append then
// writes the bytes. Malformed input turns into the replacement character on the way, so neither
// direction has a failure to report.
constexpr char32_t Replacement = 0xFFFD;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point at text[i] and the bytes it takes; a malformed sequence takes one byte.
std::pair<char32_t, std::size_t> decodeOne(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80)
        return {c, 1};
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this length; anything below it is an overlong form, so C0 80
    // is refused because 0 < 0x80.
    char32_t least = 0;
    if ((c & 0xE0) == 0xC0) {
        length = 2, value = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, value = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, value = c & 0x07, least = 0x10000;
    } else {
        return {Replacement, 1};
    }
    // Checked before the loop, so that text[i + k] stays inside a text that is cut off in
    // mid-sequence.
    if (i + length > text.size())
        return {Replacement, 1};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if (!isContinuation(next))
            return {Replacement, 1};
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {Replacement, 1};
    return {value, length};
}

void append(std::string& out, char32_t c)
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

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, length] = decodeOne(text, i);
        i += length;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // U+1F600 leaves 0xF600 after the subtraction: the upper bits 0x3D give D83D, the
            // lower ten bits 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            append(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // The low half is used up; read again, it would come out as an extra U+FFFD.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            append(out, Replacement);
        } else {
            append(out, c);
        }
    }
    return out;
}

} // namespace kv
