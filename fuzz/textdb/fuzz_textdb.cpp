// SPDX-License-Identifier: MIT
// Fuzzes the mission scan, the text insertion and the text change on arbitrary databases.
//
// The input is written to a file and scanned from there and from memory (the two must agree),
// then a short text is inserted with an in-memory commit. When the insertion succeeds, the new
// file must hold exactly one entry more, every old entry with its id in order and its offset moved
// by 8 (before the anchor) or s + 9 (from the anchor on), the new text at the anchor's old offset
// + 8, and every old text that lies where its move assumes it unchanged.
//
// Then the texts of the listed missions and of the first and last index entries are changed. A
// change is refused exactly when another entry's text shares bytes with the changed one without
// starting where it starts (and the text is not the stored one). When a change succeeds, the new
// file must be the old one with exactly that text replaced: every id and the header kept, every
// other offset kept, or moved by the difference in length when it lies at or past the old zero
// byte, every other text in the text area reading as it did, those sharing the changed text's start
// reading the new text. The text shown for an entry is available exactly when its change goes
// through, but for a stored text given again.
#include "textdb/change_text.h"
#include "textdb/insert_text.h"
#include "io/little_endian.h"
#include "text/cp1251.h"
#include "textdb/mission_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::span<const std::byte>;
using kv::textdb::TextDb;

const std::u16string Text = u"Fuzz Ж✓";

void require(bool condition)
{
    if (!condition)
        std::abort();
}

const std::filesystem::path& scratchFile()
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fuzz_textdb_" + std::to_string(std::random_device{}()) + ".def");
    return path;
}

std::int32_t int32At(Bytes b, std::uint64_t offset) { return kv::loadLE<std::int32_t>(b.data() + offset); }
std::uint32_t uint32At(Bytes b, std::uint64_t offset) { return kv::loadLE<std::uint32_t>(b.data() + offset); }

// The bytes from offset up to and including the first zero, or to the end.
Bytes textAt(Bytes b, std::uint64_t offset)
{
    const auto rest = b.subspan(static_cast<std::size_t>(offset));
    const auto zero = std::find(rest.begin(), rest.end(), std::byte{0});
    return rest.first(static_cast<std::size_t>(zero - rest.begin()) + (zero == rest.end() ? 0 : 1));
}

