// SPDX-License-Identifier: MIT
#include "textdb/insert_text.h"

#include "textdb/mission_scan.h"
#include "textdb_fixture.h"

#include <gtest/gtest.h>

#include <climits>

using kv::textdb::InsertOutcome;
using kv::textdb::TextDbErrorKind;
using kvtest::buildDb;
using Commit = kvtest::RecordingCommit;
using kvtest::Bytes;
using kvtest::DbEntry;
using kvtest::int32At;

namespace {

// Checks that a text goes into a database as a new entry just before the first entry, other than
// entry 1, whose id is 6000. Its id is the preceding entry's id plus one. The file tests write a
// built database to a temporary directory, run insertMissionText with a commit step that counts
// its calls, and compare the whole file afterwards. Limits of offsets and ids are tried on bytes
// in memory through insertTextBytes. Refused, empty and failed insertions must leave the file's
// bytes as they were.
const std::vector<DbEntry> WorkedExample = {{100, "abcd"}, {5000, "e"}, {5001, "fg"}, {6000, "hij"}, {6001, "kl"}};

// EXPECT_TRUE is used because ASSERT_TRUE needs a function that returns void. After a failed scan
// the ids found up to the failure are still returned.
std::vector<std::int32_t> listedIds(const std::filesystem::path& path)
{
    const auto scan = kv::textdb::scanMissions(path);
    EXPECT_TRUE(scan.ok());
    std::vector<std::int32_t> out;
    for (const auto& m : scan.missions)
        out.push_back(m.id);
    return out;
}

} // namespace

TEST(InsertMissionText, WorkedExampleByteForByte)
{
    kvtest::TempDir dir;
    const auto path = dir.file("textdb_en.def");
    const Bytes before = buildDb(WorkedExample);
    // The header has 8 bytes, the five index entries 8 each and the texts with their zeros 17: 8 +
    // 40 + 17 = 65. Entry d starts at 8 * d, id first, so the marker, entry 4, has its text offset
    // at 36.
    ASSERT_EQ(before.size(), 65u);
    ASSERT_EQ(int32At(before, 8 * 4 + 4), 58);
    kvtest::writeFile(path, before);

    Commit commit;
    auto done = kv::textdb::insertMissionText(path, u"MNOPQRST", commit.step());
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, InsertOutcome::Inserted);
    EXPECT_EQ(commit.calls, 1);

    kvtest::ByteBuilder expected;
    expected.i32(0, 6).i32(4, kvtest::SpareField);
    // Texts before the new one move by its 8-byte index entry alone, 48 to 56. Those from the
    // marker on also move by 8 characters and a zero: 58 + 8 + 9 = 75. The new text starts at the
    // marker's old offset plus 8, 58 + 8 = 66.
    const std::pair<int, int> index[] = {{100, 56}, {5000, 61}, {5001, 63}, {5002, 66}, {6000, 75}, {6001, 79}};
    for (int d = 1; d <= 6; ++d)
        expected.i32(8 * d, index[d - 1].first).i32(8 * d + 4, index[d - 1].second);
    // The length 26 must be given: without it the string would end at the first zero, after abcd.
    expected.text(56, std::string("abcd\0e\0fg\0MNOPQRST\0hij\0kl\0", 26));
    ASSERT_EQ(expected.size(), 82u);
    const Bytes after = kvtest::readFile(path);
    EXPECT_EQ(after, expected.bytes());
    EXPECT_EQ(after[74], std::byte{0});

    const auto scan = kv::textdb::scanMissions(path);
    ASSERT_TRUE(scan.ok());
    ASSERT_EQ(scan.missions.size(), 3u);
    EXPECT_EQ(scan.missions[2].id, 5002);
    EXPECT_EQ(scan.missions[2].listText, u"MNOPQRST");
    EXPECT_EQ(kv::textdb::missionImageName(scan.missions[2].id), u"shot002.bmp");
}

