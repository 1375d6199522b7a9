// SPDX-License-Identifier: MIT
#include "textdb/change_text.h"

#include "text/cp1251.h"
#include "textdb/mission_scan.h"
#include "textdb_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <optional>

using kv::textdb::ChangeOutcome;
using kv::textdb::EntryRef;
using kv::textdb::TextDbErrorKind;
using kvtest::buildDb;
using Commit = kvtest::RecordingCommit;
using kvtest::Bytes;
using kvtest::DbEntry;
using kvtest::int32At;

namespace {

// Missions are entries 2 to 4; the last one is followed by the end marker and two entries that
// are no missions, the last text ends the file.
const std::vector<DbEntry> Database = {{100, "abcd"},   {5000, "First"}, {5001, "Second"}, {5002, "Third"},
                                       {6000, "end"},   {6001, "after"}, {7, "x"}};

// Works on its own copy of the entries, so Database stays as it is for the other cases. entry
// counts from 1, as EntryRef does; 0 would index before the start of the vector.
std::vector<DbEntry> withText(std::vector<DbEntry> entries, std::size_t entry, std::string text)
{
    entries[entry - 1].text = std::move(text);
    return entries;
}

// Puts the bytes in a fresh folder for one case. dir must stay declared before path, because path
// is initialised from it, and both are ready before the constructor body writes the file.
struct Written {
    kvtest::TempDir dir;
    std::filesystem::path path = dir.file("textdb_en.def");
    explicit Written(const Bytes& bytes) { kvtest::writeFile(path, bytes); }
};

} // namespace

// Two bytes become four, so the texts behind the changed one move by 2: "hij" from 58 to 60 and
// "kl" from 62 to 64, while the file grows from 65 to 67 bytes. Offsets up to and including 55,
// the changed text's own start, stay.
TEST(ChangeMissionText, ByteForByteOnASmallDatabase)
{
    // Texts at 48 "abcd", 53 "e", 55 "fg", 58 "hij", 62 "kl"; 65 bytes. "fg" becomes "WXYZ".
    const Written db(buildDb({{100, "abcd"}, {5000, "e"}, {5001, "fg"}, {6000, "hij"}, {6001, "kl"}}));
    Commit commit;
    const auto done = kv::textdb::changeMissionText(db.path, EntryRef{3, 5001}, u"WXYZ", commit.step());
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, ChangeOutcome::Changed);
    EXPECT_EQ(commit.calls, 1);

    // The expected file is put together from literal numbers instead of buildDb(), so this test
    // checks the layout without the helper that the other tests compare against.
    kvtest::ByteBuilder expected;
    expected.i32(0, 5).i32(4, kvtest::SpareField);
    const std::pair<int, int> index[] = {{100, 48}, {5000, 53}, {5001, 55}, {6000, 60}, {6001, 64}};
    // Entry d lies at byte 8 * d, its id first and its text offset 4 bytes later; for d = 3 these
    // are bytes 24 and 28.
    for (int d = 1; d <= 5; ++d)
        expected.i32(8 * d, index[d - 1].first).i32(8 * d + 4, index[d - 1].second);
    // The explicit length of 19 keeps the zero bytes inside the literal; without it the string
    // would end after "abcd". The text area starts at 48, behind 8 header bytes and five entries
    // of 8 bytes, and 48 + 19 gives the 67 checked next.
    expected.text(48, std::string("abcd\0e\0WXYZ\0hij\0kl\0", 19));
    ASSERT_EQ(expected.size(), 67u);
    EXPECT_EQ(kvtest::readFile(db.path), expected.bytes());
}

