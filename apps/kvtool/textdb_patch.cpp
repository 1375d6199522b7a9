// SPDX-License-Identifier: MIT
#include "textdb_patch.h"

#include "write_step.h"

#include "history/backup.h"
#include "json_stream.h"
#include "text/cp1251.h"
#include "textdb/text_diff.h"
#include "textdb/text_patch.h"
#include "textdb/text_patch_text.h"
#include "values.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace kvtool {

using namespace kv::textdb;
using nlohmann::json;

namespace {

// A database read whole with its identity: a write goes over these bytes or not at all.
struct Database {
    // The file exactly as read; applyImport builds the new content from it.
    std::vector<std::byte> bytes;
    // Exported from bytes, so keys and texts describe that same read.
    std::vector<ExportedText> texts;
    // What replaceRead passes on, so that the replace can check it still meets the file that was
    // read.
    kv::history::ShownFile shown;
};

// Open and read failures are told with the system's reason where there is one. Every other kind is
// told as damage at an offset, with a pointer to the dump command.
std::string failure(const TextDbError& error)
{
    if (error.kind == TextDbErrorKind::OpenFailed || error.kind == TextDbErrorKind::ReadFailed)
        return "cannot be read" + (error.system ? " (" + error.system.message() + ")" : std::string());
    return "offset " + std::to_string(error.offset) + ": the database is damaged (entry texts outside the file, "
           "in the index, or without their zero byte); 'textdb dump' tells where";
}

// Reads the bytes and the file's identity in one step through readForChange, then exports the
// texts. When nothing is returned the console already has the message, so callers simply stop.
std::optional<Database> readDatabase(Console& console, const std::filesystem::path& path)
{
    auto read = readForChange(console, path);
    if (!read)
        return std::nullopt;
    Database database;
    database.bytes = std::move(read->bytes);
    database.shown = std::move(read->shown);
    // Works on database.bytes because read->bytes was moved from above.
    auto texts = exportTexts(database.bytes);
    if (!texts) {
        console.fail(Exit::Unusable, path, "", failure(texts.error()));
        return std::nullopt;
    }
    database.texts = std::move(*texts);
    return database;
}

} // namespace

// Checks only the form of a patch and collects every complaint instead of stopping at the first; a
// syntax error alone ends it early, as there is no tree to look at. Whether a key exists or a text
// can be stored is left to planTextPatch. Changes may be filled in beside refusals, so a caller
// has to look at the refusals first.
TextPatchRead readTextPatch(std::istream& in, std::size_t patch)
{
    TextPatchRead read;
    // The callback returns false for every value; the checks below work on the finished tree in
    // parsed.root.
    auto parsed = JsonStream::parse(in, [](const JsonPath&, json&, const std::vector<const json*>&) { return false; });
    if (parsed.syntaxError) {
        read.syntaxError = parsed.syntaxError;
        return read;
    }
    const auto refuse = [&](std::string where, std::string why) { read.refusals.emplace_back(std::move(where), std::move(why)); };
    // These come from the parser because a JSON object in the tree holds one value per name, so a
    // repeated name can no longer be seen there.
    for (const std::string& where : parsed.duplicateKeys)
        refuse(where, "the name is given twice");
    const json& root = parsed.root;
    if (!root.is_object()) {
        refuse("/", "a patch is a JSON object, not " + std::string(jsonKind(root)));
    } else {
        // An unknown name is refused, so a misspelled one is not silently passed over. The names
        // "a" and "b" are allowed but not read here.
        for (const auto& [key, value] : root.items())
            if (key != "kvtool" && key != "a" && key != "b" && key != "changes")
                refuse("/" + key, "unknown name " + quotedCut(key));
        // The marker may be left out, but a different one is refused. The contains test must come
        // first, since indexing a const object needs the name to exist.
        if (root.contains("kvtool") && root["kvtool"] != "textdb patch")
            refuse("/kvtool", "this is not a text database patch");
        if (!root.contains("changes") || !root["changes"].is_array())
            refuse("/changes", "\"changes\" must be an array of texts by key");
        else {
            const json& list = root["changes"];
            for (std::size_t i = 0; i < list.size(); ++i) {
                // A path into the JSON, counted from zero: the third change is /changes/2.
                const std::string where = "/changes/" + std::to_string(i);
                const json& entry = list[i];
                if (!entry.is_object()) {
                    refuse(where, "a change must be an object, not " + std::string(jsonKind(entry)));
                    continue;
                }
                for (const auto& [key, value] : entry.items())
                    if (key != "key" && key != "from" && key != "to")
                        refuse(where + "/" + key, "unknown name " + quotedCut(key));
                bool whole = true;
                // The test on the first letter singles out "from", which may be absent but must be
                // a string when given; "key" and "to" are required. So {"key":"5000","to":5} gets
                // one refusal, at its "to", and an empty object gets two.
                for (const char* member : {"key", "to", "from"})
                    if ((entry.contains(member) || member[0] != 'f') && (!entry.contains(member) || !entry[member].is_string())) {
                        refuse(where + "/" + member, std::string("\"") + member + "\" must be a string");
                        whole = false;
                    }
                // Only a change whose members passed goes on, so the string conversions below
                // cannot throw for a wrong type.
                if (!whole)
                    continue;
                // The patch number and the path travel with the change, so that a later refusal or
                // conflict can name the file and the place it came from.
                TextPatchChange change{entry["key"].get<std::string>(), std::nullopt, entry["to"].get<std::string>(), patch, where};
                if (entry.contains("from"))
                    change.from = entry["from"].get<std::string>();
                read.changes.push_back(std::move(change));
            }
        }
    }
    return read;
}

