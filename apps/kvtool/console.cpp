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

std::string cut(std::string_view text)
{
    constexpr std::size_t Shown = 40;
    if (text.size() <= Shown + 3)
        return std::string(text);
    std::size_t end = Shown;
    // Not inside a UTF-8 sequence: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    return std::string(text.substr(0, end)) + "...";
}

std::string quotedCut(std::string_view text)
{
    return '"' + cut(text) + '"';
}

std::string counted(std::size_t n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + ' ' + std::string(n == 1 ? one : many);
}

std::string patchOutcome(std::string_view verb, std::string_view summary, std::string_view already)
{
    if (summary.empty())
        return already.empty() ? std::string("nothing to change") : "nothing to change: " + std::string(already);
    return std::string(verb) + ' ' + std::string(summary) + (already.empty() ? "" : "; " + std::string(already));
}

std::string patchRefused(std::size_t conflicts)
{
    return "refused: " + (conflicts == 0 ? std::string() : counted(conflicts, "conflict", "conflicts") + " (--force writes over them); ") +
           "nothing was written";
}

std::string conflictSentence(const ConflictText& c, std::string_view holder)
{
    const std::string holds = "the " + std::string(holder) + " holds " + c.current;
    if (c.otherPatch)
        return c.place + ": this patch sets " + c.to + ", " + *c.otherPatch +
               (c.otherWhere.empty() ? "" : " (" + c.otherWhere + ")") + " sets " + c.otherTo + "; " + holds;
    return c.place + ": " + holds + ", the patch changes it from " + c.from.value_or("?") + " to " + c.to;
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
