// SPDX-License-Identifier: MIT
#include "textdb/mission_scan.h"

#include "textdb_fixture.h"

#include <gtest/gtest.h>

#include <climits>

using kv::textdb::Mission;
using kv::textdb::MissionScan;
using kv::textdb::TextDb;
using kv::textdb::TextDbErrorKind;
using kvtest::buildDb;
using kvtest::Bytes;
using kvtest::DbEntry;

namespace {

// Scans the bytes from a file and from memory; the two must agree.
MissionScan scanBoth(const Bytes& db)
{
    kvtest::TempDir dir;
    const auto path = dir.file("textdb_en.def");
    kvtest::writeFile(path, db);
    MissionScan fromFile = kv::textdb::scanMissions(path);
    const MissionScan fromMemory = kv::textdb::scanMissions(std::span<const std::byte>(db));
    EXPECT_EQ(fromFile.missions, fromMemory.missions);
    EXPECT_EQ(fromFile.entries, fromMemory.entries);
    EXPECT_EQ(fromFile.entries.size(), fromFile.missions.size());
    EXPECT_EQ(fromFile.ok(), fromMemory.ok());
    if (!fromFile.ok() && !fromMemory.ok()) {
        EXPECT_EQ(fromFile.failure->kind, fromMemory.failure->kind);
        EXPECT_EQ(fromFile.failure->offset, fromMemory.failure->offset);
        EXPECT_EQ(fromFile.failure->path, path);
    }
    return fromFile;
}

std::vector<std::int32_t> ids(const MissionScan& scan)
{
    std::vector<std::int32_t> out;
    for (const auto& m : scan.missions)
        out.push_back(m.id);
    return out;
}

} // namespace

TEST(MissionScan, ListsMissionsBeforeTheFirstEndMarker)
{
    const auto scan = scanBoth(buildDb({{100, "abcd"}, {5000, "First"}, {5001, "Second"}, {6000, "end"}, {6001, "x"}}));
    ASSERT_TRUE(scan.ok());
    EXPECT_EQ(scan.missions, (std::vector<Mission>{{5000, u"First"}, {5001, u"Second"}}));
    EXPECT_EQ(scan.entries, (std::vector<std::uint32_t>{2, 3}));
}

TEST(MissionScan, AnyIdFromFiveThousandIsAMissionAndNothingAfterTheMarkerIsRead)
{
    // After the first 6000: a mission id with a negative offset (a failure if it were looked at),
    // another 6000 and a mission that would be listed.
    auto db = buildDb({{7000, "seven"}, {4999, "no"}, {5005, "yes"}, {6000, "end"}, {5002, "bad"}, {6000, "e2"},
                       {5003, "late"}});
    kv::storeLE<std::int32_t>(db.data() + 8 * 5 + 4, -1);
    const auto scan = scanBoth(db);
    ASSERT_TRUE(scan.ok());
    EXPECT_EQ(scan.missions, (std::vector<Mission>{{7000, u"seven"}, {5005, u"yes"}}));
    EXPECT_EQ(scan.entries, (std::vector<std::uint32_t>{1, 3}));
}

TEST(MissionScan, EntryCountBoundsTheNumberOfMissionsNotTheScan)
{
    // Room for entryCount + 1 ids: with entryCount 0 the second mission is one too many.
    const auto overflow = scanBoth(buildDb({{5000, "one"}, {5001, "two"}, {6000, "end"}}, 0));
    ASSERT_FALSE(overflow.ok());
    EXPECT_EQ(overflow.failure->kind, TextDbErrorKind::TooManyMissions);
    EXPECT_EQ(overflow.failure->offset, 16);
    EXPECT_EQ(overflow.missions, (std::vector<Mission>{{5000, u"one"}}));

    // entryCount 1 still has room for both; entries beyond entryCount are scanned.
    const auto room = scanBoth(buildDb({{5000, "one"}, {5001, "two"}, {5002, "three"}, {6000, "end"}}, 1));
    ASSERT_FALSE(room.ok());
    EXPECT_EQ(ids(room), (std::vector<std::int32_t>{5000, 5001}));

    const auto beyond = scanBoth(buildDb({{100, "a"}, {5000, "one"}, {5001, "two"}, {6000, "end"}}, 1));
    ASSERT_TRUE(beyond.ok());
    EXPECT_EQ(ids(beyond), (std::vector<std::int32_t>{5000, 5001}));
}

