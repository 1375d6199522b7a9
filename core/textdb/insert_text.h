// SPDX-License-Identifier: MIT
#pragma once
// Text insertion: a new entry and its text go in right before the first entry EndMarkerId
// among entries 2 to entryCount, and every stored text offset that moves is corrected.
//
// The core never writes the database itself: it builds the complete new file in memory and hands
// it to a commit step supplied by the caller, which replaces the file atomically.
#include "io/expected.h"
#include "textdb/textdb_error.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::textdb {

// The commit step's failure: the system's reason, in words.
struct CommitError {
    std::u16string reason;
};

// Replaces the file at path with bytes, all or nothing.
using CommitStep =
    std::function<Expected<void, CommitError>(const std::filesystem::path& path, std::span<const std::byte> bytes)>;

enum class InsertOutcome {
    NothingToDo, // an empty text or an empty path: nothing was opened or written
    Inserted,    // the commit step replaced the database
};

// The database B with the text S (Windows-1251 bytes) inserted: B[0, 8a), the new entry
// (P + 1, T + 8), B[8a, T), S, B[T - 1, L), with entryCount N + 1, the offsets of entries 1 to
// a - 1 raised by 8 and those of the old entries a to N by s + 9 (32-bit wrapping). Here a is the
// anchor (the first entry i + 1 with id EndMarkerId, i = 1 ... N - 1), T its textOffset and P the
// id of entry a - 1. The 4 bytes at offset 4 are copied.
// Refuses, building nothing, when the index does not fit in the file (N < 0 or 8(N + 1) > L),
// there is no anchor, T lies outside 1 ... L - 1, or T points into the index (T < 8(N + 1)).
Expected<std::vector<std::byte>, TextDbError> insertTextBytes(std::span<const std::byte> database,
                                                              std::span<const std::byte> text);

// Reads the database at path (opened for reading and writing, so a file that cannot be written
// is refused up front), builds the new file with text encoded as Windows-1251 (a character the
// code page lacks becomes "?") and hands it to commit. Nothing happens for an empty text or path.
// Whatever fails, the database is left as it was, provided commit is all or nothing.
Expected<InsertOutcome, TextDbError> insertMissionText(const std::filesystem::path& path, std::u16string_view text,
                                                       const CommitStep& commit);

} // namespace kv::textdb
