// SPDX-License-Identifier: MIT
#include "text/line_breaks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kv {

namespace {

// The most cells of the diff's table (4 bytes each).
constexpr std::size_t MaxDiffCells = std::size_t{1} << 22;

// For each edited line in [editedFrom, editedTo), the stored line in [storedFrom, storedTo) it is
// paired with: a longest common subsequence of the two ranges.
void pairMiddle(const std::vector<TextLine>& stored, std::span<const std::u16string_view> edited,
                std::size_t storedFrom, std::size_t storedTo, std::size_t editedFrom, std::size_t editedTo,
                std::vector<std::optional<std::size_t>>& pairs)
{
    const std::size_t n = storedTo - storedFrom;
    const std::size_t m = editedTo - editedFrom;
    if (n == 0 || m == 0 || n > MaxDiffCells / m)
        return;
    // lcs[i][j]: the longest common subsequence of stored[i, n) and edited[j, m), both from the range's start.
    const std::size_t width = m + 1;
    std::vector<std::uint32_t> lcs((n + 1) * width, 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return lcs[i * width + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = stored[storedFrom + i].text == edited[editedFrom + j] ? at(i + 1, j + 1) + 1
                                                                            : std::max(at(i + 1, j), at(i, j + 1));
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (stored[storedFrom + i].text == edited[editedFrom + j]) {
            pairs[editedFrom + j] = storedFrom + i;
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
}

} // namespace

std::vector<TextLine> splitLines(std::u16string_view text)
{
    std::vector<TextLine> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        const std::size_t breakLength = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        lines.push_back({text.substr(start, i - start), text.substr(i, breakLength)});
        i += breakLength - 1;
        start = i + 1;
    }
    lines.push_back({text.substr(start), {}});
    return lines;
}

std::u16string joinEditedLines(std::u16string_view stored, std::span<const std::u16string_view> edited,
                               std::u16string_view usualBreak)
{
    const std::vector<TextLine> lines = splitLines(stored);
    std::vector<std::optional<std::size_t>> pairs(edited.size());
    // The lines before the first change and after the last pair up as they stand.
    std::size_t head = 0;
    while (head < lines.size() && head < edited.size() && lines[head].text == edited[head]) {
        pairs[head] = head;
        ++head;
    }
    std::size_t tail = 0;
    while (tail < lines.size() - head && tail < edited.size() - head &&
           lines[lines.size() - 1 - tail].text == edited[edited.size() - 1 - tail]) {
        pairs[edited.size() - 1 - tail] = lines.size() - 1 - tail;
        ++tail;
    }
    pairMiddle(lines, edited, head, lines.size() - tail, head, edited.size() - tail, pairs);

    std::u16string out;
    for (std::size_t j = 0; j < edited.size(); ++j) {
        out += edited[j];
        if (j + 1 == edited.size())
            break;
        const bool keeps = pairs[j] && !lines[*pairs[j]].lineBreak.empty();
        out += keeps ? lines[*pairs[j]].lineBreak : usualBreak;
    }
    return out;
}

} // namespace kv
