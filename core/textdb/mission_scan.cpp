// SPDX-License-Identifier: MIT
#include "textdb/mission_scan.h"

#include "io/binary_file.h"
#include "text/cp1251.h"
#include "text/int_text.h"
#include "textdb/text_layout.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace kv::textdb {

namespace {

// Fills out with the bytes at offset; bytes past the end of the data are zeros.
using ZeroFilledRead = std::function<Expected<void, TextDbError>(std::uint64_t offset, std::span<std::byte> out)>;

// Bytes past the end of the data come back as zeros, so a success always gives all N bytes; an
// error from read is passed on unchanged.
template <std::size_t N>
Expected<std::array<std::byte, N>, TextDbError> readArray(const ZeroFilledRead& read, std::uint64_t offset)
{
    std::array<std::byte, N> bytes{};
    auto done = read(offset, bytes);
    if (!done)
        return unexpected(std::move(done.error()));
    return bytes;
}

// A database shorter than four bytes is not a read error here: an empty one gives 0 as its
// entryCount and is refused afterwards, because the index of 0 entries still needs 8 bytes.
Expected<std::int32_t, TextDbError> readInt32(const ZeroFilledRead& read, std::uint64_t offset)
{
    auto bytes = readArray<4>(read, offset);
    if (!bytes)
        return unexpected(std::move(bytes.error()));
    return loadLE<std::int32_t>(bytes->data());
}

// Both overloads end here: read gives the bytes, fileSize bounds the offsets, and path only goes
// into the failures. Every failure returns the same result object, so missions found before it are
// kept.
MissionScan scan(const ZeroFilledRead& read, std::uint64_t fileSize, const std::filesystem::path& path)
{
    MissionScan result;
    const auto fail = [&](TextDbErrorKind kind, std::uint64_t offset, std::int64_t value, std::uint64_t entry = 0) {
        result.failure = atPath(layoutRefusal(kind, offset, value, static_cast<std::uint32_t>(entry)), path);
    };

    auto entryCount = readInt32(read, TextDb::EntryCountOffset);
    if (!entryCount) {
        // The reader has already built the complete error, so it is passed on without fail.
        result.failure = std::move(entryCount.error());
        return result;
    }
    if (*entryCount < 0) {
        fail(TextDbErrorKind::NegativeEntryCount, TextDb::EntryCountOffset, *entryCount);
        return result;
    }
    // The index that entryCount claims must lie in the file: a cut database lists nothing.
    const std::uint64_t indexEnd = TextDb::entryOffset(static_cast<std::uint64_t>(*entryCount) + 1);
    // With entryCount 3 the index ends at 8 * 4 = 32, so a file of 31 bytes is refused and one of
    // 32 passes.
    if (indexEnd > fileSize) {
        fail(TextDbErrorKind::IndexOutsideFile, TextDb::EntryCountOffset, *entryCount);
        return result;
    }
    // Room for entryCount + 1 ids; no more than the scan can find is ever allocated.
    const std::int64_t room = static_cast<std::int64_t>(*entryCount) + 1;
    result.missions.reserve(static_cast<std::size_t>(std::min<std::int64_t>(room, TextDb::ScanLimit)));
    result.entries.reserve(result.missions.capacity());

    // Index position 0 holds entryCount, so entries start at 1. The loop does not stop at
    // entryCount: with entryCount 3, the bytes from 32 on are still decoded as entry 4.
    for (std::uint64_t d = 1; d <= TextDb::ScanLimit; ++d) {
        const auto at = TextDb::entryOffset(d);
        auto raw = readArray<TextDb::EntrySize>(read, at);
        if (!raw) {
            result.failure = std::move(raw.error());
            return result;
        }
        const auto entry = TextDbEntry::decode(*raw);
        // Tested before the id range and the text offset, so the marker ends the scan whatever its
        // other field holds.
        if (entry.id == TextDb::EndMarkerId)
            break;
        // Skipped before the offset checks: a bad textOffset in an entry that is no mission does
        // not fail the scan.
        if (entry.id < TextDb::MissionIdMin)
            continue;
        // Must come before the cast to unsigned below, which would turn -1 into a huge offset and
        // report it as outside the file instead of negative.
        if (entry.textOffset < 0) {
            // The reported offset is that of the textOffset field in the index, not the place it
            // points to.
            fail(TextDbErrorKind::NegativeTextOffset, at + TextDb::TextOffsetField, entry.textOffset, d);
            return result;
        }
        // A text must start inside the file; only its 70-byte read may run past the end.
        if (static_cast<std::uint64_t>(entry.textOffset) >= fileSize) {
            fail(TextDbErrorKind::TextOffsetOutsideFile, at + TextDb::TextOffsetField, entry.textOffset, d);
            return result;
        }
        auto text = readArray<TextDb::ListTextWidth>(read, static_cast<std::uint64_t>(entry.textOffset));
        if (!text) {
            result.failure = std::move(text.error());
            return result;
        }
        // Possible because the loop runs past entryCount: with entryCount 0 there is room for one
        // mission and a second one is refused. Testing before the push keeps both lists within
        // room.
        if (static_cast<std::int64_t>(result.missions.size()) >= room) {
            fail(TextDbErrorKind::TooManyMissions, at, *entryCount, d);
            return result;
        }
        // The two pushes belong together: entries[i] is the index position of missions[i].
        result.missions.push_back({entry.id, missionListText(*text)});
        result.entries.push_back(static_cast<std::uint32_t>(d));
    }
    return result;
}

} // namespace

