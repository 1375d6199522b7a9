// SPDX-License-Identifier: MIT
#pragma once
// JSON text for the files people share (patches): strings escaped as JSON writes them, bytes as
// lower-case hex.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kv::interchange {

// The UTF-8 text as a JSON string, quotes included: '"', '\\' and the control characters escaped
// (\n, \r, \t, \b, \f, else \u00XX); everything else, non-ASCII too, as it is.
void appendJsonString(std::string& out, std::string_view utf8Text);

// ,"a":"…","b":"…": the two files a patch or diff compares, as UTF-8 paths with the system's separators.
void appendJsonPaths(std::string& out, const std::filesystem::path& a, const std::filesystem::path& b);

// Two lower-case hex digits a byte.
std::string hexText(std::span<const std::byte> bytes);

} // namespace kv::interchange
