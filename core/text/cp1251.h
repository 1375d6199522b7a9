// SPDX-License-Identifier: MIT
#pragma once
// Windows-1251 text, one byte per character. Decoding maps every byte to one character and
// encoding maps it back, so all 256 byte values round-trip; the one byte the code page leaves
// undefined (0x98) maps to U+0098. A character outside the code page encodes as "?".
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

char16_t decodeCp1251(std::byte b) noexcept;
std::u16string decodeCp1251(std::span<const std::byte> bytes);

// Encodes one character; '?' when the code page lacks it.
std::byte encodeCp1251(char16_t c) noexcept;
// Encodes a text, one byte per character (a surrogate pair is one character and gives one "?").
std::vector<std::byte> encodeCp1251(std::u16string_view text);

// The characters of text that the code page lacks (those encodeCp1251 stores as "?"), each once,
// in the order they first appear; a surrogate pair is one character.
std::vector<std::u16string> charactersOutsideCp1251(std::u16string_view text);
// The same over several texts (boxes) as one list for a warning: each character once, in the order
// it first appears, the characters separated by spaces ("\u2713 \U0001F600"); empty when the code
// page has every character of every text.
std::u16string listCharactersOutsideCp1251(std::span<const std::u16string_view> texts);

// The text up to, not including, its first zero character.
std::u16string_view untilFirstZero(std::u16string_view text) noexcept;

} // namespace kv
