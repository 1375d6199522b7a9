// SPDX-License-Identifier: MIT
#pragma once
// kvtool's end of the one write step: a command's writes, their exit status (1 refused, 2 an
// input that cannot be read or an output onto an input) and their messages, naming real files.
#include "console.h"
#include "history/file_write.h"
#include "textdb/insert_text.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kvtool {

// The file a command will change, read whole with its identity; a message and status 2 when it
// cannot be read.
std::optional<kv::history::ReadFile> readForChange(Console& console, const std::filesystem::path& path);

// Replaces the file read with after, once it is found unchanged under the write's lock, after
// NAME.bak is kept (unless backup is false). False, with the message and status given, when
// nothing was written.
bool replaceRead(Console& console, const kv::history::ReadFile& read, std::span<const std::byte> after, bool backup);
// The same for a file whose bytes read are no longer held (changed into after).
bool replaceShown(Console& console, const kv::history::ShownFile& shown, std::span<const std::byte> after, bool backup);

// Writes an output file atomically, refusing one that is an input (status 2).
bool writeOutput(Console& console, const std::filesystem::path& out, std::span<const std::byte> bytes,
                 std::span<const std::filesystem::path> inputs);

// The footer of the commands that change a file by replacing it.
inline constexpr const char* ReplacedWhole =
    "The file is replaced whole, so a killed write leaves it wholly old or wholly new; before its first\n"
    "change NAME.bak is made when there is none.\n";

// The commit step of a core rewrite over the file read: the write step's replace. A refusal is
// told on console with its status, and the rewrite then ends with CommitFailed.
kv::textdb::CommitStep commitOver(Console& console, const kv::history::ReadFile& read, bool backup);

// The one footer line of the exit statuses of a command that writes.
inline constexpr const char* WriteExitStatuses =
    "Exit status: 0 written (or nothing to write), 1 refused with nothing written (read-only file or\n"
    "folder, changed or replaced meanwhile, locked by another writer, a backup that cannot be made,\n"
    "a conflict), 2 a usage error, an input that cannot be read or parsed, or an output that is an input.";

} // namespace kvtool
