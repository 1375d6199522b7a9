// SPDX-License-Identifier: MIT
#include "io/binary_file.h"

#include <cerrno>
#include <limits>

namespace kv {

// Moves bytes between memory and a file at given offsets through one unbuffered stream, and turns
// stream failures into FileError values. open and openOrCreate build the object; reads and writes
// then share last_ and next_, which tell whether the stream already stands at the wanted offset. A
// failed access or a call to size() resets last_, so the next access seeks. The system's reason
// comes from errno, so the methods zero it before stream work and read it right after a failure.
std::error_code lastSystemError()
{
    return std::error_code(errno, std::generic_category());
}

bool markedReadOnly(const std::filesystem::path& path)
{
    using std::filesystem::perms;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A missing file, a directory or a failed status query counts as not marked, leaving a later
    // open to report the trouble.
    if (ec || status.type() != std::filesystem::file_type::regular)
        return false;
    // Mode 0444 has no write bit and is marked; 0464 is not, since the group may write.
    return (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

BinaryFile::BinaryFile(std::filesystem::path path, std::fstream stream)
    : path_(std::move(path)), stream_(std::move(stream))
{
}

FileError BinaryFile::failure(FileErrorKind kind, std::int64_t offset) const
{
    return FileError{kind, path_, offset, lastSystemError()};
}

Expected<BinaryFile, FileError> BinaryFile::open(const std::filesystem::path& path, Mode mode)
{
    // Without this an error left by an earlier, unrelated call could be reported as the reason.
    errno = 0;
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    // Some systems let a directory be opened for reading and fail at the first read, so it is
    // refused here.
    if (type == std::filesystem::file_type::directory)
        return unexpected(FileError{FileErrorKind::OpenFailed, path, -1,
                                    std::make_error_code(std::errc::is_a_directory)});
    // A pipe, socket or device is no data file, and opening a pipe would wait for a writer.
    if (!ec && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found)
        return unexpected(FileError{FileErrorKind::OpenFailed, path, -1,
                                    std::make_error_code(std::errc::operation_not_supported)});
    // in | out without trunc keeps the contents and fails on a missing file; creating one is left
    // to openOrCreate.
    const auto flags = mode == Mode::Read ? std::ios::in | std::ios::binary
                                          : std::ios::in | std::ios::out | std::ios::binary;
    // Unbuffered: every read and write is one system call at its own offset, and the bytes of
    // a write that failed are never kept to land later at another place.
    std::fstream stream;
    // Must precede open: a standard library may ignore a buffer change once the file is open.
    stream.rdbuf()->pubsetbuf(nullptr, 0);
    stream.open(path, flags);
    if (!stream.is_open())
        return unexpected(FileError{FileErrorKind::OpenFailed, path, -1, lastSystemError()});
    return BinaryFile(path, std::move(stream));
}

Expected<BinaryFile, FileError> BinaryFile::openOrCreate(const std::filesystem::path& path)
{
    std::error_code ec;
    // exists also yields false when the query fails; the append open then leaves an existing
    // file's bytes alone.
    if (!std::filesystem::exists(path, ec)) {
        errno = 0;
        // Append mode creates the file without truncating one that appeared meanwhile.
        std::ofstream create(path, std::ios::out | std::ios::app | std::ios::binary);
        if (!create.is_open())
            return unexpected(FileError{FileErrorKind::OpenFailed, path, -1, lastSystemError()});
    }
    // The creating stream has closed at the end of its block, and open applies its checks to the
    // path whether it is new or old.
    return open(path, Mode::ReadWrite);
}

bool BinaryFile::continues(Access access, std::uint64_t offset) const noexcept
{
    // The kind must match too, since a file stream needs a seek between reading and writing. After
    // 8 bytes read at 16, a read at 24 continues but a write at 24 does not.
    return last_ == access && next_ == offset;
}

void BinaryFile::record(Access access, std::uint64_t next) noexcept
{
    last_ = access;
    next_ = next;
}

Expected<std::uint64_t, FileError> BinaryFile::size()
{
    stream_.clear();
    errno = 0;
    // Seeking to the end moves the stream away from next_.
    last_ = Access::None;
    stream_.seekg(0, std::ios::end);
    const auto end = stream_.tellg();
    if (!stream_ || end < 0)
        return unexpected(failure(FileErrorKind::SizeFailed, -1));
    return static_cast<std::uint64_t>(end);
}

Expected<std::size_t, FileError> BinaryFile::readSomeAt(std::uint64_t offset, std::span<std::byte> out)
{
    // Such an offset does not fit the stream's signed type; it is answered like a read past the
    // end, with 0 bytes.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max()))
        return std::size_t{0};
    stream_.clear();
    errno = 0;
    if (!continues(Access::Read, offset)) {
        // Reset before the seek, so that a failed seek leaves no stale position behind.
        last_ = Access::None;
        stream_.seekg(static_cast<std::streamoff>(offset));
        if (!stream_)
            return unexpected(failure(FileErrorKind::ReadFailed, static_cast<std::int64_t>(offset)));
    }
    stream_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    const auto got = static_cast<std::size_t>(stream_.gcount());
    // A short read at the end sets the eof and fail bits but not bad, so it is no error here.
    if (stream_.bad()) {
        last_ = Access::None;
        return unexpected(failure(FileErrorKind::ReadFailed, static_cast<std::int64_t>(offset)));
    }
    stream_.clear();
    // After a short read the next one seeks again: 10 bytes of 16 asked for records None.
    record(got == out.size() ? Access::Read : Access::None, offset + got);
    return got;
}

Expected<void, FileError> BinaryFile::writeAt(std::uint64_t offset, std::span<const std::byte> bytes)
{
    stream_.clear();
    errno = 0;
    if (!continues(Access::Write, offset)) {
        last_ = Access::None;
        stream_.seekp(static_cast<std::streamoff>(offset));
        if (!stream_)
            return unexpected(failure(FileErrorKind::WriteFailed, static_cast<std::int64_t>(offset)));
    }
    stream_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!stream_) {
        // Part of the bytes may have been written, so the position is no longer known.
        last_ = Access::None;
        return unexpected(failure(FileErrorKind::WriteFailed, static_cast<std::int64_t>(offset)));
    }
    record(Access::Write, offset + bytes.size());
    return {};
}

Expected<void, FileError> BinaryFile::flush()
{
    errno = 0;
    // The stream state is not cleared first, so a failure left by the previous access is reported
    // here as well.
    stream_.flush();
    if (!stream_)
        return unexpected(failure(FileErrorKind::WriteFailed, -1));
    return {};
}

Expected<void, FileError> BinaryFile::close()
{
    // The stream is closed even when the flush fails, and the flush's error takes precedence over
    // one from closing.
    auto flushed = flush();
    errno = 0;
    stream_.close();
    if (!flushed)
        return flushed;
    if (stream_.fail())
        return unexpected(failure(FileErrorKind::WriteFailed, -1));
    return {};
}

} // namespace kv
