#pragma once
// Why a text database operation failed, and where.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace kv::textdb {

enum class TextDbErrorKind {
    OpenFailed,            // the file cannot be opened (missing, unreadable, read-only for an insertion)
    ReadFailed,            // a read failed
    NegativeEntryCount,    // entryCount < 0 (offset 0)
    NegativeTextOffset,    // a mission's textOffset < 0 (offset: the field)
    TooManyMissions,       // more missions than entryCount + 1 (offset: the entry)
    IndexOutsideFile,      // entryCount < 0, or the index it claims does not fit in the file
    NoAnchor,              // no entry 6000 among entries 2 to entryCount
    TextOffsetOutsideFile, // a mission's textOffset is at or past the end, or the anchor's is not in
                           // 1 ... length - 1 (offset: the field)
    TextOffsetInIndex,     // the anchor's textOffset points into the index (offset: the field)
    CommitFailed,          // the commit step could not replace the file
};

struct TextDbError {
    TextDbErrorKind kind = TextDbErrorKind::ReadFailed;
    std::filesystem::path path;
    std::int64_t offset = -1;  // where in the file, -1 when nowhere in particular
    std::int64_t value = 0;    // the offending stored value (entryCount, textOffset), when there is one
    std::error_code system;    // the system's reason for a failed open or read
    std::u16string reason;     // the commit step's reason, in words
};

} // namespace kv::textdb
