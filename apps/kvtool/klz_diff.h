// SPDX-License-Identifier: MIT
#pragma once
// kvtool klz diff: two trees compared by structure. The header values and counts; objects by
// index (a renamed object is a change of its name); then each object's records by kind and
// record number, and every field of the records both hold. A file cut short (records its counts
// claim past its end) is refused before anything is printed.
//
// The sections are first compared block by block and only the records whose bytes differ are
// kept, up to keptLimit bytes of them; past that, both files are walked object by object in
// step. Either way gives the same output.
#include "console.h"

#include <cstddef>
#include <filesystem>

namespace kvtool {

inline constexpr std::size_t DiffKeptLimit = 8u << 20;

void diffKlz(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, bool json,
             std::size_t keptLimit = DiffKeptLimit);

} // namespace kvtool
