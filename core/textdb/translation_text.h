// SPDX-License-Identifier: MIT
#pragma once
// A stored text and a translation file's UTF-8 text, each as the other: the stored bytes decoded,
// a translation encoded with the stored line break, and their comparison taking CR LF as LF (a
// spreadsheet turns one into the other).
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::textdb {

// The stored text as UTF-8: the bytes themselves when they are all ASCII, otherwise decoded into
// scratch (grown, never shrunk).
std::string_view storedUtf8(std::span<const std::byte> text, std::string& scratch);
std::string storedUtf8(std::span<const std::byte> text);

// UTF-8 text equals the stored text decoded, CR LF on either side and a stored lone CR taken as
// LF; no copy is made.
bool equalsStored(std::string_view utf8, std::span<const std::byte> stored);

// CR LF taken as LF.
std::string withLfBreaks(std::string text);

// Well-formed UTF-8 text as Windows-1251 bytes, each LF written as lineBreak; nothing when the text
// holds a zero, a character the code page lacks or a malformed sequence.
std::optional<std::vector<std::byte>> encodeWithBreak(std::string_view text, std::u16string_view lineBreak);

// The translation (LF breaks) with the stored text's breaks in their order, when the stored text
// mixes CR LF, LF and lone CR and has as many breaks as the translation; else nothing.
std::optional<std::string> withBreaksOf(std::string_view translation, std::span<const std::byte> stored);

std::string utf8Of(std::u16string_view text);
// The code point of one character given as one or two UTF-16 units.
char32_t codePoint(std::u16string_view character);

} // namespace kv::textdb