TEST(MissionScan, FailuresKeepTheMissionsFoundBefore)
{
    struct Case {
        const char* name;
        std::int32_t entryCount;
        std::size_t negativeOffsetEntry; // 0: none
        TextDbErrorKind kind;
        std::int64_t offset;
        std::vector<std::int32_t> kept;
    };
    const std::vector<Case> cases = {
        {"negative entryCount", -1, 0, TextDbErrorKind::NegativeEntryCount, 0, {}},
        {"most negative entryCount", INT_MIN, 0, TextDbErrorKind::NegativeEntryCount, 0, {}},
        {"negative textOffset of a mission", 4, 3, TextDbErrorKind::NegativeTextOffset, 8 * 3 + 4, {5000, 5001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = buildDb({{5000, "a"}, {5001, "b"}, {5002, "c"}, {6000, "end"}}, c.entryCount);
        if (c.negativeOffsetEntry != 0)
            kv::storeLE<std::int32_t>(db.data() + 8 * c.negativeOffsetEntry + 4, INT_MIN);
        const auto scan = scanBoth(db);
        ASSERT_FALSE(scan.ok());
        EXPECT_EQ(scan.failure->kind, c.kind);
        EXPECT_EQ(scan.failure->offset, c.offset);
        EXPECT_EQ(ids(scan), c.kept);
    }
}

TEST(MissionScan, NegativeTextOffsetOfANonMissionIsNeverRead)
{
    auto db = buildDb({{100, "a"}, {5000, "m"}, {6000, "end"}});
    kv::storeLE<std::int32_t>(db.data() + 8 + 4, -5);
    const auto scan = scanBoth(db);
    ASSERT_TRUE(scan.ok());
    EXPECT_EQ(ids(scan), (std::vector<std::int32_t>{5000}));
}

TEST(MissionScan, MissingFileAndDirectoryCannotBeOpened)
{
    kvtest::TempDir dir;
    for (const auto& path : {dir.file("absent.def"), dir.path()}) {
        const auto scan = kv::textdb::scanMissions(path);
        ASSERT_FALSE(scan.ok());
        EXPECT_EQ(scan.failure->kind, TextDbErrorKind::OpenFailed);
        EXPECT_EQ(scan.failure->path, path);
        EXPECT_TRUE(scan.missions.empty());
    }
}

TEST(MissionScan, ReadsPastTheEndAreZeros)
{
    // Ten entries and no end marker: the scan goes on over the text area, then over zeros. The
    // texts are laid out so that no 4 bytes of the text area read as a mission id.
    std::vector<DbEntry> entries = {{10, ""}};
    for (int i = 1; i < 10; ++i)
        entries.push_back({i % 2 == 1 ? 5000 + i : 10, "\x80\x80\x80"});
    const auto scan = scanBoth(buildDb(entries));
    ASSERT_TRUE(scan.ok());
    EXPECT_EQ(ids(scan), (std::vector<std::int32_t>{5001, 5003, 5005, 5007, 5009}));
    EXPECT_EQ(scan.missions.back().listText, u"\u0402\u0402\u0402");

    // A text that starts inside the file and whose 70 bytes run past its end.
    auto db = buildDb({{5000, "a"}, {5001, "b"}, {6000, "end"}});
    db.pop_back(); // the end marker's text loses its zero
    kv::storeLE<std::int32_t>(db.data() + 8 * 2 + 4, static_cast<std::int32_t>(db.size() - 2));
    kv::storeLE<std::int32_t>(db.data() + 8 * 1 + 4, static_cast<std::int32_t>(db.size() - 1));
    const auto cut = scanBoth(db);
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut.missions, (std::vector<Mission>{{5000, u"d"}, {5001, u"nd"}}));
}

TEST(MissionScan, CutDatabaseFailsTheLoad)
{
    // Three entries and their texts: index at 8 ... 31, "a" at 32, "b" at 34, "end" at 36; 40 bytes.
    const Bytes whole = buildDb({{5000, "a"}, {5001, "b"}, {6000, "end"}});
    ASSERT_EQ(whole.size(), 40u);
    struct Case {
        const char* name;
        std::size_t length;           // the file is cut to this many bytes
        std::int32_t entryCount;      // stored at offset 0
        std::int64_t secondTextOffset; // stored as entry 2's textOffset; -1: as built
        TextDbErrorKind kind;
        std::int64_t offset;
        std::vector<std::int32_t> kept;
    };
    const std::vector<Case> cases = {
        {"empty file", 0, 3, -1, TextDbErrorKind::IndexOutsideFile, 0, {}},
        {"inside entryCount", 3, 3, -1, TextDbErrorKind::IndexOutsideFile, 0, {}},
        {"header only", 8, 3, -1, TextDbErrorKind::IndexOutsideFile, 0, {}},
        {"one byte short of the index", 31, 3, -1, TextDbErrorKind::IndexOutsideFile, 0, {}},
        {"an index of 48 bytes in a 40-byte file", 40, 5, -1, TextDbErrorKind::IndexOutsideFile, 0, {}},
        {"entryCount at the 32-bit limit", 40, INT_MAX, -1, TextDbErrorKind::IndexOutsideFile, 0, {}},
        {"the index whole, no texts", 32, 3, -1, TextDbErrorKind::TextOffsetOutsideFile, 8 + 4, {}},
        {"a mission text starting at the end", 34, 3, -1, TextDbErrorKind::TextOffsetOutsideFile, 16 + 4, {5000}},
        {"a mission text far beyond the end", 40, 3, INT_MAX, TextDbErrorKind::TextOffsetOutsideFile, 16 + 4, {5000}},
        {"a mission text one past the last byte", 40, 3, 40, TextDbErrorKind::TextOffsetOutsideFile, 16 + 4, {5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes db(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length));
        if (db.size() >= 4)
            kv::storeLE<std::int32_t>(db.data(), c.entryCount);
        if (c.secondTextOffset >= 0)
            kv::storeLE<std::int32_t>(db.data() + 8 * 2 + 4, static_cast<std::int32_t>(c.secondTextOffset));
        const auto scan = scanBoth(db);
        ASSERT_FALSE(scan.ok());
        EXPECT_EQ(scan.failure->kind, c.kind);
        EXPECT_EQ(scan.failure->offset, c.offset);
        EXPECT_EQ(ids(scan), c.kept);
        EXPECT_LE(scan.missions.capacity(), static_cast<std::size_t>(TextDb::ScanLimit));
    }

    // The last byte of the file is a text of its own: it starts inside the file.
    Bytes last = buildDb({{5000, "a"}, {6000, ""}});
    kv::storeLE<std::int32_t>(last.data() + 8 + 4, static_cast<std::int32_t>(last.size() - 1));
    last.back() = std::byte{'z'};
    const auto edge = scanBoth(last);
    ASSERT_TRUE(edge.ok());
    EXPECT_EQ(edge.missions, (std::vector<Mission>{{5000, u"z"}}));
}

TEST(MissionScan, LooksAtTheFirstThousandEntriesOnly)
{
    std::vector<DbEntry> entries;
    for (int d = 1; d <= TextDb::ScanLimit + 1; ++d)
        entries.push_back({7000 + d, "m"});
    entries.push_back({6000, "end"});
    const auto scan = scanBoth(buildDb(entries));
    ASSERT_TRUE(scan.ok());
    ASSERT_EQ(scan.missions.size(), static_cast<std::size_t>(TextDb::ScanLimit));
    EXPECT_EQ(scan.missions.back().id, 7000 + TextDb::ScanLimit);
}

TEST(MissionListText, SeventyBytesTrimmedThenCutAtTheFirstZero)
{
    struct Case {
        std::string stored; // bytes at textOffset; the fixture adds a zero after them
        std::u16string listed;
    };
    const std::string seventy(70, 'x');
    const std::vector<Case> cases = {
        {"Mission", u"Mission"},
        {"   leading", u"leading"},
        {"trailing   ", u"trailing   "},                      // the spaces stand before the zero, not at the end
        {std::string(75, 'a'), std::u16string(70, u'a')},      // longer than 70: cut to 70
        {std::string(66, 'b') + "    tail", std::u16string(66, u'b')}, // cut to 70, then trailing spaces removed
        {"  " + std::string(68, 'c') + "zz", std::u16string(68, u'c')},   // no zero within 70: all less the ends
        {std::string(70, ' '), u""},
        {"", u""},
        {"\xC6\xE8\xE2\xEE\xE9 \xE1\xE0\xE3", u"Живой баг"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto scan = scanBoth(buildDb({{5000, c.stored}, {6000, seventy}}));
        ASSERT_TRUE(scan.ok());
        ASSERT_EQ(scan.missions.size(), 1u);
        EXPECT_EQ(scan.missions[0].listText, c.listed);
    }
}

TEST(MissionNames, IdTextAndImageName)
{
    struct Case {
        std::int32_t id;
        std::u16string idText;
        std::u16string image;
    };
    const std::vector<Case> cases = {
        {5012, u"5012", u"shot012.bmp"},  {5000, u"5000", u"shot000.bmp"}, {7000, u"7000", u"shot000.bmp"},
        {12345, u"12345", u"shot2345.bmp"}, {7, u"7", u"shot.bmp"},         {0, u"0", u"shot.bmp"},
        {-5, u"-5", u"shot5.bmp"},        {INT_MIN, u"-2147483648", u"shot2147483648.bmp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::textdb::missionIdText(c.id), c.idText) << c.id;
        EXPECT_EQ(kv::textdb::missionImageName(c.id), c.image) << c.id;
    }
}
