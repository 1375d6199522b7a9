// SPDX-License-Identifier: MIT
#pragma once
// Where the texts of a database lie, as every operation reads them: the extent of the index, an
// entry's text start (its textOffset checked against the file and the index), the zero byte that
// ends a text, every entry's text place at once, and the line break a text stores.
#include "io/expected.h"
#include "textdb/textdb_error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kv::textdb {

// A refusal found in the bytes: of kind, at offset, for entry (1-based, 0 for none), with the
// stored value it is about.
TextDbError layoutRefusal(TextDbErrorKind kind, std::uint64_t offset, std::int64_t value, std::uint32_t entry = 0);

// entryCount and the offset right after the index it claims (8(entryCount + 1)), when that index
// fits in the database; a header cut short reads as zeros. Otherwise IndexOutsideFile at offset 0.
struct IndexExtent {
    std::uint64_t entryCount = 0;
    std::uint64_t end = 0;
};
Expected<IndexExtent, TextDbError> indexExtent(std::span<const std::byte> database);

// The textOffset t of entry as a text start: it must lie in 1 ... length - 1
// (TextOffsetOutsideFile) and not in the index (TextOffsetInIndex), both at the entry's field.
Expected<std::size_t, TextDbError> textStart(std::span<const std::byte> database, const IndexExtent& index,
                                             std::uint32_t entry, std::int64_t t);

// The offset of the zero byte that ends the text at start, or TextNotTerminated at start.
Expected<std::size_t, TextDbError> textEnd(std::span<const std::byte> database, std::size_t start,
                                           std::uint32_t entry);

// Where an entry's text lies: [start, zero), zero being the byte that ends it.
struct TextPlace {
    std::uint32_t entry = 0;
    std::int32_t id = 0;
    std::size_t start = 0;
    std::size_t zero = 0;
};

struct TextLayout {
    std::vector<TextPlace> places;    // index order
    std::vector<std::uint32_t> order; // positions in places, by text start (then index order)
    std::size_t indexEnd = 0;
    bool disjoint = true;             // no two entries' texts share a byte (nor a zero byte)
};

// Every entry's text place, each checked as textStart and textEnd check one. The zero bytes are
// found in one sweep over the starts in increasing order, so shared texts cost no second search.
Expected<TextLayout, TextDbError> layoutOf(std::span<const std::byte> database);

inline std::span<const std::byte> textOf(std::span<const std::byte> database, const TextPlace& place)
{
    return database.subspan(place.start, place.zero - place.start);
}

// For a changed text at start (ending at zero), the entries (positions in places) that would show
// other bytes: every entry ending at the same zero byte whose start is neither start nor zero.
std::vector<std::uint32_t> overlapped(const TextLayout& layout, std::size_t start, std::size_t zero);

// The first line break in bytes: "\r\n", "\n" or "\r"; empty when there is none.
std::u16string firstLineBreak(std::span<const std::byte> bytes);

// The text area's first line break, or "\r\n" when it has none.
std::u16string areaLineBreak(std::span<const std::byte> textArea);

// The break a new line of a text is stored with: the text's own first one, else areaLineBreak.
std::u16string storedLineBreak(std::span<const std::byte> text, std::span<const std::byte> textArea);

} // namespace kv::textdb