namespace {

// Sixteen times the database's size, but at least 64 MiB. A database of 1 MiB allows 64 MiB, one
// of 10 MiB allows 160 MiB; the two rules meet at 4 MiB.
std::uint64_t patchLimit(std::uint64_t databaseSize) { return std::max<std::uint64_t>(64ull << 20, databaseSize * 16); }

// Adds one patch's changes to the common list only when nothing in the patch was refused. On false
// the reason has been told and changes is as it was.
bool readPatch(Console& console, const std::filesystem::path& path, std::uint64_t databaseSize, std::size_t index,
               std::vector<TextPatchChange>& changes)
{
    std::error_code ec;
    // Links are followed, so a link to a regular file passes. A folder or a path that does not
    // exist ends here, before any stream is opened.
    if (std::filesystem::status(path, ec).type() != std::filesystem::file_type::regular) {
        console.fail(Exit::Unusable, path, "", "cannot read the patch: not a regular file");
        return false;
    }
    // Looked at before parsing, because the parsed tree is held in memory whole.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > patchLimit(databaseSize)) {
        console.fail(Exit::Unusable, path, "", "the patch is " + std::to_string(size) + " bytes; a patch of this database may hold at most " +
                                                   std::to_string(patchLimit(databaseSize)));
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    TextPatchRead read = readTextPatch(in, index);
    if (read.syntaxError) {
        console.fail(Exit::Unusable, path, "", "not valid JSON: " + *read.syntaxError);
        return false;
    }
    if (read.refusals.empty()) {
        changes.insert(changes.end(), read.changes.begin(), read.changes.end());
        return true;
    }
    // Every refusal is told first as a plain message; the single fail after them sets the exit
    // status.
    for (const auto& [where, why] : read.refusals)
        console.message(path, where, why);
    console.fail(Exit::Refused, path, "", "refused: nothing was written");
    return false;
}

// A text in a message: cut, and quoted as JSON quotes it (line breaks as \r\n).
std::string textOf(const std::string& text)
{
    std::string out;
    appendJsonString(out, cut(text));
    return out;
}

// The common end of apply and revert. It plans the changes against the exported texts, tells
// refusals and conflicts, and then either reports or writes. The file is not touched before
// replaceRead, and the list of changes is printed only once the write has succeeded or when it is
// a dry run.
void tellAndWrite(Console& console, const std::filesystem::path& path, const Database& database,
                  const std::vector<TextPatchChange>& changes, const std::vector<std::filesystem::path>& patches,
                  ApplyOptions options, const char* verb)
{
    const TextPatchPlan plan = planTextPatch(database.texts, changes, options.force);
    for (const TextPatchRefusal& refusal : plan.refusals) {
        std::string why;
        switch (refusal.why) {
        case TextPatchRefusal::Why::UnknownKey: why = "no entry has the key " + quotedCut(refusal.key); break;
        case TextPatchRefusal::Why::OutsideCp1251: why = refusal.key + ": Windows-1251 has no \"" + refusal.character + "\""; break;
        case TextPatchRefusal::Why::ZeroCharacter: why = refusal.key + ": a text cannot hold a zero character"; break;
        case TextPatchRefusal::Why::GivenTwice: why = refusal.key + ": the key is also given at " + refusal.otherWhere; break;
        }
        // The refusal's patch number is an index into patches, so that list must keep the order in
        // which the changes were numbered.
        console.message(patches[refusal.patch], refusal.where, why);
    }
    // Turns one conflict into a sentence. The other patch's path and text are given only when
    // otherPatch is set, since it serves as the index into patches.
    const auto conflictText = [&](const TextPatchConflict& c) {
        return conflictSentence({"key " + c.key, textOf(c.to), c.from ? std::optional(textOf(*c.from)) : std::nullopt,
                                 textOf(c.current),
                                 c.otherPatch ? std::optional(utf8Path(patches[*c.otherPatch])) : std::nullopt,
                                 c.otherWhere, c.otherPatch ? textOf(c.otherTo) : std::string()},
                                "database");
    };
    // Gets plan.refused() as well, so the refusals told above take part in the same decision. When
    // it answers false, nothing more is printed or written.
    if (!tellConflicts(console, path, patches, plan.conflicts, plan.overwritten, plan.refused(), conflictText))
        return;
    std::string lines;
    // The entries of plan.before and plan.changes belong together by index. The new text is in
    // Windows-1251 bytes by now, so it is decoded again for display.
    for (std::size_t i = 0; i < plan.changes.size(); ++i)
        lines += plan.changes[i].key + ": " + textOf(plan.before[i]) + " -> " +
                 textOf(utf8(kv::decodeCp1251(plan.changes[i].text))) + '\n';
    const std::string summary = counted(plan.changes.size(), "text", "texts");
    const std::string already =
        plan.alreadyApplied == 0 ? std::string() : counted(plan.alreadyApplied, "text", "texts") + " already applied";
    // With nothing left to change the file is not rewritten and no backup is made, even outside a
    // dry run.
    if (plan.changes.empty()) {
        console.out << patchOutcome(verb, "", already) << '\n';
        return;
    }
    if (options.dryRun) {
        console.out << lines << patchOutcome("would change", summary, already) << '\n';
        return;
    }
    // Builds the new database in memory. It can still fail here, because entries may share or
    // overlap stored text, which the plan by key does not show; the file is untouched at that
    // point.
    auto bytes = applyImport(database.bytes, plan.changes);
    if (!bytes) {
        const TextDbError& error = bytes.error();
        console.fail(Exit::Refused, path, "offset " + std::to_string(error.offset),
                     error.kind == TextDbErrorKind::OtherEntryInText
                         ? "the text of another entry lies partly in a text to change; nothing was written"
                         : "entries that share a text get different texts; nothing was written");
        return;
    }
    const kv::history::ReadFile read{database.shown, database.bytes};
    if (!replaceRead(console, read, *bytes, options.backup))
        return;
    console.out << lines << patchOutcome(verb, summary, already) << '\n';
}

} // namespace

