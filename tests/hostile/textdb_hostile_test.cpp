// SPDX-License-Identifier: MIT
// A text database cut at every structural boundary (inside the header, inside each index entry,
// inside a text), against the mission scan (from the file and from memory), the insertion and the
// text change.
#include "textdb/change_text.h"
#include "textdb/insert_text.h"
#include "textdb/mission_scan.h"
#include "textdb_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using kv::textdb::Mission;
using kv::textdb::TextDbErrorKind;
using kvtest::Bytes;

// entryCount 5 at 0, the spare field at 4, the index at 8 … 47 and the texts "head" at 48,
// "alpha" at 53, "beta" at 59, "end" at 64 and "tail" at 68, each with its zero; 73 bytes.
const std::vector<kvtest::DbEntry> Entries = {
    {100, "head"}, {5000, "alpha"}, {5001, "beta"}, {6000, "end"}, {6001, "tail"}};

// One truncation of the database and what each operation is expected to make of it. The three
// optionals are separate because the operations depend on different bytes: at length 62 the scan
// succeeds and lists a shortened "bet", the insertion is refused because the end marker's text at
// 64 lies outside, and the change is refused because "beta" has lost its zero.
struct Cut {
    const char* name;
    std::size_t length;
    std::vector<Mission> missions;          // listed, before a failure if there is one
    std::optional<TextDbErrorKind> scanFailure; // none: the scan lists the missions
    std::optional<TextDbErrorKind> refusal; // none: the insertion goes through
    std::optional<TextDbErrorKind> changeRefusal; // of "beta" (entry 3, 59 ... 62, its zero at 63)
};

// The lengths are positions in the layout described above Entries, so a change to an entry or a
// text there means working out these rows again. The header and each index entry take 8 bytes, an
// entry being its id and then its textOffset: entry 3 starts at 24, its textOffset at 28, and
// length 30 falls in the middle of that. From 48 on the index is whole, and the expected kind
// changes from IndexOutsideFile to the ones about texts.
const std::vector<Cut>& cuts()
{
    using K = TextDbErrorKind;
    constexpr auto None = std::nullopt;
    // Static because the function returns a reference to it; both tests that walk the cuts share
    // this one table.
    static const std::vector<Cut> all = {
        {"empty file", 0, {}, K::IndexOutsideFile, K::IndexOutsideFile, K::IndexOutsideFile},
        {"inside entryCount", 3, {}, K::IndexOutsideFile, K::IndexOutsideFile, K::IndexOutsideFile},
        {"inside the spare field", 6, {}, K::IndexOutsideFile, K::IndexOutsideFile, K::IndexOutsideFile},
        {"header only", 8, {}, K::IndexOutsideFile, K::IndexOutsideFile, K::IndexOutsideFile},
        {"inside entry 1's id", 10, {}, K::IndexOutsideFile, K::IndexOutsideFile, K::IndexOutsideFile},
        {"entry 2's id without its textOffset", 20, {}, K::IndexOutsideFile, K::IndexOutsideFile, K::IndexOutsideFile},
        {"inside entry 3's textOffset", 30, {}, K::IndexOutsideFile, K::IndexOutsideFile, K::IndexOutsideFile},
        {"the end marker's id without its textOffset", 36, {}, K::IndexOutsideFile, K::IndexOutsideFile,
         K::IndexOutsideFile},
        {"inside the last entry", 44, {}, K::IndexOutsideFile, K::IndexOutsideFile, K::IndexOutsideFile},
        {"the index whole, no texts", 48, {}, K::TextOffsetOutsideFile, K::TextOffsetOutsideFile,
         K::TextOffsetOutsideFile},
        {"inside the first text", 50, {}, K::TextOffsetOutsideFile, K::TextOffsetOutsideFile, K::TextOffsetOutsideFile},
        {"inside a mission text", 56, {{5000, u"alp"}}, K::TextOffsetOutsideFile, K::TextOffsetOutsideFile,
         K::TextOffsetOutsideFile},
        {"a mission text without its terminator", 58, {{5000, u"alpha"}}, K::TextOffsetOutsideFile,
         K::TextOffsetOutsideFile, K::TextOffsetOutsideFile},
        {"inside the last mission text", 62, {{5000, u"alpha"}, {5001, u"bet"}}, None, K::TextOffsetOutsideFile,
         K::TextNotTerminated},
        {"right before the end marker's text", 64, {{5000, u"alpha"}, {5001, u"beta"}}, None, K::TextOffsetOutsideFile,
         None},
        {"inside the end marker's text", 66, {{5000, u"alpha"}, {5001, u"beta"}}, None, None, None},
        {"the end marker's text without its terminator", 67, {{5000, u"alpha"}, {5001, u"beta"}}, None, None, None},
        {"inside the last text", 70, {{5000, u"alpha"}, {5001, u"beta"}}, None, None, None},
        {"the whole database", 73, {{5000, u"alpha"}, {5001, u"beta"}}, None, None, None},
    };
    return all;
}

