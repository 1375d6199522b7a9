// SPDX-License-Identifier: MIT
#pragma once
// kvtool textdb dump and diff: every entry of the index (its number, id, text offset, the image
// name of a mission and its whole stored text), and two databases compared by id: texts changed,
// added and removed. An id given to several entries is matched occurrence by occurrence.
#include "console.h"

#include <filesystem>

namespace kvtool {

// The text offsets are left out unless asked for, so that a longer text changes its own line alone.
void dumpTextDb(Console& console, const std::filesystem::path& path, bool json, bool offsets);
void diffTextDb(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, bool json);

} // namespace kvtool
