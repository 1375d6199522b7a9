#include "textdb/database_file.h"

#include "io/binary_file.h"

namespace kv::textdb {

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
    database.reserve(static_cast<std::size_t>(*size) + extra);
    database.resize(static_cast<std::size_t>(*size));
    if (auto read = file->readAt(0, database); !read)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, read.error()));
    if (auto closed = file->close(); !closed)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, closed.error()));
    return database;
}

} // namespace kv::textdb
