// SPDX-License-Identifier: MIT
#pragma once
// The one write step of every tool. A tool first records what it read: the file behind the name
// (symbolic links followed), that file's identity and, where its view depends on the whole file,
// a fingerprint of the bytes. A write then, under an exclusive lock on the file, finds the name
// still leading to that same file holding those same bytes, keeps the backup, commits (by
// replacing the file, or in place) and returns the history step built from the bytes it holds.
// Anything found otherwise writes nothing and says why.
//
// The system calls (identity, lock, replace keeping owner and mode) are given by the platform
// layer (lib/filecommit), so this sequence is written once, in standard C++.
#include "history/write_history.h"
#include "io/expected.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace kv::history {

// A file as the system knows it, whatever its names: the device and inode, or on Windows the
// volume serial number and file index.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What the system says of the file a name leads to.
struct FileFacts {
    std::filesystem::path target;  // the name with every symbolic link followed
    FileIdentity identity;
    std::uint64_t names = 1;       // its hard links
    std::uint64_t size = 0;
    // When it last changed (any write sets it; no program can set it back), in nanoseconds since
    // the epoch of the system clock; 0 where the system does not say.
    std::int64_t changedNs = 0;
};


struct WriteError {
    WriteErrorKind kind = WriteErrorKind::WriteFailed;
    std::filesystem::path path;  // the file (or folder) it is about: always one that exists or was named
    std::error_code system;      // the system's reason, when it gave one
    std::uint64_t names = 0;     // SeveralNames: how many
};

// Held while a write runs; released when destroyed.
class FileLock {
public:
    virtual ~FileLock() = default;
};

// The platform under the step.
class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;
    // Missing when no regular file stands at name.
    virtual Expected<FileFacts, WriteError> facts(const std::filesystem::path& name) = 0;
    // An exclusive lock on target, waiting a moment for another writer to finish; Locked after.
    virtual Expected<std::unique_ptr<FileLock>, WriteError> lock(const std::filesystem::path& target) = 0;
    // Replaces (or creates) target with bytes all or nothing: a temporary beside it, flushed, given
    // the owner, group and mode (or attributes and security) of the file it replaces, renamed over
    // it. A failure after the rename (the folder's flush, the leftover cleanup) is the warning.
    virtual Expected<std::optional<WriteError>, WriteError> replace(const std::filesystem::path& target,
                                                                  std::span<const std::byte> bytes) = 0;
    // Whether two names are one name on this system (case-insensitive on Windows).
    virtual bool sameName(const std::filesystem::path& a, const std::filesystem::path& b) = 0;
};

// What a tool read and shows.
struct ShownFile {
    std::filesystem::path name;    // as the user gave it
    std::filesystem::path target;  // the file behind it
    FileIdentity identity;
    // The whole file, when the view depends on all of it (a replaced file).
    std::optional<std::uint64_t> fingerprint;
    std::uint64_t length = 0;
    // The file's change time when it proves the bytes unchanged: the bytes were read well after
    // the last change, so a later write cannot share its time. 0: the check reads them again.
    std::int64_t changedNs = 0;
};

// How long after its last change a file's change time tells a later write apart (the system
// stamps changes with a clock of a few milliseconds' resolution).
inline constexpr std::int64_t ChangeTimeMarginNs = 50'000'000;

struct ReadFile {
    ShownFile shown;
    std::vector<std::byte> bytes;
};

// The file name leads to, without its bytes (a tool that writes in place and checks its places).
Expected<ShownFile, WriteError> identify(FileSystemCalls& calls, const std::filesystem::path& name);
// The whole file, with its identity and fingerprint.
Expected<ReadFile, WriteError> readForWrite(FileSystemCalls& calls, const std::filesystem::path& name);

// Run after the checks and before the first byte is written, given the target.
using BackupStep = std::function<Expected<void, WriteError>(const std::filesystem::path& target)>;
// NAME.bak once (kept when there); failing it stops the write.
Expected<void, WriteError> keepBackup(const std::filesystem::path& target);

struct Written {
    WriteStep step;                    // the history step of this write (a replace: when asked)
    ShownFile now;                     // the file as written: what the next write checks against
    std::optional<WriteError> warning; // written, but a step after the commit failed
};

// What a replace hands back besides the write: a window keeps a history and writes again.
enum class AfterReplace {
    Nothing,          // a command that ends here
    StepAndNextCheck, // the history step, and the new bytes' fingerprint for the next write's check
};

// Replaces the file shown with after. The step's bytes before are shown's.
Expected<Written, WriteError> replaceWhole(FileSystemCalls& calls, const ReadFile& shown, std::span<const std::byte> after,
                                           const BackupStep& backup, AfterReplace keep);

// Writes in place. Each change's before is what the tool showed at its offset; the file must
// still hold it. write puts the changes' after bytes into target (the tool's own writer).
using InPlaceWriter = std::function<Expected<void, WriteError>(const std::filesystem::path& target)>;
Expected<Written, WriteError> writeInPlace(FileSystemCalls& calls, const ShownFile& shown,
                                           std::vector<ChangedBytes> changes, const BackupStep& backup,
                                           const InPlaceWriter& write);

// An output file: refused (SameAsInput) when it is one of inputs by name, through a link or a hard
// link; otherwise written atomically, through a symbolic link into its target.
Expected<std::optional<WriteError>, WriteError> writeOutput(FileSystemCalls& calls, const std::filesystem::path& out,
                                                            std::span<const std::byte> bytes,
                                                            std::span<const std::filesystem::path> inputs);

// Whether the check of a window's shown file still holds (identity, and the fingerprint when it
// has one); the error is ChangedOutside or the reason the file cannot be looked at.
Expected<void, WriteError> stillShown(FileSystemCalls& calls, const ShownFile& shown);

} // namespace kv::history

namespace kv::history {

// What went wrong, in English, for a console ("…; nothing was written"); the file is named by
// the caller.
std::string describe(const WriteError& error);

} // namespace kv::history