TEST(InsertMissionText, NewEntryStandsBeforeTheFirstEndMarker)
{
    struct Case {
        const char* name;
        std::vector<DbEntry> before;
        std::u16string text;
        std::vector<DbEntry> after; // a well-formed database: the result must equal it byte for byte
        std::vector<std::int32_t> listed;
    };
    // The derived id need not be a listed mission: 100 gives 101, below the mission ids, and 5999
    // gives 6000, which itself ends the list. With 6000 in entry 1 the insertion finds the later
    // marker, yet the scan stops at once and lists nothing. The two UTF-16 units of 😀 become a
    // single ?.
    const std::vector<Case> cases = {
        {"mission before the marker", {{5000, "a"}, {6000, "end"}}, u"new",
         {{5000, "a"}, {5001, "new"}, {6000, "end"}}, {5000, 5001}},
        {"5999 before the marker gives a hidden 6000", {{5000, "a"}, {5999, "b"}, {6000, "end"}}, u"new",
         {{5000, "a"}, {5999, "b"}, {6000, "new"}, {6000, "end"}}, {5000, 5999}},
        {"an id below 5000 gives no mission", {{5000, "a"}, {100, "b"}, {6000, "end"}, {6001, "z"}}, u"new",
         {{5000, "a"}, {100, "b"}, {101, "new"}, {6000, "end"}, {6001, "z"}}, {5000}},
        {"7000 before the marker", {{1, "x"}, {7000, "seven"}, {6000, "end"}}, u"new",
         {{1, "x"}, {7000, "seven"}, {7001, "new"}, {6000, "end"}}, {7000, 7001}},
        {"only the first marker counts", {{5000, "a"}, {6000, "e1"}, {5001, "b"}, {6000, "e2"}}, u"new",
         {{5000, "a"}, {5001, "new"}, {6000, "e1"}, {5001, "b"}, {6000, "e2"}}, {5000, 5001}},
        {"entry 1 is never the anchor", {{6000, "e1"}, {5000, "a"}, {6000, "e2"}}, u"new",
         {{6000, "e1"}, {5000, "a"}, {5001, "new"}, {6000, "e2"}}, {}},
        {"characters outside Windows-1251 become ?", {{5000, "a"}, {6000, "end"}}, u"Ж✓€x😀!",
         {{5000, "a"}, {5001, "\xC6?\x88x?!"}, {6000, "end"}}, {5000, 5001}},
        {"spaces are stored as typed", {{5000, "a"}, {6000, "end"}}, u"  padded  ",
         {{5000, "a"}, {5001, "  padded  "}, {6000, "end"}}, {5000, 5001}},
        {"a text longer than the list shows", {{5000, "a"}, {6000, "end"}}, std::u16string(80, u'w'),
         {{5000, "a"}, {5001, std::string(80, 'w')}, {6000, "end"}}, {5000, 5001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir;
        const auto path = dir.file("textdb.def");
        kvtest::writeFile(path, buildDb(c.before));
        Commit commit;
        auto done = kv::textdb::insertMissionText(path, c.text, commit.step());
        ASSERT_TRUE(done);
        EXPECT_EQ(*done, InsertOutcome::Inserted);
        EXPECT_EQ(kvtest::readFile(path), buildDb(c.after));
        EXPECT_EQ(listedIds(path), c.listed);
    }
}

TEST(InsertMissionText, InsertionsInARow)
{
    kvtest::TempDir dir;
    const auto path = dir.file("textdb.def");
    kvtest::writeFile(path, buildDb(WorkedExample));
    Commit commit;
    ASSERT_TRUE(kv::textdb::insertMissionText(path, u"first", commit.step()));
    ASSERT_TRUE(kv::textdb::insertMissionText(path, u"second", commit.step()));
    // The second call finds the marker at entry 5, behind the 5002 just added, and goes on with
    // 5003, so repeated insertions keep the order of the calls.
    EXPECT_EQ(kvtest::readFile(path), buildDb({{100, "abcd"}, {5000, "e"}, {5001, "fg"}, {5002, "first"},
                                               {5003, "second"}, {6000, "hij"}, {6001, "kl"}}));

    // Before the marker stands 5999: the new 6000 becomes the first marker, and so on.
    kvtest::writeFile(path, buildDb({{5000, "a"}, {5999, "b"}, {6000, "end"}}));
    ASSERT_TRUE(kv::textdb::insertMissionText(path, u"one", commit.step()));
    // Here the order turns round: "one" is now the first marker, so "two" goes ahead of it, again
    // with 5999 + 1 = 6000.
    ASSERT_TRUE(kv::textdb::insertMissionText(path, u"two", commit.step()));
    EXPECT_EQ(kvtest::readFile(path),
              buildDb({{5000, "a"}, {5999, "b"}, {6000, "two"}, {6000, "one"}, {6000, "end"}}));
    EXPECT_EQ(listedIds(path), (std::vector<std::int32_t>{5000, 5999}));
}

TEST(InsertMissionText, RefusesWithoutWriting)
{
    const Bytes good = buildDb({{5000, "a"}, {6000, "end"}, {6001, "z"}}); // anchor 2, T field at 20
    const auto withT = [&](std::int32_t t) {
        Bytes b = good;
        kv::storeLE<std::int32_t>(b.data() + 20, t);
        return b;
    };
    const auto withCount = [&](std::int32_t n) { return buildDb({{5000, "a"}, {6000, "end"}, {6001, "z"}}, n); };
    const auto size = static_cast<std::int32_t>(good.size());
    struct Case {
        const char* name;
        Bytes db;
        TextDbErrorKind kind;
    };
    // The file has 40 bytes and its index ends at 8 * 4 = 32, so offset 31 is still in the index
    // and 40 is outside the file. A count of size / 8 = 5 would end the index at 48. The marker is
    // sought within entryCount only: counts 1 and 0 give NoAnchor although entry 2 holds 6000.
    const std::vector<Case> cases = {
        {"no end marker", buildDb({{5000, "a"}, {5001, "b"}}), TextDbErrorKind::NoAnchor},
        {"only entry 1 is the marker", buildDb({{6000, "end"}, {5000, "a"}}), TextDbErrorKind::NoAnchor},
        {"the marker lies beyond entryCount", withCount(1), TextDbErrorKind::NoAnchor},
        {"entryCount 0", withCount(0), TextDbErrorKind::NoAnchor},
        {"T = 0", withT(0), TextDbErrorKind::TextOffsetOutsideFile},
        {"T = L", withT(size), TextDbErrorKind::TextOffsetOutsideFile},
        {"T negative", withT(-1), TextDbErrorKind::TextOffsetOutsideFile},
        {"T most negative", withT(INT_MIN), TextDbErrorKind::TextOffsetOutsideFile},
        {"T largest", withT(INT_MAX), TextDbErrorKind::TextOffsetOutsideFile},
        {"T at an index entry", withT(8), TextDbErrorKind::TextOffsetInIndex},
        {"T at the last index byte", withT(8 * 4 - 1), TextDbErrorKind::TextOffsetInIndex},
        {"entryCount negative", withCount(-1), TextDbErrorKind::IndexOutsideFile},
        {"entryCount most negative", withCount(INT_MIN), TextDbErrorKind::IndexOutsideFile},
        {"index longer than the file", withCount(size / 8), TextDbErrorKind::IndexOutsideFile},
        {"entryCount largest", withCount(INT_MAX), TextDbErrorKind::IndexOutsideFile},
        {"3-byte file", kvtest::bytesOf({2, 0, 0}), TextDbErrorKind::IndexOutsideFile},
        {"empty file", Bytes{}, TextDbErrorKind::IndexOutsideFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir;
        const auto path = dir.file("textdb.def");
        kvtest::writeFile(path, c.db);
        Commit commit;
        auto done = kv::textdb::insertMissionText(path, u"new", commit.step());
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind, c.kind);
        EXPECT_EQ(done.error().path, path);
        // The refusal has to come before the commit step; equal bytes alone would not reveal a
        // commit that rewrote the same content.
        EXPECT_EQ(commit.calls, 0);
        EXPECT_EQ(kvtest::readFile(path), c.db);
    }
}

TEST(InsertMissionText, TextOffsetsAtTheLimitsAreTaken)
{
    // T at the end of the index (entries 1 ... a - 1 without text bytes) and T = L - 1.
    const Bytes db = buildDb({{5000, "a"}, {6000, "end"}});
    // The index of two entries ends at 8 * 3 = 24 and the file has 30 bytes, so the offsets tried
    // are 24 and 29.
    for (const std::int32_t t : {8 * 3, static_cast<std::int32_t>(db.size()) - 1}) {
        SCOPED_TRACE(t);
        Bytes b = db;
        kv::storeLE<std::int32_t>(b.data() + 20, t);
        auto out = kv::textdb::insertTextBytes(b, kvtest::bytesOf("xy"));
        ASSERT_TRUE(out);
        // 30 + 8 + 2 + 1 = 41. This must be an ASSERT: the reads below rely on the length, above
        // all std::equal, which gets no end for its second range and reads up to the last output
        // byte.
        ASSERT_EQ(out->size(), b.size() + 8 + 2 + 1);
        EXPECT_EQ(int32At(*out, 0), 3);
        EXPECT_EQ(int32At(*out, 16), 5001);
        EXPECT_EQ(int32At(*out, 20), t + 8);
        EXPECT_EQ((*out)[static_cast<std::size_t>(t) + 8], std::byte{'x'});
        EXPECT_EQ(int32At(*out, 24), 6000);
        EXPECT_EQ(int32At(*out, 28), t + 8 + 2 + 1);
        // The byte before the anchor's text now ends the new text, then the rest follows.
        EXPECT_TRUE(std::equal(b.begin() + t - 1, b.end(), out->begin() + t + 10));
    }
}

TEST(InsertMissionText, StoredValuesWrapInThirtyTwoBits)
{
    // P = INT_MAX, an offset of -1 before the anchor and INT_MAX after it.
    Bytes db = buildDb({{100, "a"}, {INT_MAX, "b"}, {6000, "end"}, {6001, "z"}});
    // The marker, entry 3, keeps a valid offset; the offsets of entries 1 and 4 are shifted
    // whatever they hold, so these values cause no refusal.
    kv::storeLE<std::int32_t>(db.data() + 8 * 1 + 4, -1);
    kv::storeLE<std::int32_t>(db.data() + 8 * 4 + 4, INT_MAX);
    auto out = kv::textdb::insertTextBytes(db, kvtest::bytesOf("new"));
    ASSERT_TRUE(out);
    EXPECT_EQ(int32At(*out, 8 * 1 + 4), 7);
    EXPECT_EQ(int32At(*out, 8 * 3), INT_MIN);
    // Old entry 4 is now entry 5 and moves by 8 + 3 + 1 = 12, so INT_MAX wraps to INT_MIN + 11.
    // Summed from INT_MIN, the expected value does not overflow int in the test itself.
    EXPECT_EQ(int32At(*out, 8 * 5 + 4), INT_MIN + 3 + 8);
}

TEST(InsertMissionText, NothingToDoForAnEmptyTextOrPath)
{
    kvtest::TempDir dir;
    const auto path = dir.file("textdb.def");
    const Bytes db = buildDb(WorkedExample);
    kvtest::writeFile(path, db);
    Commit commit;
    // Both pairs need the same type for the braced list to be deduced. An empty path counts as
    // nothing to do, not as a failed open.
    for (const auto& [p, text] : {std::pair{path, std::u16string()}, std::pair{std::filesystem::path(), std::u16string(u"x")}}) {
        auto done = kv::textdb::insertMissionText(p, text, commit.step());
        ASSERT_TRUE(done);
        EXPECT_EQ(*done, InsertOutcome::NothingToDo);
    }
    EXPECT_EQ(commit.calls, 0);
    EXPECT_EQ(kvtest::readFile(path), db);
}

TEST(InsertMissionText, FailuresToOpenOrCommitLeaveTheFile)
{
    kvtest::TempDir dir;
    Commit commit;
    for (const auto& p : {dir.file("absent.def"), dir.path(), dir.file("absent") / "textdb.def"}) {
        auto done = kv::textdb::insertMissionText(p, u"x", commit.step());
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind, TextDbErrorKind::OpenFailed);
        EXPECT_EQ(done.error().path, p);
        EXPECT_TRUE(done.error().system);
    }
    EXPECT_EQ(commit.calls, 0);

    const auto path = dir.file("textdb.def");
    const Bytes db = buildDb(WorkedExample);
    kvtest::writeFile(path, db);
    commit.fail = true;
    auto done = kv::textdb::insertMissionText(path, u"x", commit.step());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, TextDbErrorKind::CommitFailed);
    EXPECT_EQ(done.error().reason, u"No space left on device");
    // The counter is shared with the loop above, which left it at 0, so 1 means the commit was
    // tried once and not repeated after failing.
    EXPECT_EQ(commit.calls, 1);
    EXPECT_EQ(kvtest::readFile(path), db);
}
