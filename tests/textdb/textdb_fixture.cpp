// SPDX-License-Identifier: MIT
#include "textdb_fixture.h"

#include "io/little_endian.h"

#include <algorithm>

namespace kvtest {

// Builds and reads text databases as plain bytes and supplies a commit step that records its
// calls. Building and reading share one layout: 8 header bytes, an 8-byte index record for each
// entry, then the texts, so entry d, counted from 1, has its record at 8 * d.
Bytes buildDb(const std::vector<DbEntry>& entries)
{
    return buildDb(entries, static_cast<std::int32_t>(entries.size()));
}

Bytes buildDb(const std::vector<DbEntry>& entries, std::int32_t entryCount)
{
    ByteBuilder b;
    b.i32(0, entryCount).i32(4, SpareField);
    // The index is sized by the entries and not by entryCount, so a false count leaves index and
    // texts where they were. Two entries put the first text at 8 + 8 * 2 = 24.
    std::size_t text = 8 + 8 * entries.size();
    for (std::size_t d = 1; d <= entries.size(); ++d) {
        const auto& e = entries[d - 1];
        b.i32(8 * d, e.id).i32(8 * d + 4, static_cast<std::int32_t>(text));
        b.text(text, e.text).u8(text + e.text.size(), 0);
        text += e.text.size() + 1;
    }
    return b.bytes();
}

std::int32_t int32At(std::span<const std::byte> db, std::size_t offset)
{
    return kv::loadLE<std::int32_t>(db.data() + offset);
}

std::vector<DbEntry> readEntries(std::span<const std::byte> db)
{
    std::vector<DbEntry> out;
    const auto count = static_cast<std::size_t>(int32At(db, 0));
    for (std::size_t d = 1; d <= count; ++d) {
        DbEntry e{int32At(db, 8 * d), {}};
        // The bound is tested before the byte is read, so an offset at or past the end gives an
        // empty text.
        for (auto at = static_cast<std::size_t>(int32At(db, 8 * d + 4)); at < db.size() && db[at] != std::byte{0}; ++at)
            e.text.push_back(static_cast<char>(db[at]));
        out.push_back(e);
    }
    return out;
}

kv::textdb::CommitStep RecordingCommit::step()
{
    // The step holds a pointer to this object, which must outlive it. Failing calls are counted
    // too, and they write nothing.
    return [this](const std::filesystem::path& path,
                  std::span<const std::byte> bytes) -> kv::Expected<void, kv::textdb::CommitError> {
        ++calls;
        if (fail)
            return kv::unexpected(kv::textdb::CommitError{u"No space left on device"});
        writeFile(path, bytes);
        return {};
    };
}

} // namespace kvtest
