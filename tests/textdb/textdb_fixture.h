// SPDX-License-Identifier: MIT
#pragma once
// Text databases built from the layout: header, index, texts back to back.
#include "support/fixture.h"
#include "textdb/insert_text.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kvtest {

struct DbEntry {
    std::int32_t id = 0;
    std::string text; // Windows-1251 bytes, without the ending zero

    friend bool operator==(const DbEntry&, const DbEntry&) = default;
};

// The value stored in the 4 bytes at offset 4 of every built database.
constexpr std::int32_t SpareField = 0x4D3C2B1A;

// A well-formed database: entryCount = entries.size() (unless given), the index, then each text
// and a zero byte, in index order.
Bytes buildDb(const std::vector<DbEntry>& entries);
Bytes buildDb(const std::vector<DbEntry>& entries, std::int32_t entryCount);

// Every entry 1 ... entryCount with its text read up to its zero byte (or the end of the file).
std::vector<DbEntry> readEntries(std::span<const std::byte> db);
std::int32_t int32At(std::span<const std::byte> db, std::size_t offset);

// A commit step that counts its calls and writes the file plainly, or fails as a full disk does.
struct RecordingCommit {
    bool fail = false;
    int calls = 0;

    kv::textdb::CommitStep step();
};

} // namespace kvtest
