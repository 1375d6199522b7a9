// SPDX-License-Identifier: MIT
#include "history/file_target.h"

#include "io/binary_file.h"

namespace kv::history {

namespace fs = std::filesystem;

namespace {

// Gives a history its three kinds of file and turns their failures into HistoryError. InPlaceFile
// and ReplacedFile read alike through the free functions, which open the file anew for each call
// and keep no handle. They differ in writing: one patches the file and then cuts it, the other
// hands all the bytes to its commit step, and each refuses the other's way. CheckedFile wraps
// either of them, takes the lock when it is constructed, and passes calls on only when its checks
// succeeded.
HistoryError fromFile(const FileError& error, HistoryErrorKind kind)
{
    return HistoryError{kind, error.path, error.system, {}, true, {}};
}

// The last field carries ReadOnly, so a caller can tell this from other failed writes although the
// kind is WriteFailed.
HistoryError readOnly(const fs::path& path)
{
    return HistoryError{HistoryErrorKind::WriteFailed, path, std::make_error_code(std::errc::permission_denied), {},
                        true, WriteErrorKind::ReadOnly};
}

Expected<std::uint64_t, HistoryError> fileLength(const fs::path& path)
{
    auto file = BinaryFile::open(path, BinaryFile::Mode::Read);
    if (!file)
        return unexpected(fromFile(file.error(), HistoryErrorKind::ReadFailed));
    auto size = file->size();
    if (!size)
        return unexpected(fromFile(size.error(), HistoryErrorKind::ReadFailed));
    return *size;
}

// Shared by both kinds of file for the write they do not support: replaceAll in place, and
// writeInPlace on a replaced file.
HistoryError notInPlace(const fs::path& path)
{
    return HistoryError{HistoryErrorKind::WriteFailed, path, std::make_error_code(std::errc::operation_not_supported),
                        {}, true, {}};
}

} // namespace

Expected<std::vector<std::byte>, HistoryError> readFileBytes(const fs::path& path, std::uint64_t offset, std::size_t size)
{
    auto file = BinaryFile::open(path, BinaryFile::Mode::Read);
    if (!file)
        return unexpected(fromFile(file.error(), HistoryErrorKind::ReadFailed));
    std::vector<std::byte> bytes(size);
    if (auto read = file->readAt(offset, bytes); !read)
        return unexpected(fromFile(read.error(), HistoryErrorKind::ReadFailed));
    return bytes;
}

Expected<std::vector<std::byte>, HistoryError> readWholeFile(const fs::path& path)
{
    auto file = BinaryFile::open(path, BinaryFile::Mode::Read);
    if (!file)
        return unexpected(fromFile(file.error(), HistoryErrorKind::ReadFailed));
    // Size and bytes come from one open handle, so both belong to the same file even if the name
    // is given to another meanwhile.
    auto size = file->size();
    if (!size)
        return unexpected(fromFile(size.error(), HistoryErrorKind::ReadFailed));
    std::vector<std::byte> bytes(static_cast<std::size_t>(*size));
    if (auto read = file->readAt(0, bytes); !read)
        return unexpected(fromFile(read.error(), HistoryErrorKind::ReadFailed));
    return bytes;
}

Expected<void, HistoryError> cutFile(const fs::path& path, std::uint64_t length)
{
    std::error_code ec;
    const auto now = fs::file_size(path, ec);
    if (ec)
        return unexpected(HistoryError{HistoryErrorKind::WriteFailed, path, ec, {}, true, {}});
    // Only ever shortens, since resize_file would fill a longer length with zeros. With length
    // 100, a file of 80 bytes stays as it is and one of 120 is cut to 100.
    if (now <= length)
        return {};
    fs::resize_file(path, length, ec);
    if (ec)
        return unexpected(HistoryError{HistoryErrorKind::WriteFailed, path, ec, {}, true, {}});
    return {};
}

Expected<std::uint64_t, HistoryError> InPlaceFile::length() { return fileLength(path_); }

Expected<std::vector<std::byte>, HistoryError> InPlaceFile::read(std::uint64_t offset, std::size_t size)
{
    return readFileBytes(path_, offset, size);
}

Expected<std::vector<std::byte>, HistoryError> InPlaceFile::readAll() { return readWholeFile(path_); }

// Not all or nothing: when a patch fails, those before it stay written and the cut is not made. A
// patch may reach past length, and the cut then takes the excess off: 8 bytes at offset 96 with
// length 100 leave only the first 4.
Expected<void, HistoryError> InPlaceFile::writeInPlace(std::span<const Patch> patches, std::uint64_t length)
{
    if (markedReadOnly(path_))
        return unexpected(readOnly(path_));
    {
        auto file = BinaryFile::open(path_, BinaryFile::Mode::ReadWrite);
        if (!file)
            return unexpected(fromFile(file.error(), HistoryErrorKind::WriteFailed));
        for (const Patch& patch : patches)
            if (auto written = file->writeAt(patch.offset, patch.bytes); !written)
                return unexpected(fromFile(written.error(), HistoryErrorKind::WriteFailed));
        // Closed by hand because a destructor could not return the error, and before cutFile,
        // which works on the path and not on this handle.
        if (auto closed = file->close(); !closed)
            return unexpected(fromFile(closed.error(), HistoryErrorKind::WriteFailed));
    }
    return cutFile(path_, length);
}

Expected<void, HistoryError> InPlaceFile::replaceAll(std::span<const std::byte>) { return unexpected(notInPlace(path_)); }

Expected<std::uint64_t, HistoryError> ReplacedFile::length() { return fileLength(path_); }

Expected<std::vector<std::byte>, HistoryError> ReplacedFile::read(std::uint64_t offset, std::size_t size)
{
    return readFileBytes(path_, offset, size);
}

Expected<std::vector<std::byte>, HistoryError> ReplacedFile::readAll() { return readWholeFile(path_); }

Expected<void, HistoryError> ReplacedFile::writeInPlace(std::span<const Patch>, std::uint64_t)
{
    return unexpected(notInPlace(path_));
}

Expected<void, HistoryError> ReplacedFile::replaceAll(std::span<const std::byte> bytes)
{
    // The commit step explains a failure in words only, so the error code stays empty and the
    // words go into the error's text.
    auto done = commit_(path_, bytes);
    if (!done)
        return unexpected(HistoryError{HistoryErrorKind::WriteFailed, path_, {}, done.error(), true, {}});
    return {};
}

// A constructor cannot return an error, so a failed check is kept in refused_, and each method
// returns a copy of it before it reaches inner_.
CheckedFile::CheckedFile(FileSystemCalls& calls, const ShownFile& shown, std::unique_ptr<HistoryFile> inner)
    : inner_(std::move(inner))
{
    const auto refuse = [this](const WriteError& error) {
        // Only ChangedOutside has a history kind of its own here; the others, such as Locked or
        // ReadOnly, become WriteFailed and keep their exact kind in the last field.
        HistoryError refusal{error.kind == WriteErrorKind::ChangedOutside ? HistoryErrorKind::ChangedOutside
                                                                          : HistoryErrorKind::WriteFailed,
                             error.path, error.system, {}, true, error.kind};
        refused_ = std::move(refusal);
    };
    ShownFile identity = shown;
    identity.fingerprint.reset(); // the history checks the bytes itself, step by step
    // Checked before locking too, so a file that is gone or replaced is reported as such and not
    // as a failed lock.
    if (auto still = stillShown(calls, identity); !still) {
        refuse(still.error());
        return;
    }
    auto lock = calls.lock(shown.target);
    if (!lock) {
        refuse(lock.error());
        return;
    }
    // Held until this object is destroyed, even if the check below refuses. lock_ is declared
    // before inner_, so inner_ is destroyed first, still under the lock.
    lock_ = std::move(*lock);
    // Under the lock: the same file still.
    if (auto still = stillShown(calls, identity); !still)
        refuse(still.error());
}

Expected<std::uint64_t, HistoryError> CheckedFile::length()
{
    if (refused_)
        return unexpected(*refused_);
    return inner_->length();
}

Expected<std::vector<std::byte>, HistoryError> CheckedFile::read(std::uint64_t offset, std::size_t size)
{
    if (refused_)
        return unexpected(*refused_);
    return inner_->read(offset, size);
}

Expected<std::vector<std::byte>, HistoryError> CheckedFile::readAll()
{
    if (refused_)
        return unexpected(*refused_);
    return inner_->readAll();
}

Expected<void, HistoryError> CheckedFile::writeInPlace(std::span<const Patch> patches, std::uint64_t length)
{
    if (refused_)
        return unexpected(*refused_);
    return inner_->writeInPlace(patches, length);
}

Expected<void, HistoryError> CheckedFile::replaceAll(std::span<const std::byte> bytes)
{
    if (refused_)
        return unexpected(*refused_);
    return inner_->replaceAll(bytes);
}

} // namespace kv::history