MissionScan scanMissions(const std::filesystem::path& path)
{
    // Gives a system failure the same form as a layout refusal, then sets the offset and the
    // system's error. Opening and sizing concern no place in the file and pass -1.
    const auto fileFailure = [&](TextDbErrorKind kind, const FileError& e, std::int64_t offset) {
        TextDbError error = atPath(layoutRefusal(kind, 0, 0), path);
        error.offset = offset;
        error.system = e.system;
        return error;
    };
    auto file = BinaryFile::open(path, BinaryFile::Mode::Read);
    if (!file) {
        MissionScan failed;
        failed.failure = fileFailure(TextDbErrorKind::OpenFailed, file.error(), -1);
        return failed;
    }
    auto fileSize = file->size();
    if (!fileSize) {
        MissionScan failed;
        failed.failure = fileFailure(TextDbErrorKind::ReadFailed, fileSize.error(), -1);
        return failed;
    }
    // A read may return fewer bytes than asked for; the rest of out is cleared so that no old
    // contents pass for file data.
    const auto readFile = [&](std::uint64_t offset, std::span<std::byte> out) -> Expected<void, TextDbError> {
        auto got = file->readSomeAt(offset, out);
        if (!got)
            return unexpected(fileFailure(TextDbErrorKind::ReadFailed, got.error(), got.error().offset));
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(*got), out.end(), std::byte{0});
        return {};
    };
    // The index entries the scan can look at come from one read of the index area; the texts
    // are read where they lie.
    std::vector<std::byte> index;
    const ZeroFilledRead read = [&](std::uint64_t offset, std::span<std::byte> out) -> Expected<void, TextDbError> {
        constexpr std::uint64_t IndexEnd = TextDb::entryOffset(TextDb::ScanLimit + 1);
        // A read that ends past the index area goes to the file as a whole, even if it starts
        // inside. A text lying wholly within the area is served from the buffer like an entry.
        if (offset + out.size() > IndexEnd)
            return readFile(offset, out);
        // An empty buffer means not loaded yet. The first read, that of entryCount, fills it; in a
        // shorter file the remainder is zeros.
        if (index.empty()) {
            index.resize(IndexEnd);
            if (auto done = readFile(0, index); !done) {
                // Emptied again, or a later read would take the failed buffer for a loaded one.
                index.clear();
                return done;
            }
        }
        std::copy_n(index.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return {};
    };
    return scan(read, *fileSize, path);
}

MissionScan scanMissions(std::span<const std::byte> database)
{
    const ZeroFilledRead read = [&](std::uint64_t offset, std::span<std::byte> out) -> Expected<void, TextDbError> {
        std::fill(out.begin(), out.end(), std::byte{0});
        // The test must precede subspan, whose offset may not exceed the size; a read wholly past
        // the end keeps the zeros just filled in.
        if (offset < database.size()) {
            const auto present = database.subspan(static_cast<std::size_t>(offset));
            const auto n = std::min(present.size(), out.size());
            std::copy_n(present.begin(), n, out.begin());
        }
        return {};
    };
    return scan(read, database.size(), {});
}

std::u16string missionListText(std::span<const std::byte, TextDb::ListTextWidth> bytes)
{
    // All the bytes are decoded, those after a zero too, because trimming comes before the cut. A
    // zero is not a space and stops the trimming: "  Go " followed by zeros gives "Go " with its
    // last space kept.
    const std::u16string whole = decodeCp1251(bytes);
    const auto first = whole.find_first_not_of(u' ');
    // A width of nothing but spaces has no first character to keep; substr would throw on npos.
    if (first == std::u16string::npos)
        return {};
    const auto last = whole.find_last_not_of(u' ');
    const std::u16string_view trimmed = std::u16string_view(whole).substr(first, last - first + 1);
    return std::u16string(untilFirstZero(trimmed));
}

std::u16string missionIdText(std::int32_t id)
{
    return intToText(id);
}

// Ids that differ only in their first digit share a name: 5012 and 6012 both give "shot012.bmp". A
// one-digit id gives "shot.bmp".
std::u16string missionImageName(std::int32_t id)
{
    // The decimal text always has at least one character, so dropping the first is safe.
    return u"shot" + missionIdText(id).substr(1) + u".bmp";
}

} // namespace kv::textdb
