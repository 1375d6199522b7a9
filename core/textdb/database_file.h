#pragma once
// The whole database read into memory for an operation that rewrites it.
#include "textdb/textdb_error.h"
#include "io/expected.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace kv::textdb {

// Reads the file at path whole, opened for reading and writing (so a file that cannot be written
// is refused before anything is built); the buffer has room for extra more bytes without growing.
Expected<std::vector<std::byte>, TextDbError> readDatabaseForRewrite(const std::filesystem::path& path,
                                                                     std::size_t extra);

} // namespace kv::textdb
