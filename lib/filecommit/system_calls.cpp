// SPDX-License-Identifier: MIT
#include "filecommit/system_calls.h"

#include "filecommit/file_commit.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kv::filecommit {

namespace fs = std::filesystem;
using history::FileFacts;
using history::FileLock;
using history::WriteError;
using history::WriteErrorKind;

namespace {

// A second writer waits this long for the first one's lock, then refuses.
constexpr auto LockWait = std::chrono::seconds(3);
// Used only with flock, which has no timeout of its own: 3 s at 20 ms a pause is about 150
// attempts. The Windows mutex wait takes the time limit directly.
constexpr auto LockRetry = std::chrono::milliseconds(20);

// Another program's open of the file that refuses ours (its sharing mode), or its lock on a range.
bool heldByAnother(const std::error_code& code)
{
#ifdef _WIN32
    // The category is checked because the same number means something else in another one: 32 is a
    // sharing violation as a Windows code but EPIPE as an errno.
    return code.category() == std::system_category() &&
           (code.value() == ERROR_SHARING_VIOLATION || code.value() == ERROR_LOCK_VIOLATION ||
            code.value() == ERROR_USER_MAPPED_FILE);
#else
    (void)code;
    // POSIX has no sharing modes, and a rename succeeds over a file that others have open.
    return false;
#endif
}

// The order matters. A sharing violation may also compare equal to permission_denied, so it is
// picked out first; otherwise a file in use could be reported as a folder that can't be written.
WriteErrorKind kindOfCommit(const FileCommitError& error)
{
    if (heldByAnother(error.system))
        return WriteErrorKind::HeldOpen;
    const bool denied = error.system == std::errc::permission_denied || error.system == std::errc::read_only_file_system ||
                        error.system == std::errc::operation_not_permitted;
    // Creating the temporary touches only the folder, so a denial there is about the folder. The
    // same denial at a later step may concern the target itself and stays WriteFailed.
    if (error.action == CommitAction::Create && denied)
        return WriteErrorKind::FolderNotWritable;
    // The temporary is a new name, so "no such file" while creating it means that its folder
    // doesn't exist.
    if (error.action == CommitAction::Create && error.system == std::errc::no_such_file_or_directory)
        return WriteErrorKind::Missing;
    if (error.action == CommitAction::ReadOriginal)
        return WriteErrorKind::ReadFailed;
    return WriteErrorKind::WriteFailed;
}

#ifdef _WIN32
// A rename over a file that another program holds open without sharing its deletion is refused as
// "access denied", as a file whose rights forbid it is: opening it for deletion tells the two apart.
bool deletionRefusedBySharing(const fs::path& file)
{
    // Asking for DELETE access deletes nothing; it only makes Windows check the rights and the
    // other openers' sharing modes. Sharing everything keeps this brief open from getting in their
    // way.
    HANDLE handle = CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}
#endif

// An access-denied rename first comes out of kindOfCommit as WriteFailed and becomes HeldOpen only
// if the probe finds a sharing conflict. The probe runs after the failure, so if the other program
// has closed the file meanwhile, the kind stays WriteFailed.
WriteError fromCommit(const FileCommitError& error)
{
    WriteErrorKind kind = kindOfCommit(error);
#ifdef _WIN32
    if (error.action == CommitAction::Replace && error.system == std::error_code(ERROR_ACCESS_DENIED, std::system_category()) &&
        deletionRefusedBySharing(error.file))
        kind = WriteErrorKind::HeldOpen;
#endif
    return WriteError{kind, error.file, error.system, 0};
}

#ifdef _WIN32
// Call it right after the failing call, before a CloseHandle that may change the thread's last
// error.
std::error_code lastError() { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); }

// A named mutex of the file's identity: an open handle of the file itself would keep the rename
// of the new file over it from happening.
class MutexLock final : public FileLock {
public:
    // The mutex must already be owned by the calling thread; lock constructs this only after its
    // wait has succeeded.
    explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
    ~MutexLock() override
    {
        // Closing the handle alone doesn't give up ownership, so the release comes first. Windows
        // lets only the owning thread release a mutex, so the lock must be destroyed on the thread
        // that took it.
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }

private:
    HANDLE mutex_;
};
#else
std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

// Owns the descriptor that carries the lock. flock is advisory: it holds back only programs that
// ask for it too. Unlike an open handle on Windows, the descriptor doesn't hinder the rename over
// the file.
class FlockLock final : public FileLock {
public:
    explicit FlockLock(int file) : file_(file) {}
    ~FlockLock() override
    {
        ::flock(file_, LOCK_UN);
        ::close(file_);
    }

private:
    int file_;
};
#endif

