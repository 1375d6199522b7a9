// SPDX-License-Identifier: MIT
#include "textdb/database_file.h"

#include "io/binary_file.h"

namespace kv::textdb {

namespace {

// The file is opened, measured, read from offset 0 and closed, and the bytes are returned only
// when all four steps succeed. A failed open gives OpenFailed and a failure in any later step
// gives ReadFailed, each with the path and the offset and system error of the file error.
Expected<std::vector<std::byte>, TextDbError> readWhole(const std::filesystem::path& path, BinaryFile::Mode mode,
                                                        std::size_t extra)
{
    const auto fileError = [&](TextDbErrorKind kind, const FileError& e) {
        TextDbError error;
        error.kind = kind;
        error.path = path;
        error.offset = e.offset;
        error.system = e.system;
        return error;
    };
    auto file = BinaryFile::open(path, mode);
    if (!file)
        return unexpected(fileError(TextDbErrorKind::OpenFailed, file.error()));
    auto size = file->size();
    if (!size)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, size.error()));
    std::vector<std::byte> database;
    // Reserving before the resize sets the capacity without changing the size: a 1000-byte file
    // with extra 200 gives a vector of size 1000 that can grow to 1200 in place.
    database.reserve(static_cast<std::size_t>(*size) + extra);
    database.resize(static_cast<std::size_t>(*size));
    if (auto read = file->readAt(0, database); !read)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, read.error()));
    if (auto closed = file->close(); !closed)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, closed.error()));
    return database;
}

} // namespace

Expected<std::vector<std::byte>, TextDbError> readDatabase(const std::filesystem::path& path)
{
    return readWhole(path, BinaryFile::Mode::Read, 0);
}

Expected<std::vector<std::byte>, TextDbError> readDatabaseForRewrite(const std::filesystem::path& path,
                                                                     std::size_t extra)
{
    return readWhole(path, BinaryFile::Mode::ReadWrite, extra);
}

} // namespace kv::textdb
