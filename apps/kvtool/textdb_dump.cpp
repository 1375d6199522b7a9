// SPDX-License-Identifier: MIT
#include "textdb_dump.h"

#include "diff_writer.h"
#include "io/binary_file.h"
#include "out_buffer.h"
#include "text/cp1251.h"
#include "textdb/database_file.h"
#include "textdb/mission_scan.h"
#include "textdb/text_db.h"
#include "textdb/text_diff.h"
#include "textdb/translation_export.h"
#include "textdb/translation_keys.h"
#include "values.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace kvtool {

using namespace kv::textdb;

namespace {

// Databases are a few megabytes; one of this size is no database this tool can help with.
constexpr std::uint64_t SizeLimit = 512ull << 20;

// One index record in decoded form, with the text it points to. readEntries fills it and keeps an
// entry whose text is damaged, so that tellDamage can name it and dumpTextDb can still print it.
struct Entry {
    // Counted from 1 in index order, the numbering that TextDb::entryOffset takes and the messages
    // show.
    std::uint32_t number = 0;
    std::int32_t id = 0;
    std::int32_t textOffset = 0;
    // Set when scanMissions lists this entry's number; dumpTextDb then prints an image name made
    // from the id.
    bool mission = false;
    std::optional<std::string> text; // UTF-8; none when the offset lies outside the file
    // Stays true when there is no text at all, so text has to be tested before this flag means
    // anything.
    bool terminated = true;
};

// Reads the whole file into memory, then decodes the index and the text behind each entry. Nothing
// is returned when the file or its index cannot be used, and the console has then been told why. A
// bad text offset or an unended text is no failure here; it is only marked in the entry. The bytes
// reach keep on success alone.
std::optional<std::vector<Entry>> readEntries(Console& console, const std::filesystem::path& path,
                                              std::uint64_t& size, std::vector<std::byte>* keep = nullptr)
{
    auto file = kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read);
    if (!file) {
        console.fail(Exit::Unusable, path, "", "cannot open the database" +
                                                   (file.error().system ? " (" + file.error().system.message() + ")" : std::string()));
        return std::nullopt;
    }
    // The length is checked before the buffer is allocated, so a huge file costs no memory. An
    // unreadable length and an excessive one share the exit but get different messages.
    auto length = file->size();
    if (!length || *length > SizeLimit) {
        console.fail(Exit::Unusable, path, "", length ? "the file is larger than any text database (" +
                                                            std::to_string(*length) + " bytes)"
                                                      : std::string("cannot read the database"));
        return std::nullopt;
    }
    size = *length;
    std::vector<std::byte> bytes(static_cast<std::size_t>(size));
    if (auto read = file->readAt(0, bytes); !read) {
        console.fail(Exit::Unusable, path, "", "cannot read the database");
        return std::nullopt;
    }
    auto extent = indexExtent(bytes);
    if (!extent) {
        // Only for the message: the count is the first four bytes, little-endian, and a file
        // shorter than that is reported with a count of 0.
        const std::int32_t claimed = bytes.size() >= 4 ? kv::loadLE<std::int32_t>(bytes.data()) : 0;
        console.fail(Exit::Unusable, path, "offset 0",
                     "entryCount " + std::to_string(claimed) + " claims an index that does not fit in the file (" +
                         std::to_string(size) + " bytes)");
        return std::nullopt;
    }
    const MissionScan scan = scanMissions(bytes);
    // A set, because the loop below asks for every entry number whether it is a mission.
    const std::set<std::uint32_t> missions(scan.entries.begin(), scan.entries.end());

    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(extent->entryCount));
    // Runs from 1 through entryCount inclusive, to match the one-based entry numbers.
    for (std::uint64_t d = 1; d <= extent->entryCount; ++d) {
        const auto at = static_cast<std::size_t>(TextDb::entryOffset(d));
        const auto raw = TextDbEntry::decode(std::span<const std::byte, TextDb::EntrySize>(bytes.data() + at, TextDb::EntrySize));
        Entry entry{static_cast<std::uint32_t>(d), raw.id, raw.textOffset, missions.contains(static_cast<std::uint32_t>(d)), {}, true};
        // The offset must name a byte of the file. With 1000 bytes, 999 is the last one accepted,
        // while -1 and 1000 leave the text empty. This also makes begin a real byte, which taking
        // its address below depends on, even for a text of length zero.
        if (raw.textOffset >= 0 && static_cast<std::uint64_t>(raw.textOffset) < size) {
            const auto begin = bytes.begin() + raw.textOffset;
            // The text runs to its zero byte. Without one it runs to the end of the file; that
            // much is still decoded, and terminated becomes false.
            const auto end = std::find(begin, bytes.end(), std::byte{0});
            entry.terminated = end != bytes.end();
            entry.text = utf8(kv::decodeCp1251(std::span<const std::byte>(&*begin, static_cast<std::size_t>(end - begin))));
        }
        entries.push_back(std::move(entry));
    }
    // Comes last because the loop reads from bytes until its end. The entries hold their own
    // strings, so they do not depend on the buffer.
    if (keep)
        *keep = std::move(bytes);
    return entries;
}

// Tells the entries whose text is not all there; false when there is one.
bool tellDamage(Console& console, const std::filesystem::path& path, const std::vector<Entry>& entries)
{
    // One damaged entry does not end the loop, so a single run names them all.
    bool whole = true;
    for (const Entry& entry : entries) {
        // Points at the offset field inside the index record, not at the text, since that field is
        // the place to look at in the file.
        const std::string where = "offset " + std::to_string(TextDb::entryOffset(entry.number) + TextDb::TextOffsetField);
        if (!entry.text) {
            console.fail(Exit::Unusable, path, where,
                         "entry " + std::to_string(entry.number) + " (id " + std::to_string(entry.id) +
                             "): its text offset " + std::to_string(entry.textOffset) + " lies outside the file");
            whole = false;
        } else if (!entry.terminated) {
            console.fail(Exit::Unusable, path, where,
                         "entry " + std::to_string(entry.number) + " (id " + std::to_string(entry.id) +
                             "): no zero byte ends its text before the end of the file");
            whole = false;
        }
    }
    return whole;
}

