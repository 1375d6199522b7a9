// SPDX-License-Identifier: MIT
#include "filecommit/file_commit.h"

#include <algorithm>
#include <random>
#include <vector>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kv::filecommit {

namespace fs = std::filesystem;

namespace {

Unexpected<FileCommitError> failure(CommitAction action, const fs::path& path, std::error_code code)
{
    return unexpected(FileCommitError{action, path, code});
}

fs::path folderOf(const fs::path& path) { return path.parent_path().empty() ? fs::path(".") : path.parent_path(); }

fs::path temporaryBeside(const fs::path& path)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    static constexpr char digits[] = "0123456789abcdef";
    std::string tag;
    for (int i = 0; i < 8; ++i)
        tag += digits[random() % 16];
    fs::path name = path;
    name += "." + tag + std::string(TemporarySuffix);
    return name;
}

#ifdef _WIN32
std::error_code systemCause(DWORD code) { return std::error_code(static_cast<int>(code), std::system_category()); }

Expected<void, FileCommitError> writeAndFlush(const fs::path& temporary, std::span<const std::byte> bytes)
{
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failure(CommitAction::Create, folderOf(temporary), systemCause(GetLastError()));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            const DWORD code = GetLastError();
            CloseHandle(file);
            return failure(CommitAction::Write, temporary, systemCause(code));
        }
        done += written;
    }
    if (!FlushFileBuffers(file)) {
        const DWORD code = GetLastError();
        CloseHandle(file);
        return failure(CommitAction::Flush, temporary, systemCause(code));
    }
    if (!CloseHandle(file))
        return failure(CommitAction::Flush, temporary, systemCause(GetLastError()));
    return {};
}

// The new file takes the attributes and the access rights (DACL) of the one it replaces, then is
// renamed over it in one step. ReplaceFileW would keep them too, but it moves the old file aside
// first and the new one in after: a writer killed between the two leaves no file under the name.
Expected<void, FileCommitError> keepAttributes(const fs::path& temporary, const fs::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failure(CommitAction::ReadOriginal, path, systemCause(GetLastError()));
    constexpr DWORD Kept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (!SetFileAttributesW(temporary.c_str(), (attributes & Kept) ? (attributes & Kept) : FILE_ATTRIBUTE_NORMAL))
        return failure(CommitAction::KeepOwner, temporary, systemCause(GetLastError()));
    DWORD size = 0;
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    if (size == 0)
        return {}; // a file system without access rights (FAT)
    std::vector<std::byte> descriptor(size);
    if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size))
        return failure(CommitAction::ReadOriginal, path, systemCause(GetLastError()));
    if (!SetFileSecurityW(temporary.c_str(), DACL_SECURITY_INFORMATION, descriptor.data()))
        return failure(CommitAction::KeepOwner, temporary, systemCause(GetLastError()));
    return {};
}

Expected<Committed, FileCommitError> renameOver(const fs::path& temporary, const fs::path& path, bool existed)
{
    if (existed)
        if (auto kept = keepAttributes(temporary, path); !kept)
            return unexpected(kept.error());
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failure(CommitAction::Replace, path, systemCause(GetLastError()));
    return Committed{};
}
#else
std::error_code systemCause(int code) { return std::error_code(code, std::generic_category()); }

// A file in the temporary's folder that has no name yet (Linux: O_TMPFILE), so that a writer
// killed before the end leaves nothing behind; -1 where the file system cannot do that.
int unnamedFileBeside(const fs::path& temporary, ::mode_t mode)
{
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", X_OK) != 0)
        return -1; // the unnamed file could not be named afterwards
    return ::open(folderOf(temporary).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)temporary;
    (void)mode;
    return -1;
#endif
}