// Starts from well-formed databases, so the right result is simply what buildDb() makes of the
// changed entry list. That one comparison covers the new text, the moved offsets and the untouched
// bytes.
TEST(ChangeMissionText, OnlyTheOneTextChangesAndLaterOffsetsMove)
{
    struct Case {
        const char* name;
        std::vector<DbEntry> before;
        EntryRef ref;
        std::u16string text;
        std::vector<DbEntry> after;  // well-formed: the result must be its bytes exactly
    };
    const std::vector<Case> cases = {
        {"a shorter text", Database, {3, 5001}, u"S2", withText(Database, 3, "S2")},
        {"a longer text", Database, {3, 5001}, u"A much longer second text", withText(Database, 3, "A much longer second text")},
        {"a text of equal length", Database, {3, 5001}, u"SECOND", withText(Database, 3, "SECOND")},
        {"the first mission", Database, {2, 5000}, u"New first mission", withText(Database, 2, "New first mission")},
        {"the last mission, before the marker and other entries", Database, {4, 5002}, u"3",
         withText(Database, 4, "3")},
        {"an empty text", Database, {3, 5001}, u"", withText(Database, 3, "")},
        {"an empty text filled", withText(Database, 3, ""), {3, 5001}, u"filled", withText(Database, 3, "filled")},
        {"the first entry of the index", Database, {1, 100}, u"abcdefgh", withText(Database, 1, "abcdefgh")},
        {"the last entry, whose text ends the file", Database, {7, 7}, u"yz", withText(Database, 7, "yz")},
        {"characters outside Windows-1251 become ?", Database, {3, 5001}, u"\u0416\u2713\U0001F600!",
         withText(Database, 3, "\xC6?" "?!")},
        {"a text longer than the list shows", Database, {3, 5001}, std::u16string(300, u'w'),
         withText(Database, 3, std::string(300, 'w'))},
        {"line breaks and no-break spaces as given", Database, {3, 5001}, u"one\r\ntwo\u00A0three\n",
         withText(Database, 3, "one\r\ntwo\xA0three\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written db(buildDb(c.before));
        Commit commit;
        const auto done = kv::textdb::changeMissionText(db.path, c.ref, c.text, commit.step());
        ASSERT_TRUE(done);
        EXPECT_EQ(*done, ChangeOutcome::Changed);
        const Bytes after = kvtest::readFile(db.path);
        EXPECT_EQ(after, buildDb(c.after));
        // Reads the result back through its index as well, so a failure shows which entry's id or
        // text differs and not just unequal bytes.
        EXPECT_EQ(kvtest::readEntries(after), c.after);
        const auto scan = kv::textdb::scanMissions(db.path);
        EXPECT_TRUE(scan.ok());
        // The missions stay entries 2 to 4 in each case, also when the changed entry is 1 or 7,
        // which are no missions, or when a mission's text becomes empty.
        EXPECT_EQ(scan.entries, (std::vector<std::uint32_t>{2, 3, 4}));
    }
}

// Covers stored offsets that share, overlap or miss texts. With the changed text at t, old length
// s0 and new length s, an offset up to t stays and one from t + s0 on moves by s - s0. An offset
// strictly between them is refused, and so is an earlier text that runs on into the changed one.
TEST(ChangeMissionText, EntriesThatAreNotBackToBack)
{
    // Database's texts: "abcd" 64, "First" 69 (zero 74), "Second" 75 (zero 81), "Third" 82, "end" 88,
    // "after" 92, "x" 98; 100 bytes. Entry 3 ("Second", t = 75, s0 = 6) is changed in every case.
    using Offsets = std::array<std::int32_t, 7>;
    struct Case {
        const char* name;
        std::string text3;                                     // entry 3's stored text
        std::vector<std::pair<std::size_t, std::int32_t>> set; // offsets stored over the built ones
        std::vector<std::size_t> zeroReplaced;                 // bytes made 'X' (a zero byte no more)
        std::string newText;
        std::optional<std::size_t> refusedFor;                 // the entry the refusal names
        Offsets after;                                         // the offsets of entries 1 to 7 after
        std::vector<std::pair<std::size_t, std::string>> reads; // entries' texts after the change
    };
    // With "Sec" for "Second" the shift is 3 - 6 = -3: offset 81, the old zero byte, becomes 78,
    // the new one, and 82 becomes 79. When the old text is empty, its start and its zero byte are
    // both 75; the start wins, so entry 6 stays at 75 and reads "filled" too. Among the refusals,
    // 78 and 80 lie inside bytes 75 to 80.
    const std::vector<Case> cases = {
        {"back to back: later offsets move by s - s0", "Second", {}, {}, "Sec", {},
         {64, 69, 75, 79, 85, 89, 95}, {{2, "First"}, {3, "Sec"}, {4, "Third"}}},
        {"a shared non-empty start follows the text", "Second", {{1, 75}}, {}, "Sec", {},
         {75, 69, 75, 79, 85, 89, 95}, {{1, "Sec"}, {3, "Sec"}}},
        {"a shared empty start follows the text", "", {{6, 75}}, {}, "filled", {},
         {64, 69, 75, 82, 88, 75, 98}, {{3, "filled"}, {6, "filled"}, {4, "Third"}}},
        {"an empty text at the old zero byte stays empty", "Second", {{6, 81}}, {}, "Sec", {},
         {64, 69, 75, 79, 85, 78, 95}, {{6, ""}, {3, "Sec"}}},
        {"an offset before the text stays: inside the text before it, negative, in the index", "Second",
         {{1, 71}, {6, -5}, {7, 8}}, {}, "Sec", {}, {71, 69, 75, 79, 85, -5, 8}, {{1, "rst"}}},
        {"an offset after the text moves, far past the end too", "Second", {{6, 84}, {7, INT_MAX}}, {}, "Sec", {},
         {64, 69, 75, 79, 85, 81, INT_MAX - 3}, {{6, "ird"}}},
        {"an offset inside the text is refused", "Second", {{5, 78}}, {}, "Sec", 5, {}, {}},
        {"an offset at the text's last byte is refused", "Second", {{7, 80}}, {}, "Sec", 7, {}, {}},
        {"a text that runs on into the changed one is refused", "Second", {}, {74}, "Sec", 2, {}, {}},
        {"a text that starts inside it and runs on into it is refused", "Second", {{1, 72}}, {74}, "Sec", 1, {}, {}},
        {"the first entry that overlaps is named", "Second", {{4, 76}, {6, 77}}, {}, "Sec", 4, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes db = buildDb(withText(Database, 3, c.text3));
        // Entries 1 and 2 keep their lengths whatever text3 is, so entry 3 starts at 75 even when
        // its text is empty. The numbers in the table depend on this.
        ASSERT_EQ(int32At(db, 8 * 3 + 4), 75);
        for (const auto& [entry, offset] : c.set)
            kv::storeLE<std::int32_t>(db.data() + 8 * entry + 4, offset);
        // Overwriting byte 74, the zero that ends "First", makes that text run on into "Second";
        // this is how the table builds an overlap whose start lies before the changed text.
        for (const std::size_t at : c.zeroReplaced)
            db[at] = std::byte{'X'};
        // The same change is made twice, once on bytes in memory and once through the file, so
        // that both ways can be held to one result. The later read sees the file after the change,
        // or the untouched file when the change was refused.
        const auto out = kv::textdb::changeTextBytes(db, EntryRef{3, 5001}, kvtest::bytesOf(c.newText));
        const Written file(db);
        Commit commit;
        const auto done = kv::textdb::changeMissionText(file.path, EntryRef{3, 5001},
                                                        kv::decodeCp1251(kvtest::bytesOf(c.newText)), commit.step());
        const auto shown = kv::textdb::readMissionText(file.path, EntryRef{3, 5001});
        if (c.refusedFor) {
            // A call that succeeded contributes a null pointer, which the ASSERT_NE below turns
            // into a failure; the three calls must all refuse. The pointers refer into out, done
            // and shown, which live until the end of this pass.
            for (const auto* error : {out ? nullptr : &out.error(), done ? nullptr : &done.error(),
                                      shown ? nullptr : &shown.error()}) {
                ASSERT_NE(error, nullptr);
                EXPECT_EQ(error->kind, TextDbErrorKind::OtherEntryInText);
                // The error points at the offset field of the overlapping entry, not at the one
                // being changed: for entry 5 that is byte 8 * 5 + 4 = 44, with its id 6000 as the
                // value.
                EXPECT_EQ(error->offset, static_cast<std::int64_t>(8 * *c.refusedFor + 4));
                EXPECT_EQ(error->value, Database[*c.refusedFor - 1].id);
            }
            EXPECT_EQ(commit.calls, 0);
            EXPECT_EQ(kvtest::readFile(file.path), db);
            // The stored text itself changes nothing, so nothing is refused.
            const auto same = kv::textdb::changeTextBytes(db, EntryRef{3, 5001}, kvtest::bytesOf(c.text3));
            ASSERT_TRUE(same);
            EXPECT_EQ(*same, db);
            continue;
        }
        ASSERT_TRUE(out);
        ASSERT_TRUE(done);
        ASSERT_TRUE(shown);
        EXPECT_EQ(commit.calls, 1);
        EXPECT_EQ(kvtest::readFile(file.path), *out);
        // The file changes length by the difference of the two texts alone; in the first case 100
        // - 6 + 3 = 97 bytes.
        ASSERT_EQ(out->size(), db.size() - c.text3.size() + c.newText.size());
        for (std::size_t entry = 1; entry <= 7; ++entry) {
            EXPECT_EQ(int32At(*out, 8 * entry), Database[entry - 1].id) << "entry " << entry;
            EXPECT_EQ(int32At(*out, 8 * entry + 4), c.after[entry - 1]) << "entry " << entry;
        }
        const auto entries = kvtest::readEntries(*out);
        for (const auto& [entry, text] : c.reads)
            EXPECT_EQ(entries[entry - 1].text, text) << "entry " << entry;
    }

    // Offsets wrap in 32 bits when the text grows.
    Bytes db = buildDb(Database);
    kv::storeLE<std::int32_t>(db.data() + 8 * 7 + 4, INT_MAX);
    const auto longer = kv::textdb::changeTextBytes(db, EntryRef{3, 5001}, kvtest::bytesOf("Second!!"));
    ASSERT_TRUE(longer);
    // "Second!!" is two bytes longer than "Second". INT_MAX + 1 wraps to INT_MIN, and the second
    // step gives INT_MIN + 1.
    EXPECT_EQ(int32At(*longer, 8 * 7 + 4), INT_MIN + 1);
}

// "1st" is two bytes shorter than "First", so the bytes behind the last text move forward by 2 but
// must keep their values, though no index entry leads to them.
TEST(ChangeMissionText, KeepsTheHeaderAndBytesAfterTheLastText)
{
    Bytes db = buildDb(Database);
    const Bytes tail = kvtest::bytesOf("trailing bytes");
    db.insert(db.end(), tail.begin(), tail.end());
    const auto out = kv::textdb::changeTextBytes(db, EntryRef{2, 5000}, kvtest::bytesOf("1st"));
    ASSERT_TRUE(out);
    EXPECT_EQ(kvtest::slice(*out, 0, 8), kvtest::slice(db, 0, 8));
    // Comparing from the back checks the last 14 bytes of the result against the tail without
    // working out where they now start.
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), out->rbegin()));
}

