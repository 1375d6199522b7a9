// SPDX-License-Identifier: MIT
#include "textdb/insert_text.h"

#include "io/little_endian.h"
#include "text/cp1251.h"
#include "textdb/database_file.h"
#include "textdb/text_db.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <optional>

namespace kv::textdb {

namespace {

// Builds the database with one more entry and its text, placed before the first end marker that
// has an entry in front of it. The in-memory and the file operation share one routine, which makes
// all its checks before it resizes the buffer, so a refusal changes nothing. After that it moves
// the old pieces apart, fills the gaps, corrects the text offsets and stores the new count. The
// file operation reads the database with enough spare room for this and passes the finished buffer
// to the commit step, its only way of writing.
struct Anchor {
    std::uint64_t index = 0;    // a
    std::int32_t textOffset = 0; // T
    std::int32_t previousId = 0; // P
};

std::int32_t int32At(std::span<const std::byte> bytes, std::uint64_t offset)
{
    return loadLE<std::int32_t>(bytes.data() + offset);
}

// Adds to the stored int32 at offset, wrapping in 32 bits.
void raiseInt32At(std::span<std::byte> bytes, std::uint64_t offset, std::uint32_t by)
{
    const auto stored = loadLE<std::uint32_t>(bytes.data() + offset);
    storeLE<std::uint32_t>(bytes.data() + offset, stored + by);
}

// The sum is formed unsigned because signed overflow is undefined: 2147483647 plus 1 becomes
// -2147483648.
std::int32_t plusWrapping(std::int32_t value, std::uint32_t by)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + by);
}

// The first entry i + 1 (i = 1 ... N - 1) with the end marker's id; entries 1 ... N lie in the file.
std::optional<Anchor> findAnchor(std::span<const std::byte> db, std::int64_t entryCount)
{
    // Starting at i = 1 makes entry 2 the earliest possible anchor, so entry a - 1 exists and can
    // supply the previous id. With a count of 0 or 1 the loop does not run and there is no anchor.
    for (std::int64_t i = 1; i < entryCount; ++i) {
        const auto a = static_cast<std::uint64_t>(i + 1);
        const auto at = TextDb::entryOffset(a);
        if (int32At(db, at + TextDb::IdField) == TextDb::EndMarkerId)
            return Anchor{a, int32At(db, at + TextDb::TextOffsetField),
                          int32At(db, TextDb::entryOffset(a - 1) + TextDb::IdField)};
    }
    return std::nullopt;
}

// Inserts the text into the database held in buffer, which then holds the new database; on a
// refusal the buffer is left as it was.
Expected<void, TextDbError> insertTextInPlace(std::vector<std::byte>& buffer, std::span<const std::byte> text)
{
    const std::span<const std::byte> db(buffer);
    const std::uint64_t length = db.size();
    const auto index = indexExtent(db);
    if (!index)
        return unexpected(index.error());
    const auto entryCount = static_cast<std::int64_t>(index->entryCount);

    const auto anchor = findAnchor(db, entryCount);
    if (!anchor)
        return unexpected(layoutRefusal(TextDbErrorKind::NoAnchor, TextDb::EntryCountOffset, entryCount));
    const auto start = textStart(db, *index, static_cast<std::uint32_t>(anchor->index), anchor->textOffset);
    if (!start)
        return unexpected(start.error());

    // New layout: B[0, 8a), the new entry, B[8a, T), S, B[T - 1, L). The pieces move right,
    // the farthest first, so each is still intact when it is moved.
    const auto at = static_cast<std::size_t>(TextDb::entryOffset(anchor->index));
    const std::size_t t = *start; // T
    const std::size_t s = text.size();
    const auto oldLength = static_cast<std::size_t>(length);
    buffer.resize(oldLength + TextDb::EntrySize + s + 1);
    std::byte* out = buffer.data();
    std::memmove(out + t + TextDb::EntrySize + s, out + t - 1, oldLength - (t - 1));
    std::memmove(out + at + TextDb::EntrySize, out + at, t - at);
    std::copy(text.begin(), text.end(), out + t + TextDb::EntrySize);
    TextDbEntry{plusWrapping(anchor->previousId, 1),
                plusWrapping(anchor->textOffset, static_cast<std::uint32_t>(TextDb::EntrySize))}
        .encode(std::span<std::byte, TextDb::EntrySize>(out + at, TextDb::EntrySize));

    const auto newCount = static_cast<std::uint64_t>(entryCount) + 1;
    for (std::uint64_t j = 1; j < anchor->index; ++j)
        raiseInt32At(buffer, TextDb::entryOffset(j) + TextDb::TextOffsetField, static_cast<std::uint32_t>(TextDb::EntrySize));
    for (std::uint64_t j = anchor->index + 1; j <= newCount; ++j)
        raiseInt32At(buffer, TextDb::entryOffset(j) + TextDb::TextOffsetField,
                     static_cast<std::uint32_t>(TextDb::EntrySize + s + 1));
    storeLE<std::uint32_t>(out + TextDb::EntryCountOffset, static_cast<std::uint32_t>(newCount));
    return {};
}

} // namespace

Expected<std::vector<std::byte>, TextDbError> insertTextBytes(std::span<const std::byte> database,
                                                              std::span<const std::byte> text)
{
    std::vector<std::byte> buffer;
    // Room for the final size is reserved up front, so the resize during insertion does not copy
    // the database again.
    buffer.reserve(database.size() + TextDb::EntrySize + text.size() + 1);
    buffer.assign(database.begin(), database.end());
    if (auto inserted = insertTextInPlace(buffer, text); !inserted)
        return unexpected(std::move(inserted.error()));
    return buffer;
}

Expected<InsertOutcome, TextDbError> insertMissionText(const std::filesystem::path& path, std::u16string_view text,
                                                       const CommitStep& commit)
{
    if (text.empty() || path.empty())
        return InsertOutcome::NothingToDo;

    const auto encoded = encodeCp1251(text);
    // One buffer holds the old file and then the new one.
    auto database = readDatabaseForRewrite(path, TextDb::EntrySize + encoded.size() + 1);
    if (!database)
        return unexpected(std::move(database.error()));

    if (auto inserted = insertTextInPlace(*database, encoded); !inserted)
        return unexpected(atPath(std::move(inserted.error()), path));
    if (auto committed = commit(path, *database); !committed)
        return unexpected(commitFailure(path, committed.error().reason));
    return InsertOutcome::Inserted;
}

} // namespace kv::textdb
