// SPDX-License-Identifier: MIT
#pragma once
// Replaces a file with new bytes all or nothing: the bytes go to a temporary file in the same
// folder, are flushed to disk, take the original's permissions and are renamed over it. A crash
// or a full disk leaves the old file or the new one, never a mix.
#include "io/expected.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kv::filecommit {

// The step of a replace that failed.
enum class CommitAction {
    ReadOriginal, // the file's owner and permissions could not be read
    Create,       // the new file beside it could not be made (a folder that refuses writing)
    Write,
    KeepOwner,    // the new file could not be given the original's owner, group or permissions
    Flush,
    Replace,      // the new file could not take the file's place
    FlushFolder,  // after the replace: the folder's entry could not be flushed
};

// What failed, on which file, and the system's reason. file is always one that exists or was
// named by the caller: the target, or its folder for a temporary that has no name.
struct FileCommitError {
    CommitAction action = CommitAction::Write;
    std::filesystem::path file;
    std::error_code system; // errno or a Windows error code
};

// "cannot write FILE: the system's text", in English.
std::string describe(const FileCommitError& error);

// A replace that happened; a failure of a step after it (the folder's flush) is its warning.
struct Committed {
    std::optional<FileCommitError> warning;
};

// The temporary file is named "<name>.<8 hex digits>.kvtmp" beside the file, so that a leftover
// one (of a writer that was killed) is recognisably ours.
inline constexpr std::string_view TemporarySuffix = ".kvtmp";

// A leftover temporary of path is removed at the next successful replace once it is this old: a
// writer's temporary is younger (it is written and renamed within a write's time), and on Windows
// one still open cannot be removed at all.
inline constexpr std::chrono::minutes LeftoverAge{10};

// Whether name is the name of one of our temporaries of a file named target: target, a dot, eight
// lower-case hex digits and TemporarySuffix, exactly; compared as the system's own names (bytes, or
// wide characters on Windows), so that any name can be looked at.
bool isTemporaryName(const std::filesystem::path& name, const std::filesystem::path& target);

// Writes bytes to a temporary beside path and renames it over path; the new file takes the owner,
// group and permissions of the one it replaces (on Windows its attributes and access rights). After a replace, the leftover temporaries of path that
// are older than LeftoverAge are removed (nothing else: not another file's, not a younger one).
Expected<Committed, FileCommitError> replaceFile(const std::filesystem::path& path, std::span<const std::byte> bytes);

} // namespace kv::filecommit