// The plain output uses this too: a line break inside a text comes out escaped, so each entry or
// difference stays on one line.
std::string quoted(const std::string& text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

} // namespace

// Prints what can be read even from a damaged database: the damage is told through the console,
// which sets the exit status, and the dump still follows.
void dumpTextDb(Console& console, const std::filesystem::path& path, bool asJson, bool offsets)
{
    std::uint64_t size = 0;
    const auto entries = readEntries(console, path, size);
    if (!entries)
        return;
    tellDamage(console, path, *entries);
    OutBuffer out(console.out);
    // Refers to the buffer's own string, so everything appended here is what maybeFlush gets to
    // write.
    std::string& text = out.text;
    if (asJson)
        text += "{\"kvtool\":\"textdb dump\",\"version\":1,\"size\":" + std::to_string(size) +
                ",\"entryCount\":" + std::to_string(entries->size()) + ",\"entries\":[";
    else
        text += "size " + std::to_string(size) + "\nentryCount " + std::to_string(entries->size()) + '\n';
    for (const Entry& entry : *entries) {
        // A text outside the file prints as a bare null; a stored text that spells null keeps its
        // quotes, so the two can be told apart.
        const std::string body = entry.text ? quoted(*entry.text) : std::string("null");
        if (asJson) {
            // The comma goes before every entry but the first, which works because the entries
            // come in order starting at number 1.
            text += entry.number == 1 ? "\n{" : ",\n{";
            text += "\"entry\":" + std::to_string(entry.number) + ",\"id\":" + std::to_string(entry.id);
            if (offsets)
                text += ",\"offset\":" + std::to_string(entry.textOffset);
            if (entry.mission)
                text += ",\"image\":" + quoted(utf8(missionImageName(entry.id)));
            text += ",\"text\":" + body + '}';
        } else {
            text += "entry " + std::to_string(entry.number) + " id " + std::to_string(entry.id);
            if (offsets)
                text += " @" + std::to_string(entry.textOffset);
            if (entry.mission)
                text += " image " + utf8(missionImageName(entry.id));
            text += ' ' + body + '\n';
        }
        out.maybeFlush();
    }
    if (asJson)
        text += "\n]}\n";
}

// Compares two databases in stages: both are read, both are checked for damage, then their texts
// are exported and matched. Each stage must succeed for both files before the next begins.
void diffTextDb(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, bool asJson)
{
    std::uint64_t sizeA = 0;
    std::uint64_t sizeB = 0;
    std::vector<std::byte> bytesA;
    std::vector<std::byte> bytesB;
    // Both files are read before either result is tested, so problems in both are told in one run.
    const auto left = readEntries(console, a, sizeA, &bytesA);
    const auto right = readEntries(console, b, sizeB, &bytesB);
    if (!left || !right)
        return;
    // A damaged database gives no partial comparison.
    const bool wholeA = tellDamage(console, a, *left);
    // Kept in its own variable: joining the two calls with && would skip the messages for the
    // second file whenever the first is damaged.
    const bool wholeB = tellDamage(console, b, *right);
    if (!wholeA || !wholeB)
        return;
    auto textsA = exportTexts(bytesA);
    auto textsB = exportTexts(bytesB);
    if (!textsA || !textsB) {
        // Names the file whose export failed; when both failed, the first one.
        console.fail(Exit::Unusable, textsA ? b : a, "", "cannot read the database's texts");
        return;
    }
    std::size_t count = 0;
    {
        DiffWriter out(console.out, asJson, "textdb diff", a, b);
        for (const TextDiff& diff : diffTexts(*textsA, *textsB)) {
            // Splits the key into id and occurrence. A key that does not parse falls back to the
            // id of the difference, as its first occurrence.
            const EntryKey key = parseEntryKey(diff.key).value_or(EntryKey{diff.id, 1});
            // The occurrence is written only from the second on: key 5000#2 gives
            // "id":5000,"occurrence":2 in JSON and "id 5000 (2)" in plain text, while 5000 gives
            // the id alone.
            const std::string jsonId = "\"id\":" + std::to_string(key.id) +
                                       (key.occurrence > 1 ? ",\"occurrence\":" + std::to_string(key.occurrence) : "");
            const std::string textId =
                "id " + std::to_string(key.id) + (key.occurrence > 1 ? " (" + std::to_string(key.occurrence) + ")" : "");
            switch (diff.kind) {
            case TextDiffKind::Removed:
                out.add(jsonId + ",\"removed\":" + quoted(diff.from), textId + " removed: " + quoted(diff.from));
                break;
            case TextDiffKind::Added:
                out.add(jsonId + ",\"added\":" + quoted(diff.to), textId + " added: " + quoted(diff.to));
                break;
            case TextDiffKind::Changed:
                out.add(jsonId + ",\"changed\":{\"a\":" + quoted(diff.from) + ",\"b\":" + quoted(diff.to) + "}",
                        textId + " changed: " + quoted(diff.from) + " -> " + quoted(diff.to));
                break;
            }
        }
        // Taken while the writer still exists; it ends with this block, before the status is set.
        count = out.count();
    }
    if (count > 0)
        console.status = Exit::Refused;
}

} // namespace kvtool
