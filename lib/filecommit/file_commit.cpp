// SPDX-License-Identifier: MIT
#include "filecommit/file_commit.h"

#include <random>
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

namespace {

// path.string() on Windows converts through the active code page and can lose characters; u8string
// gives UTF-8 everywhere, and its char8_t units are copied one by one into a plain string.
std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

Unexpected<FileCommitError> failure(const std::string& what, const std::filesystem::path& path, std::error_code code)
{
    return unexpected(FileCommitError{what + " " + utf8(path) + ": " + code.message(), what, path, code});
}

// The temporary has to be in the target's own folder, since a rename can't cross file systems. The
// shape must stay the one isTemporaryName accepts, or leftovers would never be collected: "a.db"
// may become "a.db.0a3f92c1.kvtmp". Nothing is checked for existence here; the creating calls
// refuse a name that is already taken.
std::filesystem::path temporaryBeside(const std::filesystem::path& path)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    static constexpr char digits[] = "0123456789abcdef";
    std::string tag;
    for (int i = 0; i < 8; ++i)
        tag += digits[random() % 16];
    std::filesystem::path name = path;
    name += "." + tag + std::string(TemporarySuffix);
    return name;
}

#ifdef _WIN32
// The system category gives Windows' own message text and still lets the code be compared with
// std::errc values.
std::error_code systemCause(DWORD code)
{
    return std::error_code(static_cast<int>(code), std::system_category());
}

// The permissions argument goes unused here; on Windows replaceFile applies them to the finished
// temporary by its name.
Expected<void, FileCommitError> writeAndFlush(const std::filesystem::path& temporary, std::span<const std::byte> bytes,
                                              std::filesystem::perms)
{
    // CREATE_NEW fails if the name exists instead of truncating that file, and a share mode of 0
    // keeps others from opening the temporary while it is being written.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failure("cannot create", temporary, systemCause(GetLastError()));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile counts in 32 bits, so a larger buffer goes out in pieces of at most 1 GiB: 2.5
        // GiB takes chunks of 1, 1 and 0.5.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        // A successful call that wrote nothing also counts as a failure, because done would not
        // advance and the loop would never end.
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            const DWORD code = GetLastError();
            CloseHandle(file);
            return failure("cannot write", temporary, systemCause(code));
        }
        done += written;
    }
    // Must come before the rename; otherwise the new name could reach the disk ahead of the bytes,
    // and a power cut would leave a damaged file under the target's name.
    if (!FlushFileBuffers(file)) {
        const DWORD code = GetLastError();
        CloseHandle(file);
        return failure("cannot flush", temporary, systemCause(code));
    }
    if (!CloseHandle(file))
        return failure("cannot close", temporary, systemCause(GetLastError()));
    return {};
}

Expected<void, FileCommitError> renameOver(const std::filesystem::path& temporary, const std::filesystem::path& path)
{
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failure("cannot replace", path, systemCause(GetLastError()));
    return {};
}
#else
// errno values are POSIX codes, so the generic category makes them compare directly with
// std::errc.
std::error_code systemCause(int code)
{
    return std::error_code(code, std::generic_category());
}

// A file in the temporary's folder that has no name yet (Linux: O_TMPFILE), so that a writer
// killed before the end leaves nothing behind; -1 where the file system cannot do that.
int unnamedFileBeside(const std::filesystem::path& temporary, ::mode_t mode)
{
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", X_OK) != 0)
        return -1; // the unnamed file could not be named afterwards
    // O_TMPFILE is opened on a folder, not on a file name. A bare file name has an empty parent,
    // which open would refuse, so "." takes its place.
    const std::filesystem::path folder = temporary.parent_path().empty() ? std::filesystem::path(".") : temporary.parent_path();
    // O_EXCL is left out on purpose: with O_TMPFILE it would forbid linking the file to a name
    // later.
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)temporary;
    (void)mode;
    return -1;
#endif
}

