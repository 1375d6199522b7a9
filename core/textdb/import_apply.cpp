// SPDX-License-Identifier: MIT
#include "textdb/import_apply.h"

#include "io/little_endian.h"
#include "textdb/database_file.h"
#include "textdb/text_db.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace kv::textdb {

namespace {

// The changes applied to bytes, which hold the database the layout describes and become the new
// file. Every check is made before the first byte changes.
Expected<void, TextDbError> applyOn(const TextLayout& layout, std::vector<std::byte>& bytes,
                                    std::span<const TextChange> changes)
{
    const std::span<const std::byte> database(bytes);
    const auto entryCount = layout.places.size();

    // One new text per changed start, by start. Changes in the order of their texts (the usual
    // case) need no map.
    struct Edit {
        std::size_t start = 0;
        std::size_t zero = 0;
        const std::vector<std::byte>* text = nullptr;
    };
    std::vector<Edit> edits;
    edits.reserve(changes.size());
    std::map<std::size_t, Edit> unordered;
    for (const TextChange& change : changes) {
        if (change.entry < 1 || change.entry > entryCount)
            return unexpected(layoutRefusal(TextDbErrorKind::EntryOutsideIndex, TextDb::EntryCountOffset,
                                            static_cast<std::int64_t>(entryCount), change.entry));
        const TextPlace& place = layout.places[change.entry - 1];
        if (place.id != change.id)
            return unexpected(layoutRefusal(TextDbErrorKind::EntryIdChanged, TextDb::entryOffset(change.entry), place.id,
                                            change.entry));
        if (const auto zero = std::find(change.text.begin(), change.text.end(), std::byte{0}); zero != change.text.end())
            return unexpected(layoutRefusal(TextDbErrorKind::ZeroInText, place.start, zero - change.text.begin(),
                                            change.entry));
        const auto stored = textOf(database, place);
        if (std::equal(stored.begin(), stored.end(), change.text.begin(), change.text.end()))
            continue;
        const Edit edit{place.start, place.zero, &change.text};
        if (unordered.empty() && (edits.empty() || edits.back().start < place.start)) {
            edits.push_back(edit);
            continue;
        }
        if (unordered.empty())
            for (const Edit& earlier : edits)
                unordered.emplace(earlier.start, earlier);
        const auto [it, inserted] = unordered.emplace(place.start, edit);
        if (!inserted && *it->second.text != change.text)
            return unexpected(layoutRefusal(TextDbErrorKind::TextsOverlap, place.start, 0, change.entry));
    }
    if (!unordered.empty()) {
        edits.clear();
        for (const auto& [start, edit] : unordered)
            edits.push_back(edit);
    }
    if (!layout.disjoint) {
        for (const Edit& edit : edits) {
            const auto hit = overlapped(layout, edit.start, edit.zero);
            if (!hit.empty()) {
                const TextPlace& other = layout.places[hit.front()];
                return unexpected(layoutRefusal(TextDbErrorKind::OtherEntryInText,
                                                TextDb::entryOffset(other.entry) + TextDb::TextOffsetField, other.id,
                                                other.entry));
            }
        }
    }

    // B with each [start, zero) replaced, in the buffer itself: each piece between the edits moves
    // by the length differences of the edits before it. Pieces that move towards the front go
    // first, front to back, then those that move towards the end, back to front: no piece lands on
    // bytes that another still has to move, and the new texts fill the gaps last.
    const std::size_t oldSize = database.size();
    std::uint64_t newSize = oldSize;
    for (const Edit& edit : edits)
        newSize = newSize - (edit.zero - edit.start) + edit.text->size();
    std::vector<std::uint32_t> raisedBy;   // the sum of the length differences of the edits up to each
    raisedBy.reserve(edits.size());
    std::uint32_t sum = 0;
    for (const Edit& edit : edits) {
        sum += static_cast<std::uint32_t>(edit.text->size()) - static_cast<std::uint32_t>(edit.zero - edit.start);
        raisedBy.push_back(sum);
    }
    if (newSize > oldSize)
        bytes.resize(static_cast<std::size_t>(newSize));
    // Piece k is [edits[k - 1].zero, edits[k].start) (the file's start and end at the ends) and moves
    // by raisedBy[k - 1] taken as signed.
    const auto shiftOf = [&](std::size_t k) { return k == 0 ? 0 : static_cast<std::int32_t>(raisedBy[k - 1]); };
    const auto movePiece = [&](std::size_t k) {
        const std::size_t first = k == 0 ? 0 : edits[k - 1].zero;
        const std::size_t last = k == edits.size() ? oldSize : edits[k].start;
        const auto to = static_cast<std::size_t>(static_cast<std::int64_t>(first) + shiftOf(k));
        if (last > first)
            std::memmove(bytes.data() + to, bytes.data() + first, last - first);
    };
    for (std::size_t k = 1; k <= edits.size(); ++k)
        if (shiftOf(k) < 0)
            movePiece(k);
    for (std::size_t k = edits.size(); k >= 1; --k)
        if (shiftOf(k) > 0)
            movePiece(k);
    for (std::size_t k = 0; k < edits.size(); ++k) {
        const auto to = static_cast<std::size_t>(static_cast<std::int64_t>(edits[k].start) + shiftOf(k));
        if (!edits[k].text->empty())
            std::memcpy(bytes.data() + to, edits[k].text->data(), edits[k].text->size());
    }
    if (newSize < oldSize)
        bytes.resize(static_cast<std::size_t>(newSize));
    std::byte* const out = bytes.data();

    // An offset moves by the differences of the edits whose old zero byte lies at or before it, except
    // an edit that starts right there (an entry sharing an empty text's start follows it). The
    // entries go by text start, so both walks over the edits only move forward.
    std::size_t past = 0; // edits whose zero byte lies at or before the start
    std::size_t from2 = 0; // edits that start before the start
    for (const std::uint32_t i : layout.order) {
        const TextPlace& place = layout.places[i];
        while (past < edits.size() && edits[past].zero <= place.start)
            ++past;
        while (from2 < edits.size() && edits[from2].start < place.start)
            ++from2;
        if (past == 0)
            continue;
        std::uint32_t by = raisedBy[past - 1];
        const bool editStartsHere = from2 < edits.size() && edits[from2].start == place.start;
        if (edits[past - 1].zero == place.start && editStartsHere)
            by = past == 1 ? 0 : raisedBy[past - 2];
        if (by == 0)
            continue;
        const auto field = TextDb::entryOffset(place.entry) + TextDb::TextOffsetField;
        storeLE<std::uint32_t>(out + field, loadLE<std::uint32_t>(out + field) + by);
    }
    return {};
}

// The new file is built in the buffer that holds the old one; room for the translations' bytes
// (cp1251 takes no more than UTF-8 but for the line breaks) mostly spares it a second buffer.
std::size_t roomFor(std::span<const interchange::TranslationUnit> units, ImportWrite write)
{
    std::size_t room = 0;
    if (write != ImportWrite::None)
        for (const auto& unit : units)
            if (!unit.fuzzy)
                room += unit.translation.size();
    return room;
}

} // namespace

