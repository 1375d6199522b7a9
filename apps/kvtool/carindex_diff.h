// SPDX-License-Identifier: MIT
#pragma once
// kvtool carindex diff: the core's comparison of two car indexes, field by field, printed as
// JSON, text or a patch ({"kvtool":"carindex patch","changes":[...]}, each changed field with
// its value in A, "from", and in B, "to").
#include "console.h"

#include <filesystem>

namespace kvtool {

enum class CarDiffFormat { Json, Text, Patch };

void diffCarIndex(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, CarDiffFormat format);

} // namespace kvtool
