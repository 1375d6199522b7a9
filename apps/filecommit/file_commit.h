// SPDX-License-Identifier: MIT
#pragma once
// Replaces a file with new bytes all or nothing: the bytes go to a temporary file in the same
// folder, are flushed to disk, take the original's permissions and are renamed over it. A crash
// or a full disk leaves the old file or the new one, never a mix.
#include "io/expected.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace kv::filecommit {

// What failed, in words, naming the file or folder.
struct FileCommitError {
    std::string reason; // UTF-8
};

// The temporary file's name ends with this, so that a leftover one is recognisably ours.
inline constexpr std::string_view TemporarySuffix = ".kvtmp";

Expected<void, FileCommitError> replaceFile(const std::filesystem::path& path, std::span<const std::byte> bytes);

} // namespace kv::filecommit