// Keeps no state of its own: facts are read from the disk at each call, and a lock lives in the
// FileLock handed to the caller.
class SystemCalls final : public history::FileSystemCalls {
public:
    Expected<FileFacts, WriteError> facts(const fs::path& name) override
    {
        std::error_code ec;
        const auto status = fs::status(name, ec);
        // Something that exists but isn't a regular file, such as a folder, sets no error and is
        // reported as Missing, like a name that isn't there.
        if (ec || status.type() != fs::file_type::regular)
            return unexpected(WriteError{ec && ec != std::errc::no_such_file_or_directory ? WriteErrorKind::ReadFailed
                                                                                          : WriteErrorKind::Missing,
                                         name, ec, 0});
        // Links are resolved so that the facts carry the real file's path; a rename over the
        // link's own name would put a plain file in the link's place. Errors still carry the name
        // the caller gave.
        fs::path target = fs::canonical(name, ec);
        if (ec)
            return unexpected(WriteError{WriteErrorKind::ReadFailed, name, ec, 0});
#ifdef _WIN32
        // An access of 0 asks for the file's attributes only, not for its contents.
        HANDLE handle = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const std::error_code why = lastError();
            return unexpected(WriteError{heldByAnother(why) ? WriteErrorKind::HeldOpen : WriteErrorKind::ReadFailed, name, why, 0});
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const BOOL got = GetFileInformationByHandle(handle, &info);
        const std::error_code why = got ? std::error_code() : lastError();
        CloseHandle(handle);
        if (!got)
            return unexpected(WriteError{WriteErrorKind::ReadFailed, name, why, 0});
        // The index and the size arrive as 32-bit halves and are widened before the shift: high 1
        // and low 5 give 4294967301. The last field, the change time in the POSIX branch, is 0
        // here.
        return FileFacts{std::move(target),
                         {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow},
                         info.nNumberOfLinks, (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, 0};
#else
        struct ::stat facts{};
        if (::stat(target.c_str(), &facts) != 0)
            return unexpected(WriteError{WriteErrorKind::ReadFailed, name, lastError(), 0});
        // The change time is one count of nanoseconds: 2 s and 5 ns give 2'000'000'005. The
        // seconds are widened to 64 bits before the multiplication, which would overflow a 32-bit
        // type.
        return FileFacts{std::move(target),
                         {static_cast<std::uint64_t>(facts.st_dev), static_cast<std::uint64_t>(facts.st_ino)},
                         static_cast<std::uint64_t>(facts.st_nlink), static_cast<std::uint64_t>(facts.st_size),
                         std::int64_t{facts.st_ctim.tv_sec} * 1'000'000'000 + facts.st_ctim.tv_nsec};
#endif
    }

    Expected<std::unique_ptr<FileLock>, WriteError> lock(const fs::path& target) override
    {
        // The deadline is fixed before anything else, so time spent reading the facts counts
        // against the wait.
        const auto until = std::chrono::steady_clock::now() + LockWait;
#ifdef _WIN32
        auto identity = facts(target);
        if (!identity)
            return unexpected(identity.error());
        const std::wstring name = L"Local\\kolvex-tools-write-" + std::to_wstring(identity->identity.device) + L"-" +
                                  std::to_wstring(identity->identity.file);
        // FALSE means it isn't owned on creation. If the name exists, the call opens that mutex,
        // so in both cases ownership comes from the wait below.
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        if (!mutex)
            return unexpected(WriteError{WriteErrorKind::WriteFailed, target, lastError(), 0});
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // A deadline already past is raised to 0, which tries once. Cast to DWORD, -5 would become
        // 4294967291 ms, a wait of about 49 days.
        const DWORD got = WaitForSingleObject(mutex, static_cast<DWORD>(std::max<std::int64_t>(wait.count(), 0)));
        if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) // abandoned: its writer was killed
            return std::unique_ptr<FileLock>(std::make_unique<MutexLock>(mutex));
        CloseHandle(mutex);
        return unexpected(WriteError{WriteErrorKind::Locked, target, {}, 0});
#else
        // flock needs no write access. O_CLOEXEC keeps a started program from inheriting the
        // descriptor and holding the lock after this one closes it.
        const int file = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return unexpected(WriteError{WriteErrorKind::ReadFailed, target, lastError(), 0});
        for (;;) {
            if (::flock(file, LOCK_EX | LOCK_NB) == 0)
                return std::unique_ptr<FileLock>(std::make_unique<FlockLock>(file));
            // Only a lock held elsewhere or an interrupting signal is worth another try; other
            // errors, such as a file system without locks, would not go away by waiting.
            if (errno != EWOULDBLOCK && errno != EINTR) {
                const std::error_code why = lastError();
                ::close(file);
                return unexpected(WriteError{WriteErrorKind::WriteFailed, target, why, 0});
            }
            // Tested after the attempt, so the lock is tried at least once.
            if (std::chrono::steady_clock::now() >= until) {
                ::close(file);
                return unexpected(WriteError{WriteErrorKind::Locked, target, {}, 0});
            }
            std::this_thread::sleep_for(LockRetry);
        }
#endif
    }

    Expected<std::optional<WriteError>, WriteError> replace(const fs::path& target, std::span<const std::byte> bytes) override
    {
        auto done = replaceFile(target, bytes);
        if (!done)
            return unexpected(fromCommit(done.error()));
        if (done->warning)
            return std::optional<WriteError>(fromCommit(*done->warning));
        return std::optional<WriteError>();
    }

    bool sameName(const fs::path& a, const fs::path& b) override
    {
        std::error_code ec;
        // Made absolute first, because weakly_canonical can leave a relative path relative when
        // its first part doesn't exist. It accepts names not created yet: "/a/b/../c.db" and
        // "/a/c.db" compare equal if /a/b is a plain folder. Two hard links to one file remain
        // different names.
        const fs::path left = fs::weakly_canonical(fs::absolute(a, ec), ec);
        const fs::path right = fs::weakly_canonical(fs::absolute(b, ec), ec);
#ifdef _WIN32
        // Ordinal comparison ignoring case, as Windows file names are usually matched, with no
        // dependence on the user's language.
        return CompareStringOrdinal(left.c_str(), -1, right.c_str(), -1, TRUE) == CSTR_EQUAL;
#else
        return left == right;
#endif
    }
};

} // namespace

history::FileSystemCalls& systemCalls()
{
    // Built on the first call, once even if several threads arrive together. The caller gets a
    // reference and must not delete it.
    static SystemCalls calls;
    return calls;
}

} // namespace kv::filecommit
