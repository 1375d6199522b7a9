// SPDX-License-Identifier: MIT
#include "textdb/rewrite_changes.h"

#include "text/cp1251.h"
#include "textdb/database_file.h"
#include "textdb/text_db.h"

#include <algorithm>
#include <cstring>

namespace kv::textdb {

namespace {

// Compares two images of a database entry by entry and puts the differences into words for a
// history step. Both indexes are decoded into lists, which are walked side by side and paired by
// equal ids; a pair counts as changed only if its text bytes differ, not if the text merely moved.
// The common head and tail of the two images settle many pairs without comparing their texts. An
// image whose index is refused counts as having no entries, so the other's entries all appear as
// inserted or removed.
struct Entry {
    std::int32_t id;
    std::int32_t textOffset;
};

std::vector<Entry> entries(std::span<const std::byte> database)
{
    std::vector<Entry> out;
    const auto extent = indexExtent(database);
    // Past this check the whole index lies in the database, which the subspan of each entry below
    // relies on.
    if (!extent)
        return out;
    out.reserve(static_cast<std::size_t>(extent->entryCount));
    for (std::uint64_t d = 1; d <= extent->entryCount; ++d) {
        const TextDbEntry entry =
            TextDbEntry::decode(database.subspan(TextDb::entryOffset(d)).first<TextDb::EntrySize>());
        // Entry d lands at position d - 1 of the list.
        out.push_back({entry.id, entry.textOffset});
    }
    return out;
}

// The text at offset: up to its zero byte or the end of the file; none outside the file.
std::span<const std::byte> textAt(std::span<const std::byte> database, std::int32_t offset)
{
    // The sign is tested before the cast, which would otherwise make a negative offset a large
    // positive one.
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= database.size())
        return {};
    auto text = database.subspan(static_cast<std::size_t>(offset));
    if (const void* end = std::memchr(text.data(), 0, text.size()))
        text = text.first(static_cast<std::size_t>(static_cast<const std::byte*>(end) - text.data()));
    return text;
}

bool sameText(std::span<const std::byte> a, std::span<const std::byte> b)
{
    // The empty case skips memcmp, since an empty span may hold a null pointer. A text outside the
    // file therefore equals an empty one.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Affects only speed: the byte loops after the block loops find the exact length.
constexpr std::size_t Block = 4096;

// The lengths of the common head and of the common tail of both files, compared a block at a time.
std::size_t commonHead(std::span<const std::byte> a, std::span<const std::byte> b)
{
    const std::size_t size = std::min(a.size(), b.size());
    std::size_t i = 0;
    // Stops at the first block that differs or does not fit. For files of 10000 bytes that first
    // differ at 5000, one block matches, the second does not, and the byte loop goes from 4096 to
    // 5000.
    while (i + Block <= size && std::memcmp(a.data() + i, b.data() + i, Block) == 0)
        i += Block;
    while (i < size && a[i] == b[i])
        ++i;
    return i;
}

std::size_t commonTail(std::span<const std::byte> a, std::span<const std::byte> b)
{
    const std::size_t size = std::min(a.size(), b.size());
    const std::byte* aEnd = a.data() + a.size();
    const std::byte* bEnd = b.data() + b.size();
    std::size_t i = 0;
    while (i + Block <= size && std::memcmp(aEnd - i - Block, bEnd - i - Block, Block) == 0)
        i += Block;
    // i counts back from both ends, so files of different lengths still line up. The cast keeps
    // the index signed; with an unsigned i it would wrap.
    while (i < size && aEnd[-1 - static_cast<std::ptrdiff_t>(i)] == bEnd[-1 - static_cast<std::ptrdiff_t>(i)])
        ++i;
    return i;
}

} // namespace

std::vector<EntryChange> rewriteChanges(std::span<const std::byte> before, std::span<const std::byte> after,
                                        std::size_t limit)
{
    const std::vector<Entry> old = entries(before);
    const std::vector<Entry> now = entries(after);
    // A text that starts in the common tail of both files at the same distance from their ends
    // runs through the same bytes to the end in both: it is the same text.
    const std::uint64_t tail = commonTail(before, after);
    // A text at the same offset in both files whose zero byte lies in their common head is the
    // same text.
    const std::size_t head = commonHead(before, after);
    // The zero byte must lie within the head too: a text that runs past it may go on differently
    // in the other file.
    const auto sameInHead = [&](std::int32_t was, std::int32_t is) {
        return was == is && was >= 0 && static_cast<std::size_t>(was) < head &&
               std::memchr(before.data() + was, 0, head - static_cast<std::size_t>(was)) != nullptr;
    };
    // If 12 bytes are put in ahead of a text at 80 in a file of 100, it moves to 92 in a file of
    // 112. Both starts are 20 bytes from the end, so a common tail of at least 20 proves the texts
    // equal.
    const auto sameInTail = [&](std::int32_t was, std::int32_t is) {
        return was >= 0 && is >= 0 && static_cast<std::uint64_t>(was) < before.size() &&
               static_cast<std::uint64_t>(is) < after.size() && before.size() - static_cast<std::uint64_t>(was) <= tail &&
               after.size() - static_cast<std::uint64_t>(is) == before.size() - static_cast<std::uint64_t>(was);
    };
    const auto oldText = [&](std::size_t i) { return decodeCp1251(textAt(before, old[i].textOffset)); };
    const auto newText = [&](std::size_t j) { return decodeCp1251(textAt(after, now[j].textOffset)); };
    std::vector<EntryChange> changes;
    std::size_t i = 0, j = 0;
    // Stops as soon as limit changes are found, so a result of that size may be incomplete.
    while ((i < old.size() || j < now.size()) && changes.size() < limit) {
        if (i < old.size() && j < now.size() && old[i].id == now[j].id) {
            // The bytes are compared only when neither shortcut proves the texts equal, and
            // decoding is left to the pairs that differ.
            if (!sameInTail(old[i].textOffset, now[j].textOffset) && !sameInHead(old[i].textOffset, now[j].textOffset) &&
                !sameText(textAt(before, old[i].textOffset), textAt(after, now[j].textOffset)))
                changes.push_back({now[j].id, oldText(i), newText(j)});
            ++i;
            ++j;
        } else if (j < now.size() && now.size() - j > old.size() - i) {
            // The ids differ and more entries remain in the new list, so this one counts as
            // inserted. From 1, 2, 9 to 1, 2, 3, 9 the 3 is reported, and then 9 meets 9 again.
            changes.push_back({now[j].id, std::nullopt, newText(j)});
            ++j;
        } else if (i < old.size()) {
            // With as many or more entries left in the old list, the old one counts as removed. An
            // id replaced in place gives two changes: from 1, 5, 9 to 1, 6, 9, first 5 is removed,
            // then 6 inserted.
            changes.push_back({old[i].id, oldText(i), std::nullopt});
            ++i;
        } else {
            changes.push_back({now[j].id, std::nullopt, newText(j)});
            ++j;
        }
    }
    return changes;
}

namespace {

constexpr std::size_t LineLimit = 20;

// An absent text stays distinct from an empty one, which gives a pair of quotes.
std::u16string quoted(const std::optional<std::u16string>& text)
{
    return text ? u"\"" + *text + u"\"" : std::u16string(u"(none)");
}

// Widens char by char, which is right for ASCII only; texts from the database go through
// decodeCp1251 instead.
std::u16string ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

} // namespace

void describeRewrite(history::WriteStep& step, std::span<const std::byte> before, std::span<const std::byte> after)
{
    // One more than is listed: 21 changes found means more than 20, without counting the rest.
    const auto changes = rewriteChanges(before, after, LineLimit + 1);
    if (changes.size() == 1) {
        const auto& only = changes.front();
        const char* what = !only.oldText ? "inserted" : !only.newText ? "removed" : "changed";
        step.where = ascii("Entry " + std::to_string(only.id) + " " + what);
    } else {
        // No change at all also ends here, as "0 entries changed" with no lines added.
        step.where = ascii(changes.size() > LineLimit ? "More than " + std::to_string(LineLimit) + " entries changed"
                                                      : std::to_string(changes.size()) + " entries changed");
    }
    // Appends to the lines the step already has, at most LineLimit of them, while where is
    // replaced.
    for (std::size_t i = 0; i < changes.size() && i < LineLimit; ++i)
        step.lines.push_back({ascii("ID " + std::to_string(changes[i].id)), quoted(changes[i].oldText), quoted(changes[i].newText)});
}

} // namespace kv::textdb