// Prints a patch that turns A's texts into B's. Only changed texts fit into a patch, so when none
// can be made, the entries found in just one database are listed instead.
void diffTextDbPatch(Console& console, const std::filesystem::path& a, const std::filesystem::path& b)
{
    const auto left = readDatabase(console, a);
    const auto right = readDatabase(console, b);
    if (!left || !right)
        return;
    const std::vector<TextDiff> diffs = diffTexts(left->texts, right->texts);
    auto text = textDbPatchText(diffs, a, b);
    if (!text) {
        std::size_t entries = 0;
        for (const TextDiff& diff : diffs) {
            if (diff.kind == TextDiffKind::Changed)
                continue;
            // Names the first 20 only, but the count goes on in the same test: with 25 such
            // entries there are 20 messages, and the final one says 25.
            if (entries++ < 20)
                console.message(diff.kind == TextDiffKind::Added ? b : a, "",
                                "entry " + std::to_string(diff.kind == TextDiffKind::Added ? diff.toEntry : diff.fromEntry) +
                                    " (key " + diff.key + ") is only in " + (diff.kind == TextDiffKind::Added ? "B" : "A"));
        }
        console.fail(Exit::Unusable, b, "",
                     counted(entries, "entry is", "entries are") +
                         " added or removed; a patch holds changed texts only (insert a mission's text in norvane)");
        return;
    }
    console.out << *text;
    // Differences give the same status as in the plain diff, but only over Done, so a worse status
    // set earlier is kept.
    if (!diffs.empty() && console.status == Exit::Done)
        console.status = Exit::Refused;
}

void applyTextDb(Console& console, const std::filesystem::path& path, const std::vector<std::filesystem::path>& patches,
                 ApplyOptions options)
{
    // Read before the patches, because its size sets how large they may be.
    const auto database = readDatabase(console, path);
    if (!database)
        return;
    std::vector<TextPatchChange> changes;
    bool readable = true;
    // The call stands left of &&, so each patch is read and its problems told even after an
    // earlier one failed. The index i becomes the patch number of its changes.
    for (std::size_t i = 0; i < patches.size(); ++i)
        readable = readPatch(console, patches[i], database->bytes.size(), i, changes) && readable;
    if (readable)
        tellAndWrite(console, path, *database, changes, patches, options, "changed");
}

// Treats the original database as if it were a patch: its differing texts become changes, which
// take the same path as those of apply.
void revertTextDb(Console& console, const std::filesystem::path& path, const std::filesystem::path& originalPath,
                  const std::string& key, bool dryRun)
{
    const auto database = readDatabase(console, path);
    const auto original = readDatabase(console, originalPath);
    if (!database || !original)
        return;
    auto changes = textRevertChanges(database->texts, original->texts, key);
    // No change for a given key has two causes: the text already matches the original, or the key
    // does not exist. Only the second is an error; the first goes on with an empty list and is
    // reported as nothing to do.
    if (!key.empty() && changes.empty()) {
        const bool known = std::any_of(database->texts.begin(), database->texts.end(),
                                       [&](const ExportedText& text) { return text.key == key; });
        if (!known) {
            console.fail(Exit::Unusable, path, "", "no entry has the key " + quotedCut(key));
            return;
        }
    }
    // The original's path fills the one place in the patch list, so messages about a change name
    // that file.
    tellAndWrite(console, path, *database, changes, {originalPath}, ApplyOptions{dryRun, false}, "reverted");
}

} // namespace kvtool