// Stands in for the step that would write the result to disk: it counts how often it is called and
// keeps the bytes it was given, so a test can tell a refusal before the commit (no call) from a
// change that went through (one call).
struct Commit {
    int calls = 0;
    Bytes bytes;
    kv::textdb::CommitStep step()
    {
        // The lambda captures this, so the Commit has to stay alive and in place for as long as
        // the step may be called. The path is ignored and success is returned each time.
        return [this](const std::filesystem::path&, std::span<const std::byte> b) -> kv::Expected<void, kv::textdb::CommitError> {
            ++calls;
            // The span only refers to the caller's buffer, so the bytes are copied here to be
            // looked at after the call has returned.
            bytes.assign(b.begin(), b.end());
            return {};
        };
    }
};

TEST(HostileTextDb, DatabaseCutAtEveryBoundary)
{
    const Bytes whole = kvtest::buildDb(Entries);
    // Every length in cuts() is counted against these 73 bytes; with another size the rows would
    // cut at other places than their names say.
    ASSERT_EQ(whole.size(), 73u);
    kvtest::TempDir dir;
    const auto path = dir.file("textdb_en.def");
    for (const Cut& cut : cuts()) {
        SCOPED_TRACE(std::string(cut.name) + " (" + std::to_string(cut.length) + " bytes)");
        // The length must not exceed whole.size(), since the iterator is moved without a check;
        // the longest row, 73, gives the end itself.
        const Bytes db(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut.length));
        kvtest::writeFile(path, db);

        // The overload that reads the file and the one that takes the bytes have to agree on each
        // cut, so both results go through the same checks.
        for (const auto& scan : {kv::textdb::scanMissions(path), kv::textdb::scanMissions(std::span<const std::byte>(db))}) {
            // Compared on failure too: the scan keeps what it listed before it stopped. At length
            // 56 that is mission 5000 with the text "alp", the three bytes from 53 to 55.
            EXPECT_EQ(scan.missions, cut.missions);
            EXPECT_EQ(scan.ok(), !cut.scanFailure);
            // Both sides are tested before either is dereferenced; a disagreement between them has
            // already been reported by the line above.
            if (!scan.ok() && cut.scanFailure) {
                EXPECT_EQ(scan.failure->kind, *cut.scanFailure);
            }
        }

        Commit commit;
        const auto inserted = kv::textdb::insertMissionText(path, u"new", commit.step());
        EXPECT_EQ(kvtest::readFile(path), db) << "the in-memory commit leaves the file";
        if (cut.refusal) {
            // ASSERT rather than EXPECT, because error() may only be asked for when there is no
            // value. It leaves the whole test, so the remaining cuts are not tried after such a
            // failure.
            ASSERT_FALSE(inserted);
            EXPECT_EQ(inserted.error().kind, *cut.refusal);
            EXPECT_EQ(inserted.error().path, path);
            // A refusal has to come before the commit step, otherwise a real step would already
            // have replaced the file.
            EXPECT_EQ(commit.calls, 0);
            continue;
        }
        ASSERT_TRUE(inserted);
        ASSERT_EQ(commit.calls, 1);
        // The function that works on bytes alone gets the text already encoded, and its result
        // must match what the path version handed to the commit step.
        const auto pure = kv::textdb::insertTextBytes(db, kvtest::bytesOf("new"));
        ASSERT_TRUE(pure);
        EXPECT_EQ(commit.bytes, *pure);
        // The growth is one index entry of 8 bytes, the 3 letters of "new" and its zero: the whole
        // database goes from 73 to 85 bytes, the cut at 66 to 78.
        ASSERT_EQ(commit.bytes.size(), db.size() + 8 + 3 + 1);
        // The new entry 5002 goes in before the end marker, its text after "beta"'s zero.
        const auto rescan = kv::textdb::scanMissions(std::span<const std::byte>(commit.bytes));
        EXPECT_TRUE(rescan.ok());
        EXPECT_EQ(rescan.missions, (std::vector<Mission>{{5000, u"alpha"}, {5001, u"beta"}, {5002, u"new"}}));
    }
}