// Gives the unnamed file its temporary name once its bytes are on disk.
bool nameUnnamedFile(int file, const std::filesystem::path& temporary)
{
    // The /proc entry is a symbolic link to the open file; without AT_SYMLINK_FOLLOW linkat would
    // try to link that entry itself. Like O_EXCL, linkat refuses a name that already exists.
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// mode: the permissions of the file it replaces, set before the file gets its name, so that a
// named temporary is a finished one; until then it is private. A new file (mode perms::unknown)
// gets what the user's umask leaves of read and write for all, as any new file.
Expected<void, FileCommitError> writeAndFlush(const std::filesystem::path& temporary, std::span<const std::byte> bytes,
                                              std::filesystem::perms mode)
{
    const ::mode_t createMode = mode == std::filesystem::perms::unknown ? 0666 : 0600;
    int file = unnamedFileBeside(temporary, createMode);
    const bool unnamed = file >= 0;
    // Whatever the reason there is no unnamed file, a named one is tried next, so the errno
    // reported below is that of this second attempt.
    if (!unnamed)
        file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (file < 0)
        return failure("cannot create", temporary, systemCause(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(file, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that returns 0 sets no errno, so a full disk is reported in its stead.
            const int code = written < 0 ? errno : ENOSPC;
            ::close(file);
            return failure("cannot write", temporary, systemCause(code));
        }
        done += static_cast<std::size_t>(written);
    }
    // Unlike the mode given to open, fchmod is not cut down by the umask. It runs before fsync, so
    // the permissions are flushed together with the bytes.
    if (mode != std::filesystem::perms::unknown && ::fchmod(file, static_cast<mode_t>(mode)) != 0) {
        const int code = errno;
        ::close(file);
        return failure("cannot set the permissions of", temporary, systemCause(code));
    }
    if (::fsync(file) != 0) {
        const int code = errno;
        ::close(file);
        return failure("cannot flush", temporary, systemCause(code));
    }
    // Naming comes after fsync, so a crash before this point leaves no name in the folder.
    if (unnamed && !nameUnnamedFile(file, temporary)) {
        const int code = errno;
        ::close(file);
        return failure("cannot create", temporary, systemCause(code));
    }
    // Some file systems report a failed write only at close, so its result counts too and stops
    // the rename.
    if (::close(file) != 0)
        return failure("cannot close", temporary, systemCause(errno));
    return {};
}

Expected<void, FileCommitError> renameOver(const std::filesystem::path& temporary, const std::filesystem::path& path)
{
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return failure("cannot replace", path, systemCause(errno));
    // The rename itself reaches the disk with the folder's entry.
    const int folder = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_CLOEXEC);
    // The target is already replaced here, so a folder that can't be opened or flushed doesn't
    // turn the result into a failure.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}
#endif

// Removes path's leftover temporaries older than LeftoverAge; what cannot be removed stays.
void removeLeftovers(const std::filesystem::path& path)
{
    // Errors in this function are dropped: the replace has already succeeded, and a failed cleanup
    // must not make it look otherwise.
    std::error_code error;
    const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    const std::u16string target = path.filename().u16string();
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::filesystem::directory_entry& entry = *it;
        if (!isTemporaryName(entry.path().filename().u16string(), target))
            continue;
        std::error_code ignored;
        // is_regular_file follows links, so a link to a regular file would pass it; the second
        // test keeps links out.
        if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored))
            continue;
        const auto written = entry.last_write_time(ignored);
        // The error is tested first, since a failed last_write_time returns the earliest possible
        // time and the file would seem very old. A time in the future gives a negative age, and
        // the file stays.
        if (ignored || now - written < LeftoverAge)
            continue;
        std::filesystem::remove(entry.path(), ignored);
    }
}

} // namespace

bool isTemporaryName(std::u16string_view name, std::u16string_view target)
{
    const std::u16string_view suffix = u".kvtmp";
    constexpr std::size_t Tag = 8;
    // The length is compared first, which keeps the indexing here and in the loop within name. For
    // the target "a.db" it must be 4 + 1 + 8 + 6 = 19, so a temporary of "a.db.bak" is not taken
    // for one of "a.db".
    if (name.size() != target.size() + 1 + Tag + suffix.size() || !name.starts_with(target) ||
        name[target.size()] != u'.' || !name.ends_with(suffix))
        return false;
    for (std::size_t i = target.size() + 1; i < target.size() + 1 + Tag; ++i) {
        const char16_t c = name[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// The target is untouched until renameOver; failures before that remove the temporary and leave
// the old file as it was. Leftovers are looked for only after a successful rename.
Expected<void, FileCommitError> replaceFile(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    std::error_code error;
    const auto original = std::filesystem::status(path, error);
    // A target that doesn't exist yet is no failure: the file is then created new. Other errors
    // stop here, before a temporary exists.
    if (error && error != std::errc::no_such_file_or_directory)
        return failure("cannot read the permissions of", path, error);
    const std::filesystem::path temporary = temporaryBeside(path);
    // Masked permissions never exceed 07777, so they can't be equal to perms::unknown, which marks
    // a new file for writeAndFlush.
    const auto mode = std::filesystem::exists(original) ? original.permissions() & std::filesystem::perms::mask
                                                        : std::filesystem::perms::unknown;
    if (auto written = writeAndFlush(temporary, bytes, mode); !written) {
        std::filesystem::remove(temporary, error);
        return written;
    }
    if (std::filesystem::exists(original)) {
        // On Windows this is the step that carries the original's permissions over, as
        // writeAndFlush ignores its mode there.
        std::filesystem::permissions(temporary, original.permissions(), error);
        if (error) {
            std::filesystem::remove(temporary, error);
            return failure("cannot set the permissions of", temporary, error);
        }
    }
    if (auto renamed = renameOver(temporary, path); !renamed) {
        std::filesystem::remove(temporary, error);
        return renamed;
    }
    removeLeftovers(path);
    return {};
}

} // namespace kv::filecommit