// Each case breaks one precondition and expects its own error kind, no call of the commit step and
// a file with the same bytes as before.
TEST(ChangeMissionText, RefusesWithoutWriting)
{
    const Bytes good = buildDb(Database);  // entry 3's textOffset field at 28
    // Overwrites only entry 3's text offset; the index and the texts stay as built. For this
    // database offsets 8 and 63 count as in the index, which ends at byte 64, but 0 is expected as
    // outside the file, as are negative values and 100, the file's length.
    const auto withT = [&](std::int32_t t) {
        Bytes b = good;
        kv::storeLE<std::int32_t>(b.data() + 28, t);
        return b;
    };
    // Changes the count in the header while the seven entries stay in the file. A count of 2
    // therefore puts entry 3 past the index, although its bytes are still there.
    const auto withCount = [&](std::int32_t n) { return buildDb(Database, n); };
    // This is 100, so size / 8 gives a count of 12, whose index would need 8 + 12 * 8 = 104 bytes,
    // just more than the file holds.
    const auto size = static_cast<std::int32_t>(good.size());
    Bytes unterminated = buildDb({{5000, "a"}, {6000, "end"}});
    // Drops the zero byte behind "end", so entry 2's text reaches the end of the file with nothing
    // to close it.
    unterminated.pop_back();
    struct Case {
        const char* name;
        Bytes db;
        EntryRef ref;
        std::u16string text;
        TextDbErrorKind kind;
    };
    const std::vector<Case> cases = {
        {"entryCount negative", withCount(-1), {3, 5001}, u"new", TextDbErrorKind::IndexOutsideFile},
        {"entryCount most negative", withCount(INT_MIN), {3, 5001}, u"new", TextDbErrorKind::IndexOutsideFile},
        {"index longer than the file", withCount(size / 8), {3, 5001}, u"new", TextDbErrorKind::IndexOutsideFile},
        {"empty file", Bytes{}, {1, 5000}, u"new", TextDbErrorKind::IndexOutsideFile},
        {"3-byte file", kvtest::bytesOf({1, 0, 0}), {1, 5000}, u"new", TextDbErrorKind::IndexOutsideFile},
        {"entry 0", good, {0, 5001}, u"new", TextDbErrorKind::EntryOutsideIndex},
        {"an entry past entryCount", withCount(2), {3, 5001}, u"new", TextDbErrorKind::EntryOutsideIndex},
        {"another id at the entry", good, {3, 5002}, u"new", TextDbErrorKind::EntryIdChanged},
        {"T = 0", withT(0), {3, 5001}, u"new", TextDbErrorKind::TextOffsetOutsideFile},
        {"T negative", withT(-1), {3, 5001}, u"new", TextDbErrorKind::TextOffsetOutsideFile},
        {"T most negative", withT(INT_MIN), {3, 5001}, u"new", TextDbErrorKind::TextOffsetOutsideFile},
        {"T = L", withT(size), {3, 5001}, u"new", TextDbErrorKind::TextOffsetOutsideFile},
        {"T largest", withT(INT_MAX), {3, 5001}, u"new", TextDbErrorKind::TextOffsetOutsideFile},
        {"T at an index entry", withT(8), {3, 5001}, u"new", TextDbErrorKind::TextOffsetInIndex},
        {"T at the last index byte", withT(8 * 8 - 1), {3, 5001}, u"new", TextDbErrorKind::TextOffsetInIndex},
        {"no zero before the end of the file", unterminated, {2, 6000}, u"new", TextDbErrorKind::TextNotTerminated},
        {"a zero character in the new text", good, {3, 5001}, std::u16string(u"a\0b", 3), TextDbErrorKind::ZeroInText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written db(c.db);
        Commit commit;
        const auto done = kv::textdb::changeMissionText(db.path, c.ref, c.text, commit.step());
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind, c.kind);
        EXPECT_EQ(done.error().path, db.path);
        EXPECT_EQ(commit.calls, 0);
        EXPECT_EQ(kvtest::readFile(db.path), c.db);
        // Showing the text is refused for the same reasons (but for the new text's zero).
        const auto shown = kv::textdb::readMissionText(db.path, c.ref);
        EXPECT_EQ(shown.has_value(), c.kind == TextDbErrorKind::ZeroInText);
        if (!shown) {
            EXPECT_EQ(shown.error().kind, c.kind);
        }
    }
}

