// SPDX-License-Identifier: MIT
#pragma once
// kvtool klz apply and klz revert: patches read from JSON, planned against the tree by the core
// (every field checked before anything is written), the plan told, then written in place.
#include "console.h"
#include "klz/tree_patch.h"

#include <filesystem>
#include <vector>

namespace kvtool {

void applyKlzPatches(Console& console, const std::filesystem::path& tree, const std::vector<std::filesystem::path>& patches,
                     ApplyOptions options);

// Writes back the original's values of the part named.
void revertKlz(Console& console, const std::filesystem::path& tree, const std::filesystem::path& original,
               const kv::klz::TreePart& part, bool dryRun);

// The largest patch accepted for a tree of treeSize bytes.
std::uint64_t patchSizeLimit(std::uint64_t treeSize);

} // namespace kvtool
