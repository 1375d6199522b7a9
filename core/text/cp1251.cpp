// SPDX-License-Identifier: MIT
#include "text/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kv {

namespace {

// Characters of bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F.
constexpr std::array<char16_t, 64> UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// One row of the encoding table: a character and the byte that stands for it.
struct ReverseEntry {
    char16_t character;
    std::uint8_t byte;
};

// Turns UpperHalf round for encoding. UpperHalf is in byte order, where 0x201A comes before
// 0x0453, so the rows are sorted by character to allow a binary search. Index 8, for example,
// gives the row {0x20AC, 0x88}.
constexpr std::array<ReverseEntry, 64> makeReverse()
{
    std::array<ReverseEntry, 64> table{};
    for (std::size_t i = 0; i < 64; ++i)
        table[i] = {UpperHalf[i], static_cast<std::uint8_t>(0x80 + i)};
    std::sort(table.begin(), table.end(), [](auto a, auto b) { return a.character < b.character; });
    return table;
}

constexpr auto Reverse = makeReverse();

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// 2 for a surrogate pair at i, otherwise 1.
std::size_t characterLength(std::u16string_view text, std::size_t i)
{
    // A surrogate without its partner counts as one character, so a loop that steps by this length
    // always moves on and never reads past the end.
    return isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]) ? 2 : 1;
}

} // namespace

char16_t decodeCp1251(std::byte b) noexcept
{
    const auto v = std::to_integer<std::uint8_t>(b);
    if (v < 0x80)
        return v;
    // The last 64 bytes run parallel to the characters: 0xC0 gives 0x0410 and 0xFF gives 0x044F.
    // What remains is 0x80 to 0xBF, which index the table as 0 to 63.
    if (v >= 0xC0)
        return static_cast<char16_t>(0x0410 + (v - 0xC0));
    return UpperHalf[v - 0x80];
}

std::u16string decodeCp1251(std::span<const std::byte> bytes)
{
    // The text has one character per byte, and zero bytes are kept; untilFirstZero cuts the text
    // where that is wanted.
    std::u16string text(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), text.begin(), [](std::byte b) { return decodeCp1251(b); });
    return text;
}

std::byte encodeCp1251(char16_t c) noexcept
{
    if (c < 0x80)
        return static_cast<std::byte>(c);
    if (c >= 0x0410 && c <= 0x044F)
        return static_cast<std::byte>(0xC0 + (c - 0x0410));
    // The search finds the first row not below c, which may belong to a greater character or be
    // the end, so the match is checked before its byte is used.
    const auto it = std::lower_bound(Reverse.begin(), Reverse.end(), c,
                                     [](const ReverseEntry& e, char16_t ch) { return e.character < ch; });
    if (it != Reverse.end() && it->character == c)
        return static_cast<std::byte>(it->byte);
    return std::byte{'?'};
}

std::vector<std::byte> encodeCp1251(std::u16string_view text)
{
    std::vector<std::byte> bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = characterLength(text, i);
        // Each pair shrinks to one byte, so the result can be shorter than text.size(), which is
        // only the upper bound reserved above.
        bytes.push_back(length == 2 ? std::byte{'?'} : encodeCp1251(text[i]));
        i += length;
    }
    return bytes;
}

std::vector<std::u16string> charactersOutsideCp1251(std::u16string_view text)
{
    std::vector<std::u16string> lacking;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = characterLength(text, i);
        const std::u16string_view character = text.substr(i, length);
        // A real question mark also encodes as "?", so it is excluded before the result is
        // compared.
        const bool lacks = length == 2 || (character[0] != u'?' && encodeCp1251(character[0]) == std::byte{'?'});
        if (lacks && std::find(lacking.begin(), lacking.end(), character) == lacking.end())
            lacking.emplace_back(character);
        i += length;
    }
    return lacking;
}

std::u16string listCharactersOutsideCp1251(std::span<const std::u16string_view> texts)
{
    std::vector<std::u16string> lacking;
    // Each text's list is already free of repeats; the search here drops those that occur across
    // texts.
    for (const std::u16string_view text : texts)
        for (auto& character : charactersOutsideCp1251(text))
            if (std::find(lacking.begin(), lacking.end(), character) == lacking.end())
                lacking.push_back(std::move(character));
    std::u16string list;
    for (const auto& character : lacking)
        list += (list.empty() ? u"" : u" ") + character;
    return list;
}

std::u16string_view untilFirstZero(std::u16string_view text) noexcept
{
    // Without a zero character find gives npos, which min brings down to the full length.
    return text.substr(0, std::min(text.find(u'\0'), text.size()));
}

} // namespace kv