Expected<std::vector<std::byte>, TextDbError> applyImport(std::span<const std::byte> database,
                                                          std::span<const TextChange> changes)
{
    auto layout = layoutOf(database);
    if (!layout)
        return unexpected(std::move(layout.error()));
    std::size_t growth = 0;
    for (const TextChange& change : changes)
        growth += change.text.size();
    std::vector<std::byte> bytes;
    bytes.reserve(database.size() + growth);
    bytes.assign(database.begin(), database.end());
    if (auto applied = applyOn(*layout, bytes, changes); !applied)
        return unexpected(std::move(applied.error()));
    return bytes;
}

Expected<ImportResult, TextDbError> importTexts(const std::filesystem::path& path,
                                                std::span<const interchange::TranslationUnit> units,
                                                const ImportOptions& options, ImportWrite write,
                                                const CommitStep& commit)
{
    auto database = write == ImportWrite::None ? readDatabase(path) : readDatabaseForRewrite(path, roomFor(units, write));
    if (!database)
        return unexpected(std::move(database.error()));
    return importTexts(path, std::move(*database), units, options, write, commit);
}

Expected<ImportResult, TextDbError> importTexts(const std::filesystem::path& path, std::vector<std::byte> database,
                                                std::span<const interchange::TranslationUnit> units,
                                                const ImportOptions& options, ImportWrite write,
                                                const CommitStep& commit)
{
    const auto withPath = [&](TextDbError error) { return unexpected(atPath(std::move(error), path)); };
    database.reserve(database.size() + roomFor(units, write));
    auto layout = layoutOf(database);
    if (!layout)
        return withPath(std::move(layout.error()));
    auto plan = planOn(*layout, database, units, options);
    if (!plan)
        return withPath(std::move(plan.error()));
    ImportResult result{std::move(*plan), false, {}};
    if (options.preview)
        result.preview = previewChanges(database, result.plan);
    if (write == ImportWrite::None || result.plan.changes.empty() ||
        (!result.plan.problems.empty() && write != ImportWrite::SkippingProblems))
        return result;
    if (auto applied = applyOn(*layout, database, result.plan.changes); !applied)
        return withPath(std::move(applied.error()));
    if (auto committed = commit(path, database); !committed)
        return unexpected(commitFailure(path, committed.error().reason));
    result.written = true;
    return result;
}

} // namespace kv::textdb
