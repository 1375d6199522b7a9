// SPDX-License-Identifier: MIT
#include "console.h"

namespace kvtool {

// Writes messages to the error stream and converts paths from and to UTF-8, whatever the
// platform's narrow encoding is. fail also raises the exit status but never lowers it: a Refused
// (1) after an Unusable (2) leaves 2.
void Console::message(const std::filesystem::path& file, std::string_view where, std::string_view text)
{
    err << "kvtool: " << utf8Path(file) << ": ";
    if (!where.empty())
        err << where << ": ";
    err << text << '\n';
}

void Console::fail(Exit exit, const std::filesystem::path& file, std::string_view where, std::string_view text)
{
    message(file, where, text);
    if (static_cast<int>(exit) > static_cast<int>(status))
        status = exit;
}

std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Path(const std::filesystem::path& path)
{
    // make_preferred changes the path it is called on, so it works on a copy.
    const std::u8string text = std::filesystem::path(path).make_preferred().u8string();
    return {text.begin(), text.end()};
}

} // namespace kvtool
