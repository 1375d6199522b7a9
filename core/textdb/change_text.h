// SPDX-License-Identifier: MIT
#pragma once
// Changing the text of one entry: the entry keeps its id and its place in the index, its text is
// replaced in the text area, and every stored text offset beyond the old text moves by the
// difference in length. Entries that share the text's start share the text; one whose text lies
// only partly in it stops the change. Built like the insertion: the complete new file in memory, handed to the
// caller's commit step, which replaces the file atomically.
#include "io/expected.h"
#include "textdb/insert_text.h"
#include "textdb/textdb_error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::textdb {

// The entry to change: its number in the index (1-based) and the id it was listed with. An entry
// that no longer has that id (the file changed since it was listed) is not changed.
struct EntryRef {
    std::uint32_t entry = 0;
    std::int32_t id = 0;
};

// An entry's whole stored text, decoded from Windows-1251, and the line break to store for a new
// line in it: the text's own first one ("\r\n", "\n" or "\r"), else the first one in the text
// area, else "\r\n".
struct StoredText {
    std::u16string text;
    std::u16string lineBreak;
};

enum class ChangeOutcome {
    Unchanged, // the new text's bytes are the stored ones: nothing was written
    Changed,   // the commit step replaced the database
};

// The database with the text of entry ref.entry (at its textOffset t, s0 bytes up to its zero)
// replaced by text (s bytes): B[0, t), the text, B[t + s0, L). Every other entry keeps its id; its
// textOffset tj, compared as a signed value:
//   tj == t             shares the whole text and follows it: tj stays t, for an empty text too;
//   tj >= t + s0        lies after the old text and moves by s - s0 (32-bit wrapping), so an empty
//                       text at the old zero byte stays an empty text;
//   tj < t              stays;
//   t < tj < t + s0     points inside the changed text: the change is refused.
// It is refused as well for tj < t when no zero byte lies in B[tj, t), since that entry's text runs
// on into the changed one. Either refusal (OtherEntryInText) names the first such entry: the change
// would give it other bytes. entryCount, bytes 4 to 7 and all other bytes are kept. Refuses,
// building nothing, when the index does not fit in the file (entryCount < 0 or 8(entryCount + 1) >
// L), the entry is not one of 1 ... entryCount or has another id, t points into the index or lies
// outside the file, no zero byte ends the old text before the end of the file, or the new text
// holds a zero byte. A text equal to the stored one gives the database as it is.
Expected<std::vector<std::byte>, TextDbError> changeTextBytes(std::span<const std::byte> database, EntryRef ref,
                                                              std::span<const std::byte> text);

// The stored text of the entry, read from the file at path (opened for reading and writing, so a
// database that cannot be changed is refused before the user types); the same refusals as the change,
// an entry whose text lies partly in this one included.
Expected<StoredText, TextDbError> readMissionText(const std::filesystem::path& path, EntryRef ref);

// Reads the database at path (for reading and writing), builds the new file with text encoded as
// Windows-1251 (a character the code page lacks becomes "?") and hands it to commit, unless the
// encoded text equals the stored one. Whatever fails, the database is left as it was, provided
// commit is all or nothing.
Expected<ChangeOutcome, TextDbError> changeMissionText(const std::filesystem::path& path, EntryRef ref,
                                                       std::u16string_view text, const CommitStep& commit);

} // namespace kv::textdb
