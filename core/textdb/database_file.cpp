// SPDX-License-Identifier: MIT
#include "textdb/database_file.h"

#include "io/binary_file.h"
#include "io/little_endian.h"
#include "textdb/text_db.h"

#include <algorithm>
#include <array>

namespace kv::textdb {

// Loads a whole database into one buffer with spare room and measures the index its header claims,
// so a rewrite can then work on plain memory. The file is closed again before the buffer is
// returned, and a failed close is reported as a read failure.
Expected<std::vector<std::byte>, TextDbError> readDatabaseForRewrite(const std::filesystem::path& path,
                                                                     std::size_t extra)
{
    const auto fileError = [&](TextDbErrorKind kind, const FileError& e) {
        return TextDbError{kind, path, e.offset, 0, e.system, {}};
    };
    auto file = BinaryFile::open(path, BinaryFile::Mode::ReadWrite);
    if (!file)
        return unexpected(fileError(TextDbErrorKind::OpenFailed, file.error()));
    auto size = file->size();
    if (!size)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, size.error()));
    std::vector<std::byte> database;
    // Reserving before resizing means a caller that grows the buffer by up to extra bytes causes
    // no second allocation or copy.
    database.reserve(static_cast<std::size_t>(*size) + extra);
    database.resize(static_cast<std::size_t>(*size));
    if (auto read = file->readAt(0, database); !read)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, read.error()));
    if (auto closed = file->close(); !closed)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, closed.error()));
    return database;
}

Expected<IndexExtent, TextDbError> indexExtent(std::span<const std::byte> database)
{
    std::array<std::byte, 4> countBytes{};
    std::copy_n(database.begin(), std::min<std::size_t>(database.size(), countBytes.size()), countBytes.begin());
    const std::int64_t entryCount = loadLE<std::int32_t>(countBytes.data());
    // Computed in 64 bits, so even the largest 32-bit count cannot overflow. A count of 3 gives 8
    // + 8 * 3 = 32.
    const std::int64_t end = static_cast<std::int64_t>(TextDb::entryOffset(1)) +
                             static_cast<std::int64_t>(TextDb::EntrySize) * entryCount;
    // The sign test is needed on its own: a count of -1 gives an end of 0, which would pass the
    // size test.
    if (entryCount < 0 || static_cast<std::uint64_t>(end) > database.size())
        return unexpected(TextDbError{TextDbErrorKind::IndexOutsideFile, {},
                                      static_cast<std::int64_t>(TextDb::EntryCountOffset), entryCount, {}, {}});
    return IndexExtent{static_cast<std::uint64_t>(entryCount), static_cast<std::uint64_t>(end)};
}

} // namespace kv::textdb
