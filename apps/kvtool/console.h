// SPDX-License-Identifier: MIT
#pragma once
// What every command shares: the output streams, the exit status and the forms of its messages.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kvtool {

// Exit status: 0 done (or nothing differs), 1 refused or different, 2 usage or unreadable input.
enum class Exit : int {
    Done = 0,
    Refused = 1,
    Unusable = 2,
};

// The footers of the commands that only read: the exit statuses they end with.
inline constexpr const char* ReadExitStatuses =
    "Exit status: 0 printed, 2 a usage error or a file that cannot be read or parsed.";
inline constexpr const char* CompareExitStatuses =
    "Exit status: 0 nothing differs, 1 something does, 2 a usage error or a file that cannot be read or parsed.";

// The streams a command writes to and the status it ends with.
struct Console {
    std::ostream& out; // results
    std::ostream& err; // messages
    Exit status = Exit::Done;

    // "kvtool: FILE: WHERE: MESSAGE" (WHERE left out when empty) on the error stream.
    void message(const std::filesystem::path& file, std::string_view where, std::string_view text);
    // The same, and the command ends with status.
    void fail(Exit status, const std::filesystem::path& file, std::string_view where, std::string_view text);
};

// Input quoted in a message, cut to some 40 bytes (at a character boundary) with "..." after it,
// so that a huge value gives a short line; quotedCut adds JSON quotes.
std::string cut(std::string_view text);
std::string quotedCut(std::string_view text);

// "1 field", "2 fields".
std::string counted(std::size_t n, std::string_view one, std::string_view many);

// An apply's or revert's last line: "VERB SUMMARY; ALREADY" (e.g. "changed 2 fields in 1 record;
// 1 field already applied"), or "nothing to change: ALREADY" when the summary is empty; already
// may be empty too. And the line of a refused one, counting its conflicts.
std::string patchOutcome(std::string_view verb, std::string_view summary, std::string_view already);
std::string patchRefused(std::size_t conflicts);

// A conflict in words, the values given as text: "PLACE: this patch sets TO, OTHER (WHERE) sets
// OTHERTO; the HOLDER holds CURRENT" between two patches, else "PLACE: the HOLDER holds CURRENT,
// the patch changes it from FROM to TO" (holder: "tree", "file", "database").
struct ConflictText {
    std::string place;
    std::string to;
    std::optional<std::string> from;
    std::string current;
    std::optional<std::string> otherPatch; // the other patch's name, when two patches conflict
    std::string otherWhere;
    std::string otherTo;
};
std::string conflictSentence(const ConflictText& c, std::string_view holder);

// Tells each conflict at its patch ("conflict: ..."). A refused plan is then told (status 1) and
// gives false; otherwise each conflict written over is listed ("overwrote ...") and true.
template <class Conflict, class Words>
bool tellConflicts(Console& console, const std::filesystem::path& path, const std::vector<std::filesystem::path>& patches,
                   const std::vector<Conflict>& conflicts, const std::vector<Conflict>& overwritten, bool refused,
                   const Words& words)
{
    for (const Conflict& c : conflicts)
        console.message(patches[c.patch], c.where, "conflict: " + words(c));
    if (refused) {
        console.fail(Exit::Refused, patches.size() == 1 ? patches.front() : path, "", patchRefused(conflicts.size()));
        return false;
    }
    for (const Conflict& c : overwritten)
        console.out << "overwrote " << words(c) << '\n';
    return true;
}

// How the apply and revert commands write: --dry-run lists, --force writes over conflicts,
// --no-backup leaves out NAME.bak.
struct ApplyOptions {
    bool dryRun = false;
    bool force = false;
    bool backup = true;
};

// A path given as UTF-8 text on the command line, and a path shown in a message.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Path(const std::filesystem::path& path);

} // namespace kvtool
