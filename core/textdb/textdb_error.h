// SPDX-License-Identifier: MIT
#pragma once
// Why a text database operation failed, and where.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace kv::textdb {

enum class TextDbErrorKind {
    OpenFailed,            // the file cannot be opened (missing, unreadable, read-only for a rewrite)
    ReadFailed,            // a read failed
    NegativeEntryCount,    // entryCount < 0 (offset 0, value: entryCount)
    NegativeTextOffset,    // a mission's textOffset < 0 (offset: the field, value: textOffset)
    TooManyMissions,       // more missions than entryCount + 1 (offset: the entry, value: entryCount)
    IndexOutsideFile,      // entryCount < 0, or the index it claims does not fit in the file (value: entryCount)
    NoAnchor,              // no entry 6000 among entries 2 to entryCount (value: entryCount)
    // A mission's textOffset is at or past the end of the file; the anchor's, or that of the
    // entry to change, is not in 1 ... length - 1, or points into the index (offset: the field,
    // value: textOffset).
    TextOffsetOutsideFile,
    TextOffsetInIndex,
    EntryOutsideIndex,     // the entry to change is not one of entries 1 ... entryCount (value: entryCount)
    EntryIdChanged,        // the entry to change no longer has the id it was listed with (offset: the id, value: it)
    TextNotTerminated,     // no zero byte ends the entry's text before the end of the file (offset: the text)
    ZeroInText,            // the new text holds a zero character, which would end it early
    CommitFailed,          // the commit step could not replace the file
    // Another entry's text lies partly in the text to change: it starts inside it, or runs on into
    // it from before, so the change would give that entry other bytes (offset: that entry's
    // textOffset field; entry: that entry; value: its id).
    OtherEntryInText,
    // Two changes of one shared text differ (offset: the text).
    TextsOverlap,
};

struct TextDbError {
    TextDbErrorKind kind = TextDbErrorKind::ReadFailed;
    std::filesystem::path path;
    std::int64_t offset = -1;  // where in the file, -1 when nowhere in particular
    std::int64_t value = 0;    // the offending stored value (entryCount, textOffset, id), when there is one
    std::error_code system;    // the system's reason for a failed open or read
    std::u16string reason;     // the commit step's reason, in words
    std::uint32_t entry = 0;   // the index entry it is about (1-based), 0 when none
};

// The error with the database's path filled in.
inline TextDbError atPath(TextDbError error, const std::filesystem::path& path)
{
    error.path = path;
    return error;
}

// The commit step could not replace the database at path, for reason.
inline TextDbError commitFailure(const std::filesystem::path& path, std::u16string reason)
{
    TextDbError error;
    error.kind = TextDbErrorKind::CommitFailed;
    error.path = path;
    error.reason = std::move(reason);
    return error;
}

} // namespace kv::textdb
