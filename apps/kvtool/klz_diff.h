// SPDX-License-Identifier: MIT
#pragma once
// kvtool klz diff: the core's comparison of two trees, printed as JSON, text or a patch. A
// file cut short (records its counts claim past its end) is refused before anything is printed.
//
// A patch ({"kvtool":"klz patch","changes":[...]}) holds every changed field with its value in
// A ("from") and in B ("to"); trees that differ in more than field values (header, counts,
// object names, records that belong to another object) cannot be one and are refused (exit 2).
#include "console.h"
#include "klz/tree_diff.h"

#include <cstddef>
#include <filesystem>

namespace kvtool {

enum class DiffFormat { Json, Text, Patch };

void diffKlz(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, DiffFormat format,
             std::size_t keptLimit = kv::klz::DiffKeptLimit);

} // namespace kvtool