// Gives the unnamed file its temporary name once its bytes are on disk.
bool nameUnnamedFile(int file, const fs::path& temporary)
{
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// original: the file it replaces (nullptr for a new one). Its owner, group and permissions are
// set before the file gets its name, so that a named temporary is a finished one; until then it
// is private. A new file gets what the user's umask leaves of read and write for all. The errors
// of an unnamed temporary name the target, which exists, not a name that never did.
Expected<void, FileCommitError> writeAndFlush(const fs::path& temporary, const fs::path& target,
                                              std::span<const std::byte> bytes, const struct ::stat* original)
{
    const ::mode_t createMode = original ? 0600 : 0666;
    int file = unnamedFileBeside(temporary, createMode);
    const bool unnamed = file >= 0;
    if (!unnamed)
        file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (file < 0)
        return failure(CommitAction::Create, folderOf(target), systemCause(errno));
    const fs::path& named = unnamed ? target : temporary;
    const auto fail = [&](CommitAction action, int code) {
        ::close(file);
        return failure(action, named, systemCause(code));
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(file, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(CommitAction::Write, written < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(written);
    }
    if (original) {
        // The owner first: a change of owner may clear the set-id bits that the mode then sets.
        struct ::stat now{};
        if (::fstat(file, &now) != 0)
            return fail(CommitAction::KeepOwner, errno);
        if ((now.st_uid != original->st_uid || now.st_gid != original->st_gid) &&
            ::fchown(file, original->st_uid, original->st_gid) != 0)
            return fail(CommitAction::KeepOwner, errno);
        if (::fchmod(file, original->st_mode & 07777) != 0)
            return fail(CommitAction::KeepOwner, errno);
    }
    if (::fsync(file) != 0)
        return fail(CommitAction::Flush, errno);
    if (unnamed && !nameUnnamedFile(file, temporary))
        return fail(CommitAction::Create, errno);
    if (::close(file) != 0)
        return failure(CommitAction::Flush, temporary, systemCause(errno));
    return {};
}

Expected<Committed, FileCommitError> renameOver(const fs::path& temporary, const fs::path& path, bool)
{
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return failure(CommitAction::Replace, path, systemCause(errno));
    // The rename itself reaches the disk with the folder's entry; the file is replaced either way.
    Committed done;
    const fs::path folder = folderOf(path);
    const int handle = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0 || ::fsync(handle) != 0)
        done.warning = FileCommitError{CommitAction::FlushFolder, folder, systemCause(errno)};
    if (handle >= 0)
        ::close(handle);
    return done;
}
#endif

// Removes path's leftover temporaries older than LeftoverAge; what cannot be removed or looked at
// stays, and nothing here throws.
void removeLeftovers(const fs::path& path) noexcept
{
    std::error_code error;
    const fs::path target = path.filename();
    const auto now = fs::file_time_type::clock::now();
    fs::directory_iterator it(folderOf(path), error), end;
    for (; !error && it != end; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        if (!isTemporaryName(entry.path().filename(), target))
            continue;
        std::error_code ignored;
        if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored))
            continue;
        const auto written = entry.last_write_time(ignored);
        if (ignored || now - written < LeftoverAge)
            continue;
        fs::remove(entry.path(), ignored);
    }
}

} // namespace

std::string describe(const FileCommitError& error)
{
    const char* action = "cannot write";
    switch (error.action) {
    case CommitAction::ReadOriginal: action = "cannot read the owner and permissions of"; break;
    case CommitAction::Create: action = "cannot create a new file in"; break;
    case CommitAction::Write: action = "cannot write"; break;
    case CommitAction::KeepOwner: action = "cannot give the new file the owner and permissions of"; break;
    case CommitAction::Flush: action = "cannot flush"; break;
    case CommitAction::Replace: action = "cannot replace"; break;
    case CommitAction::FlushFolder: action = "cannot flush the folder"; break;
    }
    const std::u8string name = error.file.u8string();
    return std::string(action) + " " + std::string(name.begin(), name.end()) + ": " + error.system.message();
}

bool isTemporaryName(const fs::path& name, const fs::path& target)
{
    using Char = fs::path::value_type;
    const fs::path::string_type& text = name.native();
    const fs::path::string_type& base = target.native();
    constexpr std::size_t Tag = 8;
    fs::path::string_type suffix;
    for (char c : TemporarySuffix)
        suffix += static_cast<Char>(c);
    if (text.size() != base.size() + 1 + Tag + suffix.size() || text.compare(0, base.size(), base) != 0 ||
        text[base.size()] != static_cast<Char>('.') || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = base.size() + 1; i < base.size() + 1 + Tag; ++i) {
        const Char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

Expected<Committed, FileCommitError> replaceFile(const fs::path& path, std::span<const std::byte> bytes)
{
    const fs::path temporary = temporaryBeside(path);
    std::error_code error;
#ifdef _WIN32
    const bool existed = fs::exists(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return failure(CommitAction::ReadOriginal, path, error);
    auto written = writeAndFlush(temporary, bytes);
#else
    struct ::stat original{};
    const bool existed = ::stat(path.c_str(), &original) == 0;
    if (!existed && errno != ENOENT)
        return failure(CommitAction::ReadOriginal, path, systemCause(errno));
    auto written = writeAndFlush(temporary, path, bytes, existed ? &original : nullptr);
#endif
    if (!written) {
        fs::remove(temporary, error);
        return unexpected(written.error());
    }
    auto renamed = renameOver(temporary, path, existed);
    if (!renamed) {
        fs::remove(temporary, error);
        return renamed;
    }
    removeLeftovers(path);
    return renamed;
}

} // namespace kv::filecommit
