// SPDX-License-Identifier: MIT
#pragma once
// The mission list of a text database: the entries with ids from MissionIdMin that stand before
// the first entry EndMarkerId among the first ScanLimit index positions.
#include "textdb/text_db.h"
#include "textdb/textdb_error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::textdb {

struct Mission {
    std::int32_t id = 0;
    std::u16string listText;

    friend bool operator==(const Mission&, const Mission&) = default;
};

// The missions in index order; on a failure, the missions found before it and the failure.
struct [[nodiscard]] MissionScan {
    std::vector<Mission> missions;
    std::vector<std::uint32_t> entries; // the index entry number (1-based) of each mission, in the same order
    std::optional<TextDbError> failure;

    bool ok() const noexcept { return !failure.has_value(); }
};

// Scans entries 1 to ScanLimit in order, whatever entryCount says; index entries past the end of
// the file, and the end of a text's 70-byte read past it, read as zeros. Fails when the file
// cannot be opened or read, entryCount is negative, the index it claims (8(entryCount + 1) bytes)
// does not fit in the file, a mission's textOffset is negative or at or past the end of the file,
// or there are more missions than entryCount + 1.
MissionScan scanMissions(const std::filesystem::path& path);
// The same scan over a database held in memory.
MissionScan scanMissions(std::span<const std::byte> database);

// A mission's list text from the ListTextWidth bytes at its textOffset: spaces removed at both
// ends of the whole width, then cut before the first zero character.
std::u16string missionListText(std::span<const std::byte, TextDb::ListTextWidth> bytes);

// The id as decimal text: 5012 gives "5012".
std::u16string missionIdText(std::int32_t id);
// "shot", the id's decimal text without its first character, ".bmp": 5012 gives "shot012.bmp".
std::u16string missionImageName(std::int32_t id);

} // namespace kv::textdb
