// SPDX-License-Identifier: MIT
#include "textdb/change_text.h"

#include "io/little_endian.h"
#include "text/cp1251.h"
#include "textdb/database_file.h"
#include "textdb/text_db.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace kv::textdb {

namespace {

// Where an entry's text lies: [start, end), end being its zero byte.
struct ChangedText {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint64_t indexEnd = 0;
    std::uint64_t entryCount = 0;
};

Expected<ChangedText, TextDbError> placeOfText(std::span<const std::byte> db, EntryRef ref)
{
    const auto index = indexExtent(db);
    if (!index)
        return unexpected(index.error());
    if (ref.entry < 1 || ref.entry > index->entryCount)
        return unexpected(layoutRefusal(TextDbErrorKind::EntryOutsideIndex, TextDb::EntryCountOffset,
                                        static_cast<std::int64_t>(index->entryCount), ref.entry));

    const auto at = TextDb::entryOffset(ref.entry);
    const auto entry = TextDbEntry::decode(db.subspan(at).first<TextDb::EntrySize>());
    if (entry.id != ref.id)
        return unexpected(layoutRefusal(TextDbErrorKind::EntryIdChanged, at + TextDb::IdField, entry.id, ref.entry));
    const auto start = textStart(db, *index, ref.entry, entry.textOffset);
    if (!start)
        return unexpected(start.error());
    const auto zero = textEnd(db, *start, ref.entry);
    if (!zero)
        return unexpected(zero.error());
    return ChangedText{*start, *zero, index->end, index->entryCount};
}

// The first entry other than ref.entry whose text lies partly in the text at place: its textOffset
// points inside it, or before it with no zero byte between (the entry's text runs on into it).
// Entries that start where it starts share it whole and are no such entry.
std::optional<TextDbError> otherEntryInText(std::span<const std::byte> db, EntryRef ref, const ChangedText& place)
{
    const auto t = static_cast<std::int64_t>(place.start);
    const auto zero = static_cast<std::int64_t>(place.end);
    // The last zero byte before the text, -1 when there is none: a text that starts after it and
    // before t has no zero byte of its own before t.
    const auto before = db.first(place.start);
    const auto lastZero = std::find(before.rbegin(), before.rend(), std::byte{0});
    const std::int64_t runsFrom = lastZero == before.rend() ? -1 : static_cast<std::int64_t>(before.rend() - lastZero) - 1;
    for (std::uint64_t j = 1; j <= place.entryCount; ++j) {
        const auto at = TextDb::entryOffset(j);
        const std::int64_t tj = loadLE<std::int32_t>(db.data() + at + TextDb::TextOffsetField);
        if (j != ref.entry && tj != t && tj > runsFrom && tj < zero)
            return layoutRefusal(TextDbErrorKind::OtherEntryInText, at + TextDb::TextOffsetField,
                                 loadLE<std::int32_t>(db.data() + at + TextDb::IdField), static_cast<std::uint32_t>(j));
    }
    return std::nullopt;
}

// Replaces the text in buffer, which then holds the new database; false when the text is the
// stored one (the buffer is unchanged). On a refusal the buffer is left as it was.
Expected<bool, TextDbError> changeTextInPlace(std::vector<std::byte>& buffer, EntryRef ref, std::span<const std::byte> text)
{
    auto place = placeOfText(buffer, ref);
    if (!place)
        return unexpected(std::move(place.error()));
    if (const auto zero = std::find(text.begin(), text.end(), std::byte{0}); zero != text.end())
        return unexpected(layoutRefusal(TextDbErrorKind::ZeroInText, place->start, zero - text.begin(), ref.entry));
    const std::size_t oldSize = place->end - place->start;
    if (std::equal(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(place->start),
                   buffer.begin() + static_cast<std::ptrdiff_t>(place->end)))
        return false;
    if (auto overlapping = otherEntryInText(buffer, ref, *place))
        return unexpected(std::move(*overlapping));

    // B[0, t), the new text, B[t + s0, L): the old text's zero byte and everything after it.
    const std::size_t length = buffer.size();
    const std::size_t tail = length - place->end;
    if (text.size() > oldSize)
        buffer.resize(length + text.size() - oldSize);
    std::memmove(buffer.data() + place->start + text.size(), buffer.data() + place->end, tail);
    std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(place->start));
    buffer.resize(place->start + text.size() + tail);

    // The index lies before the text area, so its bytes are where they were.
    const auto by = static_cast<std::uint32_t>(text.size()) - static_cast<std::uint32_t>(oldSize);
    // Offsets at t share the text and stay; those from the old zero byte on move.
    const auto t = static_cast<std::int64_t>(place->start);
    const auto oldZero = static_cast<std::int64_t>(place->end);
    std::byte* out = buffer.data();
    for (std::uint64_t j = 1; j <= place->entryCount; ++j) {
        const auto field = TextDb::entryOffset(j) + TextDb::TextOffsetField;
        const std::int64_t tj = loadLE<std::int32_t>(out + field);
        if (j == ref.entry || tj == t || tj < oldZero)
            continue;
        storeLE<std::uint32_t>(out + field, loadLE<std::uint32_t>(out + field) + by);
    }
    return true;
}

} // namespace

Expected<std::vector<std::byte>, TextDbError> changeTextBytes(std::span<const std::byte> database, EntryRef ref,
                                                              std::span<const std::byte> text)
{
    std::vector<std::byte> buffer;
    buffer.reserve(database.size() + text.size());
    buffer.assign(database.begin(), database.end());
    if (auto changed = changeTextInPlace(buffer, ref, text); !changed)
        return unexpected(std::move(changed.error()));
    return buffer;
}

Expected<StoredText, TextDbError> readMissionText(const std::filesystem::path& path, EntryRef ref)
{
    auto database = readDatabaseForRewrite(path, 0);
    if (!database)
        return unexpected(std::move(database.error()));
    const std::span<const std::byte> db(*database);
    auto place = placeOfText(db, ref);
    if (!place)
        return unexpected(atPath(std::move(place.error()), path));
    if (auto overlapping = otherEntryInText(db, ref, *place))
        return unexpected(atPath(std::move(*overlapping), path));
    const auto text = db.subspan(place->start, place->end - place->start);
    return StoredText{decodeCp1251(text), storedLineBreak(text, db.subspan(static_cast<std::size_t>(place->indexEnd)))};
}

Expected<ChangeOutcome, TextDbError> changeMissionText(const std::filesystem::path& path, EntryRef ref,
                                                       std::u16string_view text, const CommitStep& commit)
{
    const auto encoded = encodeCp1251(text);
    // One buffer holds the old file and then the new one.
    auto database = readDatabaseForRewrite(path, encoded.size());
    if (!database)
        return unexpected(std::move(database.error()));
    auto changed = changeTextInPlace(*database, ref, encoded);
    if (!changed)
        return unexpected(atPath(std::move(changed.error()), path));
    if (!*changed)
        return ChangeOutcome::Unchanged;
    if (auto committed = commit(path, *database); !committed)
        return unexpected(commitFailure(path, committed.error().reason));
    return ChangeOutcome::Changed;
}

} // namespace kv::textdb
