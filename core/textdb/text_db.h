// SPDX-License-Identifier: MIT
#pragma once
// Layout of the text database: a header, an index of 8-byte entries and the text area.
//
//   offset 0      entryCount (int32)
//   offset 4      4 bytes this system never reads or writes
//   offset 8*d    entry d (d = 1 ... entryCount): id (int32), then textOffset (int32)
//   after that    the texts, Windows-1251, each ended by one zero byte, in index order
//
// All integers are signed 32-bit little-endian; offsets are 0-based from the start of the file.
#include "io/little_endian.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv::textdb {

struct TextDb {
    static constexpr std::uint64_t EntryCountOffset = 0;
    static constexpr std::uint64_t EntrySize = 8;
    static constexpr std::uint64_t IdField = 0;
    static constexpr std::uint64_t TextOffsetField = 4;

    // An entry with an id of MissionIdMin or more that stands before the end marker is a mission.
    static constexpr std::int32_t MissionIdMin = 5000;
    // The first entry with this id ends the mission scan; new texts go in right before it.
    static constexpr std::int32_t EndMarkerId = 6000;
    // The mission scan looks at entries 1 to ScanLimit at most.
    static constexpr int ScanLimit = 1000;
    // Bytes of a mission's text read for its list entry.
    static constexpr std::size_t ListTextWidth = 70;

    // Offset of entry d (1-based); entry 1 lies at 8.
    static constexpr std::uint64_t entryOffset(std::uint64_t d) noexcept { return EntrySize * d; }
};

// One index entry: the text's identifier and the offset at which the text is stored.
struct TextDbEntry {
    std::int32_t id = 0;
    std::int32_t textOffset = 0;

    static TextDbEntry decode(std::span<const std::byte, TextDb::EntrySize> bytes) noexcept
    {
        return {loadLE<std::int32_t>(bytes.data() + TextDb::IdField),
                loadLE<std::int32_t>(bytes.data() + TextDb::TextOffsetField)};
    }
    void encode(std::span<std::byte, TextDb::EntrySize> bytes) const noexcept
    {
        storeLE<std::int32_t>(bytes.data() + TextDb::IdField, id);
        storeLE<std::int32_t>(bytes.data() + TextDb::TextOffsetField, textOffset);
    }

    friend bool operator==(const TextDbEntry&, const TextDbEntry&) = default;
};

} // namespace kv::textdb
