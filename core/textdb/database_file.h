// SPDX-License-Identifier: MIT
#pragma once
// The whole database in memory, read for an operation that only reads it or for one that rewrites it.
#include "io/expected.h"
#include "textdb/text_layout.h"
#include "textdb/textdb_error.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace kv::textdb {

// Reads the file at path whole, opened for reading only.
Expected<std::vector<std::byte>, TextDbError> readDatabase(const std::filesystem::path& path);

// Reads the file at path whole, opened for reading and writing (so a file that cannot be written
// is refused before anything is built); the buffer has room for extra more bytes without growing.
Expected<std::vector<std::byte>, TextDbError> readDatabaseForRewrite(const std::filesystem::path& path,
                                                                     std::size_t extra);

} // namespace kv::textdb