// Giving back the stored text counts as success with the outcome Unchanged, and the commit step is
// not called at all.
TEST(ChangeMissionText, TheStoredTextUnchangedWritesNothing)
{
    const Written db(buildDb(Database));
    Commit commit;
    const auto done = kv::textdb::changeMissionText(db.path, EntryRef{3, 5001}, u"Second", commit.step());
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, ChangeOutcome::Unchanged);
    EXPECT_EQ(commit.calls, 0);
}

// Separates failures before the commit from a failure of the commit itself: the first never reach
// the step, the second reaches it once, and the database must keep its old bytes.
TEST(ChangeMissionText, FailuresToOpenOrCommitLeaveTheFile)
{
    kvtest::TempDir dir;
    Commit commit;
    // One path names no file and the other names a folder; both must end as OpenFailed, for
    // changing and for showing alike.
    for (const auto& p : {dir.file("absent.def"), dir.path()}) {
        const auto done = kv::textdb::changeMissionText(p, EntryRef{3, 5001}, u"x", commit.step());
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind, TextDbErrorKind::OpenFailed);
        EXPECT_EQ(done.error().path, p);
        const auto shown = kv::textdb::readMissionText(p, EntryRef{3, 5001});
        ASSERT_FALSE(shown);
        EXPECT_EQ(shown.error().kind, TextDbErrorKind::OpenFailed);
    }
    EXPECT_EQ(commit.calls, 0);

    const Written db(buildDb(Database));
    // Makes the commit step report an error from here on. The calls before this left the counter
    // at 0, so the 1 expected below comes from this attempt alone.
    commit.fail = true;
    const auto done = kv::textdb::changeMissionText(db.path, EntryRef{3, 5001}, u"x", commit.step());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, TextDbErrorKind::CommitFailed);
    EXPECT_EQ(done.error().reason, u"No space left on device");
    EXPECT_EQ(commit.calls, 1);
    EXPECT_EQ(kvtest::readFile(db.path), buildDb(Database));
}

