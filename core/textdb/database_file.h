// SPDX-License-Identifier: MIT
#pragma once
// The whole database in memory for an operation that rewrites it: reading it, and the extent of
// its index.
#include "io/expected.h"
#include "textdb/textdb_error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace kv::textdb {

// Reads the file at path whole, opened for reading and writing (so a file that cannot be written
// is refused before anything is built); the buffer has room for extra more bytes without growing.
Expected<std::vector<std::byte>, TextDbError> readDatabaseForRewrite(const std::filesystem::path& path,
                                                                     std::size_t extra);

// entryCount and the offset right after the index it claims (8(entryCount + 1)), when that index
// fits in the database; a header cut short reads as zeros. Otherwise IndexOutsideFile at offset 0.
struct IndexExtent {
    std::uint64_t entryCount = 0;
    std::uint64_t end = 0;
};
Expected<IndexExtent, TextDbError> indexExtent(std::span<const std::byte> database);

} // namespace kv::textdb
