// SPDX-License-Identifier: MIT
#pragma once
// The copy of a file kept beside it before the first write: NAME.bak, made once and never
// overwritten, so the file as it first was stays at hand.
#include "io/expected.h"

#include <filesystem>
#include <system_error>

namespace kv::history {

enum class BackupOutcome {
    Made,         // the backup was written now
    AlreadyThere, // a backup was there already and is left as it is
    NoFile,       // no file stands at path (removed, a directory in its place): nothing to keep
};

struct BackupError {
    std::filesystem::path path; // the backup's path
    std::error_code system;
};

// path with ".bak" added to its whole name: "tree.klz" gives "tree.klz.bak".
std::filesystem::path backupPath(const std::filesystem::path& path);

// Copies path to its backup unless something already stands at the backup's name. The copy goes
// to a temporary name first and takes the backup's name only when whole, so a full disk leaves
// no cut backup behind (the temporary copy is removed).
Expected<BackupOutcome, BackupError> ensureBackup(const std::filesystem::path& path);

} // namespace kv::history