// The line break reported is the first one in the text itself, else the first in the text area,
// else CR LF.
TEST(ReadMissionText, WholeTextAndItsLineBreak)
{
    struct Case {
        const char* name;
        std::string text;       // entry 3's
        std::string otherText;  // entry 5's
        std::u16string lineBreak;
    };
    // With "one\r\ntwo\nthree" the CR LF comes first and wins over the later LF. "one line" has no
    // break, so entry 5 decides: "x\ny\r\n" gives LF, its first, and plain "x" leaves the CR LF
    // default.
    const Case cases[] = {
        {"its own CR LF", "one\r\ntwo\nthree", "x\ny", u"\r\n"},
        {"its own LF", "one\ntwo\r\n", "x\r\ny", u"\n"},
        {"its own CR", "one\rtwo", "x\ny", u"\r"},
        {"none of its own: the first in the text area", "one line", "x\ny\r\n", u"\n"},
        {"none of its own: CR LF from the text area", "one line", "x\r\ny", u"\r\n"},
        {"none anywhere", "one line", "x", u"\r\n"},
        {"longer than the list text, no-break spaces", std::string(100, 'l') + "\xA0\xC6", "x", u"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto entries = withText(Database, 3, c.text);
        // Index 4 is entry 5, since withText() counts from 1 and the vector from 0. Its text lies
        // behind entry 3's, so the search has to go on past the text being shown.
        entries[4].text = c.otherText;
        const Written db(buildDb(entries));
        const auto shown = kv::textdb::readMissionText(db.path, EntryRef{3, 5001});
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text, kv::decodeCp1251(kvtest::bytesOf(c.text)));
        EXPECT_EQ(shown->lineBreak, c.lineBreak);
    }
}
