// SPDX-License-Identifier: MIT
#pragma once
// UTF-8 conversions, and the checks and text positions the readers share.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kv::interchange {

// UTF-16 text (a decoded Windows-1251 text) as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
// UTF-8 text as UTF-16; a malformed sequence becomes U+FFFD (readers hand on well-formed text).
std::u16string toUtf16(std::string_view text);

} // namespace kv::interchange

namespace kv::interchange::detail {

// A set of bytes to look for, one table lookup per byte of the text (find_first_of compares each
// byte with every byte of the set).
class ByteSet {
public:
    constexpr explicit ByteSet(std::string_view bytes)
    {
        for (const char c : bytes)
            in_[static_cast<unsigned char>(c)] = true;
    }
    constexpr bool contains(char c) const { return in_[static_cast<unsigned char>(c)]; }
    // The first byte of the set at or after from, or npos.
    constexpr std::size_t find(std::string_view text, std::size_t from = 0) const
    {
        for (std::size_t i = from; i < text.size(); ++i)
            if (in_[static_cast<unsigned char>(text[i])])
                return i;
        return std::string_view::npos;
    }

private:
    std::array<bool, 256> in_{};
};

// Offset of the first byte that is not part of a well-formed UTF-8 sequence (an overlong form,
// a surrogate and a code point past U+10FFFF are malformed), or npos when the text is well formed.
std::size_t firstMalformedUtf8(std::string_view text) noexcept;

struct TextPosition {
    std::size_t line = 1;    // 1-based
    std::size_t column = 1;  // 1-based, in bytes
};

// Line and column of the byte at offset. Lines end at LF (a CR before it belongs to the break);
// with loneCrBreaks a CR not followed by LF ends a line too.
TextPosition positionOf(std::string_view text, std::size_t offset, bool loneCrBreaks) noexcept;

} // namespace kv::interchange::detail
