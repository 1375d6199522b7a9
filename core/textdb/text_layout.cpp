// SPDX-License-Identifier: MIT
#include "textdb/text_layout.h"

#include "io/little_endian.h"
#include "textdb/text_db.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string_view>

namespace kv::textdb {

// Turns the raw bytes of a database into checked text positions and finds the line break to store.
// The index extent is validated first, since the check of a text start relies on it; only a
// checked start is searched for its zero byte. The resulting layout keeps places in index order
// and a separate order by text start, which the overlap search depends on. Failures go back as
// errors that carry the offset and the stored value.
TextDbError layoutRefusal(TextDbErrorKind kind, std::uint64_t offset, std::int64_t value, std::uint32_t entry)
{
    TextDbError error;
    error.kind = kind;
    error.offset = static_cast<std::int64_t>(offset);
    error.value = value;
    error.entry = entry;
    return error;
}

Expected<IndexExtent, TextDbError> indexExtent(std::span<const std::byte> database)
{
    // Bytes missing from a short file stay zero, so an empty file reads as count 0 and is then
    // refused, because the index end of 8 exceeds its size.
    std::array<std::byte, 4> countBytes{};
    std::copy_n(database.begin(), std::min<std::size_t>(database.size(), countBytes.size()), countBytes.begin());
    const std::int64_t entryCount = loadLE<std::int32_t>(countBytes.data());
    // Computed in 64 bits, so a huge count cannot overflow: 2 entries give 8 + 8 * 2 = 24.
    const std::int64_t end = static_cast<std::int64_t>(TextDb::entryOffset(1)) +
                             static_cast<std::int64_t>(TextDb::EntrySize) * entryCount;
    // The sign needs its own test: a count of -1 gives end 0, which would pass the size
    // comparison.
    if (entryCount < 0 || static_cast<std::uint64_t>(end) > database.size())
        return unexpected(layoutRefusal(TextDbErrorKind::IndexOutsideFile, TextDb::EntryCountOffset, entryCount));
    return IndexExtent{static_cast<std::uint64_t>(entryCount), static_cast<std::uint64_t>(end)};
}

Expected<std::size_t, TextDbError> textStart(std::span<const std::byte> database, const IndexExtent& index,
                                             std::uint32_t entry, std::int64_t t)
{
    const auto field = TextDb::entryOffset(entry) + TextDb::TextOffsetField;
    // An accepted index means at least 8 bytes, so size() - 1 cannot wrap. With one entry the
    // index ends at 16: an offset of 0 is refused here, 12 by the next check.
    if (t < 1 || static_cast<std::uint64_t>(t) > database.size() - 1)
        return unexpected(layoutRefusal(TextDbErrorKind::TextOffsetOutsideFile, field, t, entry));
    if (static_cast<std::uint64_t>(t) < index.end)
        return unexpected(layoutRefusal(TextDbErrorKind::TextOffsetInIndex, field, t, entry));
    return static_cast<std::size_t>(t);
}

Expected<std::size_t, TextDbError> textEnd(std::span<const std::byte> database, std::size_t start,
                                           std::uint32_t entry)
{
    const void* found = std::memchr(database.data() + start, 0, database.size() - start);
    if (found == nullptr)
        return unexpected(layoutRefusal(TextDbErrorKind::TextNotTerminated, start, 0, entry));
    return static_cast<std::size_t>(static_cast<const std::byte*>(found) - database.data());
}

Expected<TextLayout, TextDbError> layoutOf(std::span<const std::byte> db)
{
    const auto index = indexExtent(db);
    if (!index)
        return unexpected(index.error());
    TextLayout layout;
    layout.places.reserve(static_cast<std::size_t>(index->entryCount));
    for (std::uint64_t d = 1; d <= index->entryCount; ++d) {
        const auto entry = TextDbEntry::decode(db.subspan(TextDb::entryOffset(d)).first<TextDb::EntrySize>());
        const auto start = textStart(db, *index, static_cast<std::uint32_t>(d), entry.textOffset);
        if (!start)
            return unexpected(start.error());
        // The zero byte is not known yet; the sweep below fills it in.
        layout.places.push_back({static_cast<std::uint32_t>(d), entry.id, *start, 0});
    }
    layout.order.resize(layout.places.size());
    std::iota(layout.order.begin(), layout.order.end(), 0u);
    // Compares starts only, so entries sharing a start keep the index order that iota gave them.
    const auto byStart = [&](std::uint32_t a, std::uint32_t b) { return layout.places[a].start < layout.places[b].start; };
    // Texts back to back are already in order.
    if (!std::is_sorted(layout.order.begin(), layout.order.end(), byStart))
        std::stable_sort(layout.order.begin(), layout.order.end(), byStart);
    std::size_t zero = 0;
    bool haveZero = false;
    for (const std::uint32_t i : layout.order) {
        TextPlace& place = layout.places[i];
        // A start at or before the last zero byte found ends at that same byte. With starts 24,
        // 26, 30 and zero bytes at 28 and 33, 24 finds 28, 26 reuses it and clears disjoint, and
        // 30 searches again.
        if (!haveZero || place.start > zero) {
            const auto end = textEnd(db, place.start, place.entry);
            if (!end)
                return unexpected(end.error());
            zero = *end;
            haveZero = true;
        } else {
            layout.disjoint = false;
        }
        place.zero = zero;
    }
    layout.indexEnd = static_cast<std::size_t>(index->end);
    return layout;
}

std::vector<std::uint32_t> overlapped(const TextLayout& layout, std::size_t start, std::size_t zero)
{
    std::vector<std::uint32_t> found;
    // The entries that end at this zero byte are those whose start lies in (previous zero, zero].
    auto from = std::lower_bound(layout.order.begin(), layout.order.end(), zero, [&](std::uint32_t i, std::size_t z) {
        // The binary search works because zero never decreases along order.
        return layout.places[i].zero < z;
    });
    for (auto it = from; it != layout.order.end() && layout.places[*it].zero == zero; ++it) {
        const TextPlace& other = layout.places[*it];
        // An entry with the changed start takes the new text too, and one starting at the zero
        // byte is empty and stays so. With starts 24, 26, 28 and the zero byte at 28, changing 24
        // returns only the entry at 26.
        if (other.start != start && other.start != zero)
            found.push_back(*it);
    }
    return found;
}

std::u16string firstLineBreak(std::span<const std::byte> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t lf = text.find('\n');
    // Looks for CR only before the first LF, or in the whole text when there is none, so the
    // earliest break wins: "a\nb\r" gives "\n", "a\r\nb" gives "\r\n".
    const std::size_t cr = text.substr(0, lf).find('\r');
    if (cr != std::string_view::npos)
        return cr + 1 < text.size() && text[cr + 1] == '\n' ? u"\r\n" : u"\r";
    return lf == std::string_view::npos ? std::u16string() : u"\n";
}

std::u16string areaLineBreak(std::span<const std::byte> textArea)
{
    auto found = firstLineBreak(textArea);
    return found.empty() ? std::u16string(u"\r\n") : found;
}

std::u16string storedLineBreak(std::span<const std::byte> text, std::span<const std::byte> textArea)
{
    auto own = firstLineBreak(text);
    return own.empty() ? areaLineBreak(textArea) : own;
}

} // namespace kv::textdb
