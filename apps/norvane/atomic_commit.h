// SPDX-License-Identifier: MIT
#pragma once
// Every write of a database: the one write step (the file still the one shown, with the bytes
// shown, checked under the write's lock; the backup; an atomic replace keeping owner and mode),
// and its failures in the window's words.
#include "history/file_write.h"
#include "textdb/insert_text.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace norvane {

// The database read whole, with its identity: what the window shows and checks writes against.
kv::Expected<kv::history::ReadFile, kv::history::WriteError> readDatabase(const std::filesystem::path& path);

// Replaces the database shown with bytes: refused, writing nothing, when the file was changed or
// replaced since it was read, is locked by another writer, is read-only or has several names.
kv::Expected<kv::history::Written, kv::history::WriteError> commitChecked(const kv::history::ReadFile& shown,
                                                                          std::span<const std::byte> bytes,
                                                                          const kv::history::BackupStep& backup);

// The same for a caller that shows nothing: the database read just before is the one written.
kv::Expected<void, kv::textdb::CommitError> commitAtomically(const std::filesystem::path& path,
                                                             std::span<const std::byte> bytes);

// Why a write failed, in English, naming the file or folder.
std::u16string writeFailureText(const kv::history::WriteError& error);

} // namespace norvane
