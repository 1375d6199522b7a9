// SPDX-License-Identifier: MIT
#pragma once
// The line breaks of an edited text: a text may mix "\r\n", "\n" and "\r"; after an edit, each line
// that the edit left as it was keeps the break that followed it, and only new or changed lines take
// the text's usual break.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct TextLine {
    std::u16string_view text;
    std::u16string_view lineBreak;  // "\r\n", "\n" or "\r"; empty after the last line
};

// The lines of text, each with the break after it; "\r\n" is one break, "\n\r" two. A text ending
// in a break has an empty last line; an empty text is one empty line.
std::vector<TextLine> splitLines(std::u16string_view text);

// The edited lines joined into one text. A line-level diff (longest common subsequence) pairs the
// edited lines with the lines of stored; a paired line that was followed by a break in stored is
// followed by that break again, every other line but the last by usualBreak. Lines left unchanged
// therefore give back the stored text exactly. Beyond a few million line pairs between the first
// and the last changed line, the lines between them count as changed.
std::u16string joinEditedLines(std::u16string_view stored, std::span<const std::u16string_view> edited,
                               std::u16string_view usualBreak);

} // namespace kv