TEST(HostileTextDb, TextChangeOnADatabaseCutAtEveryBoundary)
{
    const Bytes whole = kvtest::buildDb(Entries);
    kvtest::TempDir dir;
    const auto path = dir.file("textdb_en.def");
    // The entry is named by its position, counted from one, together with its id: "beta" is the
    // third of Entries and has the id 5001.
    const kv::textdb::EntryRef beta{3, 5001};
    for (const Cut& cut : cuts()) {
        SCOPED_TRACE(std::string(cut.name) + " (" + std::to_string(cut.length) + " bytes)");
        const Bytes db(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut.length));
        kvtest::writeFile(path, db);

        Commit commit;
        const auto changed = kv::textdb::changeMissionText(path, beta, u"new", commit.step());
        // Read after the change was made, yet "beta" is still expected: the commit step kept the
        // new bytes in memory, so the file has the old text.
        const auto shown = kv::textdb::readMissionText(path, beta);
        EXPECT_EQ(kvtest::readFile(path), db) << "the in-memory commit leaves the file";
        if (cut.changeRefusal) {
            ASSERT_FALSE(changed);
            EXPECT_EQ(changed.error().kind, *cut.changeRefusal);
            EXPECT_EQ(changed.error().path, path);
            EXPECT_EQ(commit.calls, 0);
            ASSERT_FALSE(shown);
            // Reading the text for display has to fail for the same reason as changing it.
            EXPECT_EQ(shown.error().kind, *cut.changeRefusal);
            continue;
        }
        ASSERT_TRUE(changed);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text, u"beta");
        ASSERT_EQ(commit.calls, 1);
        // "new" is one letter shorter than "beta" and both have a zero, so the result loses
        // exactly one byte.
        ASSERT_EQ(commit.bytes.size(), db.size() - 1);
        const auto rescan = kv::textdb::scanMissions(std::span<const std::byte>(commit.bytes));
        EXPECT_TRUE(rescan.ok());
        EXPECT_EQ(rescan.missions, (std::vector<Mission>{{5000, u"alpha"}, {5001, u"new"}}));
    }
}

TEST(HostileTextDb, DatabaseWithoutEndMarkerCutInsideItsIndex)
{
    // Two missions and no end marker, cut after entry 2's id: the index that entryCount claims
    // reaches past the end, so the scan lists nothing and the insertion is refused.
    Bytes db = kvtest::buildDb({{5000, "alpha"}, {5001, "beta"}});
    // entryCount is 2, so the index claims the bytes up to 8 + 2 * 8 = 24, four more than are
    // left.
    db.resize(20);
    kvtest::TempDir dir;
    const auto path = dir.file("textdb_en.def");
    kvtest::writeFile(path, db);
    const auto scan = kv::textdb::scanMissions(path);
    ASSERT_FALSE(scan.ok());
    EXPECT_EQ(scan.failure->kind, TextDbErrorKind::IndexOutsideFile);
    EXPECT_TRUE(scan.missions.empty());
    Commit commit;
    const auto inserted = kv::textdb::insertMissionText(path, u"new", commit.step());
    ASSERT_FALSE(inserted);
    EXPECT_EQ(inserted.error().kind, TextDbErrorKind::IndexOutsideFile);
    EXPECT_EQ(commit.calls, 0);
    EXPECT_EQ(kvtest::readFile(path), db);
}

} // namespace
