// SPDX-License-Identifier: MIT
#pragma once
// kvtool klz diff: two trees compared by structure. The header values and counts; objects by
// index (a renamed object is a change of its name); then each object's records by kind and
// record number, and every field of the records both hold. Both files are walked in step; a
// file cut short (records its counts claim past its end) is refused before anything is printed.
#include "console.h"

#include <filesystem>

namespace kvtool {

void diffKlz(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, bool json);

} // namespace kvtool