bool sameBytes(Bytes a, Bytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

void checkInsertion(Bytes before, Bytes after, Bytes text)
{
    const std::uint64_t length = before.size();
    const std::uint64_t s = text.size();
    require(after.size() == length + 8 + s + 1);
    const std::int64_t n = int32At(before, 0);
    require(n >= 1 && static_cast<std::uint64_t>(8 * (n + 1)) <= length);
    require(uint32At(after, 0) == static_cast<std::uint32_t>(n) + 1);
    require(uint32At(after, 4) == uint32At(before, 4));

    std::uint64_t a = 0;
    for (std::int64_t d = 2; d <= n && a == 0; ++d)
        if (int32At(before, 8 * static_cast<std::uint64_t>(d)) == TextDb::EndMarkerId)
            a = static_cast<std::uint64_t>(d);
    require(a != 0);
    const std::uint64_t count = static_cast<std::uint64_t>(n);
    const std::uint64_t t = static_cast<std::uint64_t>(int32At(before, 8 * a + 4));
    const std::uint64_t indexEnd = 8 * (count + 1);

    require(int32At(after, 8 * a) == static_cast<std::int32_t>(uint32At(before, 8 * (a - 1)) + 1u));
    require(uint32At(after, 8 * a + 4) == static_cast<std::uint32_t>(t + 8));
    require(sameBytes(after.subspan(static_cast<std::size_t>(t + 8), static_cast<std::size_t>(s)), text));

    for (std::uint64_t j = 1; j <= count; ++j) {
        const std::uint64_t moved = j < a ? j : j + 1;
        const std::uint32_t by = j < a ? 8u : static_cast<std::uint32_t>(s + 9);
        require(int32At(after, 8 * moved) == int32At(before, 8 * j));
        const std::uint32_t offset = uint32At(before, 8 * j + 4);
        require(uint32At(after, 8 * moved + 4) == offset + by);
        // Texts in index order keep their bytes: those before the anchor's lie in [index end, T),
        // those from the anchor on from T - 1.
        if (offset >= length)
            continue;
        const Bytes old = textAt(before, offset);
        const bool beforeAnchor = j < a && offset >= indexEnd && offset + old.size() <= t;
        const bool fromAnchor = j >= a && offset + 1 >= t;
        if (beforeAnchor || fromAnchor)
            require(sameBytes(textAt(after, offset + by), old));
    }
}

// The first entry other than ref.entry whose text shares bytes with the text at t (its zero at
// zero) without starting at t: it starts inside it, or before it and runs on into it. 0 for none.
std::uint64_t firstOverlapping(Bytes before, std::uint64_t count, std::uint64_t entry, std::int64_t t, std::uint64_t zero)
{
    for (std::uint64_t j = 1; j <= count; ++j) {
        const std::int64_t tj = int32At(before, 8 * j + 4);
        if (j == entry || tj == t || tj < 0 || static_cast<std::uint64_t>(tj) >= before.size() ||
            static_cast<std::uint64_t>(tj) == zero)
            continue;
        const std::uint64_t end = static_cast<std::uint64_t>(tj) + textAt(before, static_cast<std::uint64_t>(tj)).size();
        if (static_cast<std::uint64_t>(tj) <= zero && end > static_cast<std::uint64_t>(t))
            return j;
    }
    return 0;
}

struct OldText {
    std::uint64_t count = 0, indexEnd = 0, zero = 0;
    std::int64_t t = 0;
    Bytes old;  // with its zero byte
};

OldText oldText(Bytes before, kv::textdb::EntryRef ref)
{
    const std::uint64_t length = before.size();
    const std::int64_t n = int32At(before, 0);
    require(n >= 1 && static_cast<std::uint64_t>(8 * (n + 1)) <= length);
    OldText o;
    o.count = static_cast<std::uint64_t>(n);
    o.indexEnd = 8 * (o.count + 1);
    require(ref.entry >= 1 && ref.entry <= o.count && int32At(before, 8 * ref.entry) == ref.id);
    o.t = int32At(before, 8 * ref.entry + 4);
    require(o.t >= static_cast<std::int64_t>(o.indexEnd) && static_cast<std::uint64_t>(o.t) < length);
    o.old = textAt(before, static_cast<std::uint64_t>(o.t));
    require(!o.old.empty() && o.old.back() == std::byte{0});
    o.zero = static_cast<std::uint64_t>(o.t) + o.old.size() - 1;
    return o;
}

void checkChange(Bytes before, Bytes after, kv::textdb::EntryRef ref, Bytes text)
{
    const std::uint64_t length = before.size();
    const OldText o = oldText(before, ref);
    const std::uint64_t count = o.count, indexEnd = o.indexEnd, zero = o.zero;
    const std::int64_t t = o.t;
    const Bytes old = o.old;
    if (sameBytes(old.first(old.size() - 1), text)) {
        require(sameBytes(after, before));
        return;
    }
    require(firstOverlapping(before, count, ref.entry, t, zero) == 0);
    const std::uint32_t by = static_cast<std::uint32_t>(text.size()) - static_cast<std::uint32_t>(old.size() - 1);
    const std::int64_t diff = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(old.size() - 1);
    require(after.size() == length - (old.size() - 1) + text.size());

    // The header and the ids are kept; offsets at or past the old zero byte move, those at the
    // text's start and the others stay.
    require(sameBytes(after.first(8), before.first(8)));
    for (std::uint64_t j = 1; j <= count; ++j) {
        require(int32At(after, 8 * j) == int32At(before, 8 * j));
        const std::uint32_t offset = uint32At(before, 8 * j + 4);
        const std::int64_t tj = int32At(before, 8 * j + 4);
        const bool moves = j != ref.entry && tj != t && tj >= static_cast<std::int64_t>(zero);
        require(uint32At(after, 8 * j + 4) == (moves ? offset + by : offset));
    }
    // The text area: what lay before the old text, the new text, the old zero byte and the rest.
    const auto before0 = static_cast<std::size_t>(indexEnd), start = static_cast<std::size_t>(t);
    require(sameBytes(after.subspan(before0, start - before0), before.subspan(before0, start - before0)));
    require(sameBytes(after.subspan(start, text.size()), text));
    require(sameBytes(after.subspan(start + text.size()), before.subspan(static_cast<std::size_t>(zero))));

    // Every other text that starts in the text area reads as it did; one that shares the changed
    // text's start reads the new text.
    for (std::uint64_t j = 1; j <= count; ++j) {
        const std::int64_t offset = int32At(before, 8 * j + 4);
        if (j == ref.entry || offset < static_cast<std::int64_t>(indexEnd) || static_cast<std::uint64_t>(offset) >= length)
            continue;
        const Bytes now = textAt(after, static_cast<std::uint64_t>(offset >= static_cast<std::int64_t>(zero) && offset != t
                                                                         ? offset + diff : offset));
        if (offset == t)
            require(now.size() == text.size() + 1 && sameBytes(now.first(text.size()), text));
        else
            require(sameBytes(now, textAt(before, static_cast<std::uint64_t>(offset))));
    }
    const Bytes now = textAt(after, static_cast<std::uint64_t>(t));
    require(now.size() == text.size() + 1 && sameBytes(now.first(text.size()), text));
}

// A refused change of a text that passed the other checks names the first overlapping entry.
void checkOverlapRefusal(Bytes before, kv::textdb::EntryRef ref, Bytes text, const kv::textdb::TextDbError& error)
{
    const OldText o = oldText(before, ref);
    require(!sameBytes(o.old.first(o.old.size() - 1), text));
    const std::uint64_t j = firstOverlapping(before, o.count, ref.entry, o.t, o.zero);
    require(j != 0);
    require(error.offset == static_cast<std::int64_t>(8 * j + 4) && error.value == int32At(before, 8 * j));
}

// Changes the text of each entry in refs, in memory; the first one also through the file.
void fuzzChanges(Bytes input, const std::filesystem::path& path, const std::vector<kv::textdb::EntryRef>& refs)
{
    const auto encoded = kv::encodeCp1251(Text);
    bool first = true;
    for (const auto& ref : refs) {
        const auto direct = kv::textdb::changeTextBytes(input, ref, encoded);
        if (direct)
            checkChange(input, *direct, ref, encoded);
        else if (direct.error().kind == kv::textdb::TextDbErrorKind::OtherEntryInText)
            checkOverlapRefusal(input, ref, encoded, direct.error());
        if (!first)
            continue;
        first = false;
        std::optional<std::vector<std::byte>> committed;
        const kv::textdb::CommitStep commit = [&](const std::filesystem::path&, Bytes bytes)
            -> kv::Expected<void, kv::textdb::CommitError> {
            committed.emplace(bytes.begin(), bytes.end());
            return {};
        };
        const auto changed = kv::textdb::changeMissionText(path, ref, Text, commit);
        require(changed.has_value() == direct.has_value());
        // The text is refused for showing when an overlap would refuse any change of it.
        const auto shown = kv::textdb::readMissionText(path, ref);
        if (shown.has_value() != direct.has_value())
            require(direct && sameBytes(*direct, input) && !shown &&
                    shown.error().kind == kv::textdb::TextDbErrorKind::OtherEntryInText);
        if (changed)
            require(*changed == kv::textdb::ChangeOutcome::Changed ? committed && *committed == *direct : !committed);
        else
            require(!committed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input(reinterpret_cast<const std::byte*>(data), size);
    const auto& path = scratchFile();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        require(static_cast<bool>(out));
    }

    const auto fromFile = kv::textdb::scanMissions(path);
    const auto fromMemory = kv::textdb::scanMissions(input);
    require(fromFile.missions == fromMemory.missions);
    require(fromFile.ok() == fromMemory.ok());
    require(fromFile.ok() || fromFile.failure->kind == fromMemory.failure->kind);
    require(fromFile.missions.size() <= static_cast<std::size_t>(TextDb::ScanLimit));

    std::optional<std::vector<std::byte>> committed;
    const kv::textdb::CommitStep commit = [&](const std::filesystem::path&, Bytes bytes)
        -> kv::Expected<void, kv::textdb::CommitError> {
        committed.emplace(bytes.begin(), bytes.end());
        return {};
    };
    const auto inserted = kv::textdb::insertMissionText(path, Text, commit);
    const auto encoded = kv::encodeCp1251(Text);
    const auto direct = kv::textdb::insertTextBytes(input, encoded);
    require(inserted.has_value() == direct.has_value());
    if (inserted) {
        require(*inserted == kv::textdb::InsertOutcome::Inserted && committed && *committed == *direct);
        checkInsertion(input, *committed, encoded);
        const auto rescan = kv::textdb::scanMissions(std::span<const std::byte>(*committed));
        require(rescan.missions.size() <= static_cast<std::size_t>(TextDb::ScanLimit));
    } else {
        require(!committed);
    }

    // The listed missions (a few), the first entry and the last one.
    std::vector<kv::textdb::EntryRef> refs;
    for (std::size_t i = 0; i < fromFile.entries.size() && refs.size() < 4; ++i)
        refs.push_back({fromFile.entries[i], fromFile.missions[i].id});
    const std::int64_t count = size >= 4 ? int32At(input, 0) : 0;
    for (const std::int64_t entry : {std::int64_t{1}, count})
        if (entry >= 1 && static_cast<std::uint64_t>(entry) * 8 + 8 <= size)
            refs.push_back({static_cast<std::uint32_t>(entry), int32At(input, static_cast<std::uint64_t>(entry) * 8)});
    fuzzChanges(input, path, refs);
    return 0;
}
