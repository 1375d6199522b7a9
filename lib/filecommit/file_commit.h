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
#include <string>
#include <string_view>
#include <system_error>

namespace kv::filecommit {

// What failed, in words, naming the file or folder; and the same in parts, for a window to word.
struct FileCommitError {
    std::string reason;          // UTF-8: "<action> <file>: <the system's text>"
    std::string action;          // "cannot create", "cannot write", "cannot replace", ...
    std::filesystem::path file;  // the file the action was on (the temporary one or the target)
    std::error_code system;      // the system's reason (errno or a Windows error code)
};

// The temporary file is named "<name>.<8 hex digits>.kvtmp" beside the file, so that a leftover
// one (of a writer that was killed) is recognisably ours.
inline constexpr std::string_view TemporarySuffix = ".kvtmp";

// A leftover temporary of path is removed at the next successful replace once it is this old: a
// writer's temporary is younger (it is written and renamed within a write's time), and on Windows
// one still open cannot be removed at all.
inline constexpr std::chrono::minutes LeftoverAge{10};

// Whether name is the name of one of our temporaries of a file named target: target, a dot, eight
// lower-case hex digits and TemporarySuffix, exactly.
bool isTemporaryName(std::u16string_view name, std::u16string_view target);

// Writes bytes to a temporary beside path and renames it over path. After a replace, the
// leftover temporaries of path that are older than LeftoverAge are removed (nothing else: not
// another file's, not a younger one).
Expected<void, FileCommitError> replaceFile(const std::filesystem::path& path, std::span<const std::byte> bytes);

} // namespace kv::filecommit
