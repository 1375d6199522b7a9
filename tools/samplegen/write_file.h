// SPDX-License-Identifier: MIT
#pragma once
// Writes a generated file whole: into a temporary name beside it, then renamed into place, so a
// failed run never leaves a partly written sample under the real name.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace kvsamples {

// Empty on success, otherwise what failed and where.
std::string writeWholeFile(const std::filesystem::path& path, std::span<const std::byte> bytes);

} // namespace kvsamples
