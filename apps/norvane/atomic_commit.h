// SPDX-License-Identifier: MIT
#pragma once
// The commit step of the text insertion: replaces a database with its new bytes atomically.
#include "textdb/insert_text.h"

#include <cstddef>
#include <filesystem>
#include <span>

namespace norvane {

// Writes bytes to a temporary file in the same directory ("<name>.<8 hex>.kvtmp"), flushes it to
// disk and renames it over path, giving it the permissions of the file it replaces; then removes
// the leftover temporaries of path that a killed write left (see kv::filecommit::replaceFile). On
// any failure the temporary file is removed and path is left as it was; the reason names the step,
// the file and the cause in words.
kv::Expected<void, kv::textdb::CommitError> commitAtomically(const std::filesystem::path& path,
                                                             std::span<const std::byte> bytes);

} // namespace norvane
