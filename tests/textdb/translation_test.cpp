// SPDX-License-Identifier: MIT
// Export of every entry, the key form, the import plan's counts and problems, and the one-pass
// import against the single text change.
#include "textdb/translation.h"

#include "io/little_endian.h"
#include "text/cp1251.h"
#include "interchange/csv.h"
#include "interchange/po.h"
#include "interchange/utf8.h"
#include "textdb/change_text.h"
#include "textdb_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using kv::interchange::TranslationUnit;
using kv::textdb::EntryKey;
using kv::textdb::ImportPlan;
using kv::textdb::ImportProblemKind;
using kvtest::Bytes;
using kvtest::buildDb;
using kvtest::DbEntry;
using kvtest::int32At;

namespace {

// Windows-1251 bytes as the UTF-8 text they decode to.
std::string utf8(std::string_view cp1251)
{
    return kv::interchange::toUtf8(kv::decodeCp1251(kvtest::bytesOf(cp1251)));
}

// Fresh units with their translations empty, as an export gives them; tests fill in translations
// before planning.
std::vector<TranslationUnit> exported(const Bytes& db)
{
    const auto texts = kv::textdb::exportTexts(std::span<const std::byte>(db));
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and can stand only in a
    // void function. A failed export is recorded here and the caller goes on with no units.
    EXPECT_TRUE(texts);
    if (!texts)
        return {};
    auto units = kv::textdb::exportUnits(*texts);
    // Lines run from 1 in index order, so each unit has a place in the file of its own.
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i].line = i + 1;
    return units;
}

// A plan that fails is recorded as a test failure and comes back empty, with every count at zero,
// so callers can go on without a check of their own.
ImportPlan plan(const Bytes& db, const std::vector<TranslationUnit>& units, bool byKey = false)
{
    auto planned = kv::textdb::planImport(db, units, {byKey});
    EXPECT_TRUE(planned);
    return planned ? *planned : ImportPlan{};
}

// The line stays 0, which the fuzzy list in CountsAndEveryProblemKind expects; a test about lines
// sets it afterwards.
TranslationUnit unit(std::string key, std::string source, std::string translation, bool fuzzy = false)
{
    return {std::move(key), std::move(source), std::move(translation), {}, fuzzy, 0};
}

// Keeps the plan's order and repeats, so a comparison with a list checks the number and order of
// the problems as well as their kinds.
std::vector<ImportProblemKind> kinds(const ImportPlan& p)
{
    std::vector<ImportProblemKind> out;
    for (const auto& problem : p.problems)
        out.push_back(problem.kind);
    return out;
}

// Entries count from 1 and take 8 bytes each after 8 bytes of header, so entry 3's offset is at 8
// * 3 + 4 = 28. Only the index changes and no text moves, which is how the tests make entries
// share or overlap texts.
void setOffset(Bytes& db, std::size_t entry, std::int32_t offset)
{
    kv::storeLE<std::int32_t>(db.data() + 8 * entry + 4, offset);
}

// Tests rely on the positions as well as the ids: id 8 is entry 7, id 7 is the empty entry 6, and
// the second 100 is entry 5, with the key "100#2". With seven entries the index ends at 8 * 8 =
// 64, where the text area begins.
const std::vector<DbEntry> Database = {{100, "abcd"}, {5000, "\xCF\xF0\xE8\xE2\xE5\xF2"}, {5001, "two\r\nlines"},
                                       {6000, "end"}, {100, "again"},  {7, ""}, {8, "lf\nonly"}};

// The single text change's rule for texts that are not back to back: an entry sharing the start
// follows, one pointing inside the old text refuses the change, one at or past its zero byte moves.
std::optional<Bytes> changedByTheRule(const Bytes& db, std::uint32_t entry, const Bytes& text)
{
    // Written apart from the library so that the import has something independent to agree with.
    // It looks only at starts after the changed one; a text that begins earlier and runs into it
    // is an Overlap in the plan, so no such change gets here.
    const auto count = static_cast<std::uint32_t>(int32At(db, 0));
    const auto t = static_cast<std::size_t>(int32At(db, 8 * entry + 4));
    // Position in the file of the zero byte that ends the old text; for an empty text it equals t.
    const auto zero = static_cast<std::size_t>(std::find(db.begin() + static_cast<std::ptrdiff_t>(t), db.end(), std::byte{0}) - db.begin());
    // Both bounds are strict. With "again" at t the zero is at t + 5: a start at t + 2 refuses the
    // change, while t itself and t + 5 are allowed.
    for (std::uint32_t j = 1; j <= count; ++j) {
        const auto tj = static_cast<std::size_t>(int32At(db, 8 * j + 4));
        if (j != entry && tj > t && tj < zero)
            return std::nullopt;
    }
    // The index lies before t, so it is copied whole and keeps its place; the offsets in it are
    // corrected below.
    Bytes out(db.begin(), db.begin() + static_cast<std::ptrdiff_t>(t));
    out.insert(out.end(), text.begin(), text.end());
    // Copying from the old zero byte on gives the new text its terminator, so none is added.
    out.insert(out.end(), db.begin() + static_cast<std::ptrdiff_t>(zero), db.end());
    // Offsets are read from the old database and written to the new one, so a corrected offset is
    // never taken for an old one.
    for (std::uint32_t j = 1; j <= count; ++j) {
        const auto tj = static_cast<std::size_t>(int32At(db, 8 * j + 4));
        // The test against t matters when the old text is empty: zero then equals t, and an entry
        // sharing the start would be moved past the new text instead of following it. Adding
        // before subtracting keeps the unsigned sum from wrapping: "end" replaced by "x" moves
        // later texts by 1 - 3 = -2. An empty text at the zero byte moves with that byte and stays
        // empty.
        if (j != entry && tj != t && tj >= zero)
            setOffset(out, j, static_cast<std::int32_t>(tj + text.size() - (zero - t)));
    }
    return out;
}

} // namespace

TEST(TranslationKeys, TheIdAloneOrWithItsOccurrenceRoundTrips)
{
    // The first occurrence is written as the id alone; "#n" appears from the second on. Both ends
    // of the 32-bit range are included because the sign and the last digit are where a parser
    // overflows.
    const std::vector<std::pair<EntryKey, std::string>> keys = {
        {{1042, 1}, "1042"}, {{1042, 2}, "1042#2"}, {{-7, 1}, "-7"}, {{0, 1}, "0"},
        {{INT32_MIN, 3}, "-2147483648#3"}, {{INT32_MAX, 1}, "2147483647"}};
    for (const auto& [key, text] : keys) {
        EXPECT_EQ(kv::textdb::entryKeyText(key), text);
        EXPECT_EQ(kv::textdb::parseEntryKey(text), key) << text;
    }
    // Many of these are second spellings of a valid key, such as "1042#1" for "1042" or "01" for
    // "1". Refusing them leaves each key one spelling, so equal keys are equal strings. 2147483648
    // is one more than a 32-bit id can hold.
    for (const char* notAKey : {"", "abc", "1042#1", "1042#0", "1042#", "#2", "01", "+5", " 5", "5 ", "-0", "1042#02",
                                "2147483648", "1042#2#3", "12a", "1e3"})
        EXPECT_FALSE(kv::textdb::parseEntryKey(notAKey).has_value()) << notAKey;
}

// A key in the file's order is matched against the next entry's id without parsing: only the
// id's own text may match it there.
TEST(TranslationImport, OnlyTheCanonicalKeyNamesTheNextEntry)
{
    // The ids differ, so each entry's key is its id alone, and they include zero, a negative id
    // and both limits.
    const std::vector<DbEntry> entries = {{0, "a"}, {1, "b"}, {-7, "c"}, {INT32_MAX, "d"}, {INT32_MIN, "e"}};
    const Bytes db = buildDb(entries);
    const std::vector<std::string> canonical = {"0", "1", "-7", "2147483647", "-2147483648"};
    struct Case {
        std::size_t entry; // the entry next in order when the key comes
        const char* key;
        bool names;
    };
    // Several wrong keys begin with the whole text of the right one, such as "1#1" or
    // "21474836470" for 2147483647, so a comparison that stops at the end of the id would accept
    // them.
    const std::vector<Case> cases = {
        {0, "0", true},           {0, "-0", false},          {0, "00", false},  {1, "1", true},
        {1, "01", false},         {1, "+1", false},          {1, "1 ", false},  {1, "1#1", false},
        {2, "-7", true},          {2, "-07", false},         {2, "--7", false}, {3, "2147483647", true},
        {3, "02147483647", false}, {3, "21474836470", false}, {4, "-2147483648", true},
        {4, "-2147483649", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<TranslationUnit> units;
        // The entries before the tested one are named in order with empty translations. They count
        // as untranslated and bring the plan to c.entry without a change or a problem of their
        // own.
        for (std::size_t j = 0; j < c.entry; ++j)
            units.push_back(unit(canonical[j], entries[j].text, ""));
        // The source is the stored text and the translation differs from it, so only the key can
        // decide whether a change comes out.
        units.push_back(unit(c.key, entries[c.entry].text, "new"));
        const auto p = plan(db, units);
        EXPECT_EQ(p.changes.size(), c.names ? 1u : 0u);
        // A wrong spelling has to be NotAKey, not UnknownKey: it is refused for its form and not
        // looked up as some other id.
        EXPECT_EQ(kinds(p), c.names ? std::vector<ImportProblemKind>{} : std::vector{ImportProblemKind::NotAKey});
    }
}

TEST(TranslationExport, EveryEntryInIndexOrderWithKeysImagesAndExactText)
{
    const auto texts = kv::textdb::exportTexts(std::span<const std::byte>(buildDb(Database)));
    ASSERT_TRUE(texts);
    ASSERT_EQ(texts->size(), Database.size());
    // The second 100 gets "#2" although four entries lie between the two. Only ids 5000 and 5001
    // have an image here, numbered from 5000; 6000 has none.
    const std::vector<std::pair<std::string, std::string>> keyAndImage = {
        {"100", ""}, {"5000", "shot000.bmp"}, {"5001", "shot001.bmp"}, {"6000", ""}, {"100#2", ""}, {"7", ""}, {"8", ""}};
    for (std::size_t i = 0; i < texts->size(); ++i) {
        const auto& text = (*texts)[i];
        // Entry numbers count from 1 while the vector counts from 0.
        EXPECT_EQ(text.entry, i + 1);
        EXPECT_EQ(text.id, Database[i].id);
        EXPECT_EQ(text.key, keyAndImage[i].first);
        EXPECT_EQ(text.image, keyAndImage[i].second);
        EXPECT_EQ(text.text, utf8(Database[i].text));
    }
    // The loop's expected texts come from the same conversion functions as the export; these
    // literals check the result without them.
    EXPECT_EQ((*texts)[1].text, "\u041F\u0440\u0438\u0432\u0435\u0442");
    EXPECT_EQ((*texts)[2].text, "two\r\nlines");

    // Every byte 1 ... 255 decodes to its own character and back.
    std::string all;
    // Zero is left out because it ends a text in the database.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const auto every = kv::textdb::exportTexts(std::span<const std::byte>(buildDb({{5000, all}})));
    ASSERT_TRUE(every);
    EXPECT_EQ(kv::encodeCp1251(kv::interchange::toUtf16((*every)[0].text)), kvtest::bytesOf(all));
}

TEST(TranslationExport, RefusesADamagedIndexNamingTheEntry)
{
    // Each copy below is damaged in one place only, so the expected error can come from nothing
    // else.
    const Bytes good = buildDb(Database);
    Bytes outside = good;
    // The file's size is the smallest offset outside it, so a check that is off by one lets it
    // through.
    setOffset(outside, 3, static_cast<std::int32_t>(good.size()));
    Bytes inIndex = good;
    // Byte 12 is entry 1's own offset field, well inside an index that ends at 64.
    setOffset(inIndex, 3, 12);
    Bytes unterminated = good;
    // The file's last byte is the zero of the last text, which then runs to the end of the file.
    unterminated.pop_back();
    // The second argument of buildDb sets the stored count apart from the real one: 1000 entries
    // would need an index of 8 * 1001 = 8008 bytes, more than the file has.
    const std::vector<std::tuple<const char*, Bytes, kv::textdb::TextDbErrorKind>> cases = {
        {"index past the end", buildDb(Database, 1000), kv::textdb::TextDbErrorKind::IndexOutsideFile},
        {"negative count", buildDb(Database, -1), kv::textdb::TextDbErrorKind::IndexOutsideFile},
        {"text at the end of the file", outside, kv::textdb::TextDbErrorKind::TextOffsetOutsideFile},
        {"text in the index", inIndex, kv::textdb::TextDbErrorKind::TextOffsetInIndex},
        {"last text without its zero", unterminated, kv::textdb::TextDbErrorKind::TextNotTerminated},
    };
    for (const auto& [name, db, kind] : cases) {
        SCOPED_TRACE(name);
        const auto texts = kv::textdb::exportTexts(std::span<const std::byte>(db));
        ASSERT_FALSE(texts);
        EXPECT_EQ(texts.error().kind, kind);
        // The import has no units at all and must still fail: the database is checked whatever the
        // file names. All three entry points have to give the same kind of error for the same
        // damage.
        const auto planned = kv::textdb::planImport(db, {}, {});
        ASSERT_FALSE(planned);
        EXPECT_EQ(planned.error().kind, kind);
        const auto file = kv::textdb::exportFile(std::span<const std::byte>(db), kv::textdb::ExportFormat::Po, {"p"});
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error().kind, kind);
    }
}

// The file written straight from the database is the one its units give.
TEST(TranslationExport, TheFileIsTheExportedUnitsWritten)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    // At 85 characters one copy is already longer than the usual 80-column line, and the cases
    // also join two copies with and without a break.
    const std::string words = "a long line of words that goes on past the width of one line of a PO file, twice over";
    Bytes shared = buildDb({{1, "first text"}, {2, "x"}, {3, "second"}, {4, ""}});
    setOffset(shared, 2, int32At(shared, 8 * 1 + 4));     // the same text as entry 1
    setOffset(shared, 4, int32At(shared, 8 * 3 + 4) + 3); // inside entry 3's text
    // The texts are picked for what a writer has to quote, escape or wrap: control bytes, quotes,
    // commas, a leading "=", outer spaces and breaks. The empty database covers a file with no
    // units.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"mixed", buildDb(Database)},
        {"every byte", buildDb({{5000, all}, {5001, all.substr(120)}, {9, all.substr(0, 40)}})},
        {"long lines", buildDb({{5000, words + words}, {1, "\xCF\xF0\xE8 " + words}, {2, words + "\r\n" + words},
                                {3, "\"quoted\", with commas, " + words}, {4, "=1+2"}, {5, " padded "}})},
        {"shared and inner texts", shared},
        {"no entries", buildDb({})},
    };
    for (const auto& [name, db] : cases) {
        SCOPED_TRACE(name);
        const std::span<const std::byte> bytes(db);
        const auto texts = kv::textdb::exportTexts(bytes);
        ASSERT_TRUE(texts);
        // The longer way round, from texts to units to writer, is the reference for exportFile,
        // which has to match it byte for byte. A change to how either format is written must
        // therefore reach both ways.
        const auto units = kv::textdb::exportUnits(*texts);
        const auto po = kv::textdb::exportFile(bytes, kv::textdb::ExportFormat::Po, {"textdb_xx.def"});
        const auto csv = kv::textdb::exportFile(bytes, kv::textdb::ExportFormat::Csv, {"textdb_xx.def"});
        ASSERT_TRUE(po && csv);
        EXPECT_EQ(po->bytes, kv::interchange::writePo(units, {"textdb_xx.def"}));
        EXPECT_EQ(csv->bytes, kv::interchange::writeCsv(units));
        EXPECT_EQ(po->texts, units.size());
        EXPECT_EQ(csv->texts, units.size());
    }
}

// Importing must be harmless by default: a file sent back as it was exported, or with each text
// copied over, may not alter the database.
TEST(TranslationImport, AnUntouchedExportOrTheSameTextsChangeNothing)
{
    const Bytes db = buildDb(Database);
    auto units = exported(db);
    const auto untouched = plan(db, units);
    EXPECT_TRUE(untouched.changes.empty());
    EXPECT_TRUE(untouched.problems.empty());
    EXPECT_EQ(untouched.untranslated, Database.size());

    // Translations equal to the stored texts, with LF where the database has CR LF.
    for (auto& u : units) {
        // The order matters: the translation loses its CRs first and the source then copies it, so
        // both sides reach the plan with LF only. "two\r\nlines" has to match as a source and
        // count as unchanged as a translation.
        u.translation = u.source;
        std::erase(u.translation, '\r');
        u.source = u.translation;
    }
    // An empty translation means untranslated even where the stored text is empty too, so the
    // entry moves from one count to the other: 6 unchanged and 1 untranslated out of 7.
    units[5].translation.clear(); // the empty text stays untranslated
    const auto same = plan(db, units);
    EXPECT_TRUE(same.changes.empty());
    EXPECT_TRUE(same.problems.empty());
    EXPECT_EQ(same.unchanged, Database.size() - 1);
    EXPECT_EQ(same.untranslated, 1u);
}

TEST(TranslationImport, LineBreaksAreTheStoredTextsOwn)
{
    // Entry 3 has CR LF, entry 8 LF; entries 1 and 2 have none and take the text area's first (CR LF).
    const Bytes db = buildDb(Database);
    // Each source has the other kind of break than the stored text and still matches, since the
    // comparison ignores the kind. The units are out of index order on purpose; the plan sorts its
    // changes by entry, so "100" comes first below.
    const std::vector<TranslationUnit> units = {unit("5001", "two\nlines", "zwei\nZeilen\r\n"),
                                                unit("8", "lf\r\nonly", "nur\r\nLF"),
                                                unit("100", "abcd", "a\nb")};
    const auto p = plan(db, units);
    ASSERT_TRUE(p.problems.empty());
    ASSERT_EQ(p.changes.size(), 3u);
    EXPECT_EQ(p.changes[0].key, "100");
    EXPECT_EQ(p.changes[0].text, kvtest::bytesOf("a\r\nb"));
    // The stored text has one break and the translation two; both become CR LF.
    EXPECT_EQ(p.changes[1].text, kvtest::bytesOf("zwei\r\nZeilen\r\n"));
    EXPECT_EQ(p.changes[2].text, kvtest::bytesOf("nur\nLF"));

    // A database whose texts hold only LF gives LF to a text that had none.
    const Bytes lfDb = buildDb({{1, "x"}, {2, "a\nb"}});
    // Entry 1 has no break to copy, so it takes the first one in the text area, the LF of entry 2.
    const auto lf = plan(lfDb, {unit("1", "x", "y\nz")});
    ASSERT_EQ(lf.changes.size(), 1u);
    EXPECT_EQ(lf.changes[0].text, kvtest::bytesOf("y\nz"));
}

TEST(TranslationImport, MixedBreaksAndLoneCrComeBackExactlyThroughPo)
{
    // Entry 4 holds all three kinds of break in one text, entry 3 only lone CRs, and entry 5 none.
    const Bytes db = buildDb({{1, "crlf\r\nx"}, {2, "lf\nx"}, {3, "lone\rcr\r"}, {4, "a\r\nb\nc\rd"}, {5, "no break"}});
    const auto file = kv::textdb::exportFile(std::span<const std::byte>(db), kv::textdb::ExportFormat::Po, {"p"});
    ASSERT_TRUE(file);
    // Three of the texts hold a CR, yet the file may not contain the escape for it.
    EXPECT_EQ(file->bytes.find("\\r"), std::string::npos) << file->bytes;
    const auto read = kv::interchange::readPo(file->bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(plan(db, *read).untranslated, 5u);

    // A program that copies each source into its translation, LF for every break (as msgen,
    // polib or Poedit do): nothing changes.
    auto copied = *read;
    // CR LF and a lone CR both become LF, so "a\r\nb\nc\rd" turns into "a\nb\nc\nd". The kinds of
    // break are lost in the translation, and the plan has to recover them from the stored text.
    for (auto& u : copied) {
        u.translation.clear();
        for (std::size_t i = 0; i < u.source.size(); ++i)
            if (!(u.source[i] == '\r' && i + 1 < u.source.size() && u.source[i + 1] == '\n'))
                u.translation += u.source[i] == '\r' ? '\n' : u.source[i];
    }
    const auto same = plan(db, copied);
    EXPECT_TRUE(same.changes.empty());
    EXPECT_TRUE(same.problems.empty());
    EXPECT_EQ(same.unchanged, 5u);

    // A translation gets the stored text's breaks in turn when it has as many, else its first.
    const auto p = plan(db, {unit("4", (*read)[3].source, "A\nB\nC\nD"), unit("3", (*read)[2].source, "x\ny"),
                             unit("5", "no break", "E\nF")});
    ASSERT_EQ(p.changes.size(), 3u);
    // One break against the stored two: the counts differ, so the first stored break, a CR, is
    // used.
    EXPECT_EQ(p.changes[0].text, kvtest::bytesOf("x\ry"));
    // Three breaks against three: CR LF, LF and CR are given out in turn.
    EXPECT_EQ(p.changes[1].text, kvtest::bytesOf("A\r\nB\nC\rD"));
    // Entry 5 has no break of its own and takes the text area's first, the CR LF of entry 1.
    EXPECT_EQ(p.changes[2].text, kvtest::bytesOf("E\r\nF"));
    // One break against three falls back to the first, CR LF, rather than to the last or the
    // commonest.
    const auto fewer = plan(db, {unit("4", (*read)[3].source, "A\nB")});
    ASSERT_EQ(fewer.changes.size(), 1u);
    EXPECT_EQ(fewer.changes[0].text, kvtest::bytesOf("A\r\nB"));
}

TEST(TranslationImport, CountsAndEveryProblemKind)
{
    const Bytes db = buildDb(Database);
    const std::string source = utf8("\xCF\xF0\xE8\xE2\xE5\xF2");
    struct Case {
        const char* name;
        std::vector<TranslationUnit> units;
        std::vector<ImportProblemKind> problems;
        std::size_t changes;
    };
    // Some expectations are easy to misread. A duplicate key stops both of its units, but "7"
    // between them still changes. "Err:502" is a spreadsheet error while "Err:5020" is ordinary
    // text, which gives five problems and one change. The text with two check marks and an emoji
    // gives two problems, one for each different character. A translation equal to the stored text
    // is unchanged even when its source is out of date.
    const std::vector<Case> cases = {
        {"a change", {unit("5000", source, "Hello")}, {}, 1},
        {"untranslated", {unit("5000", source, "")}, {}, 0},
        {"fuzzy", {unit("5000", source, "Hello", true)}, {}, 0},
        {"source changed", {unit("5000", "old text", "Hello")}, {ImportProblemKind::SourceChanged}, 0},
        {"the unchanged check comes before the source", {unit("5000", "old text", source)}, {}, 0},
        {"unknown key", {unit("4242", "x", "y"), unit("100#3", "x", "y")},
         {ImportProblemKind::UnknownKey, ImportProblemKind::UnknownKey}, 0},
        {"not a key", {unit("abc", "x", "y"), unit("100#1", "x", "y")},
         {ImportProblemKind::NotAKey, ImportProblemKind::NotAKey}, 0},
        {"duplicate key stops both", {unit("5000", source, "A"), unit("7", "", "z"), unit("5000", source, "B")},
         {ImportProblemKind::DuplicateKey, ImportProblemKind::DuplicateKey}, 1},
        {"spreadsheet error values",
         {unit("5000", source, "#NAME?"), unit("5001", "two\nlines", "Err:502"), unit("100", "abcd", "#REF!"),
          unit("6000", "end", "#VALUE!"), unit("7", "", "#N/A"), unit("8", "lf\nonly", "Err:5020")},
         {ImportProblemKind::SpreadsheetError, ImportProblemKind::SpreadsheetError, ImportProblemKind::SpreadsheetError,
          ImportProblemKind::SpreadsheetError, ImportProblemKind::SpreadsheetError},
         1},
        {"a source cut at the cell limit", {unit("5000", std::string(kv::textdb::SpreadsheetCellLimit, 'x'), "y")},
         {ImportProblemKind::SourceChanged}, 0},
        {"characters outside Windows-1251", {unit("5000", source, "\u2713 ok \U0001F600 \u2713")},
         {ImportProblemKind::OutsideCp1251, ImportProblemKind::OutsideCp1251}, 0},
        {"a zero character", {unit("5000", source, std::string("a\0b", 3))}, {ImportProblemKind::ZeroCharacter}, 0},
        {"the second occurrence by its key", {unit("100#2", "again", "wieder")}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = plan(db, c.units);
        EXPECT_EQ(kinds(p), c.problems);
        EXPECT_EQ(p.changes.size(), c.changes);
        // The counts split the units without overlap. The number of problems would not do in this
        // sum, because one unit can have several: the text with two foreign characters has two
        // problems but adds 1 to withProblems.
        EXPECT_EQ(p.changes.size() + p.unchanged + p.untranslated + p.fuzzy.size() + p.withProblems, c.units.size());
    }

    // A spreadsheet cuts a CSV cell at its limit: the stored text is longer than the source.
    const std::string longText(70000, 'w');
    // 70000 characters are more than the 65 535 that the message below names, so both a cut and a
    // whole text can be tried.
    const Bytes longDb = buildDb({{1, longText}});
    // The source is as long as the limit and is the beginning of the stored text. Both are needed
    // for SourceCut; the row of x characters above has the length but not the text, and is
    // SourceChanged.
    const auto cut = plan(longDb, {unit("1", longText.substr(0, kv::textdb::SpreadsheetCellLimit), "t"),});
    EXPECT_EQ(kinds(cut), std::vector{ImportProblemKind::SourceCut});
    EXPECT_NE(kv::textdb::describeProblem(cut.problems[0]).find("the first 65 535 characters"), std::string::npos);
    // The source is whole here, and the translation alone is exactly as long as the limit, which
    // marks it as cut.
    const auto cutTranslation = plan(longDb, {unit("1", longText, std::string(kv::textdb::SpreadsheetCellLimit, 'y'))});
    EXPECT_EQ(kinds(cutTranslation), std::vector{ImportProblemKind::TranslationCut});
    // A translation longer than the limit cannot have been cut at it, so it is accepted.
    const auto whole = plan(longDb, {unit("1", longText, std::string(70000, 'y'))});
    EXPECT_EQ(whole.changes.size(), 1u);

    const auto duplicate = plan(db, {unit("5000", source, "A"), unit("5000", source, "B")});
    ASSERT_EQ(duplicate.problems.size(), 2u);
    EXPECT_EQ(duplicate.withProblems, 2u);
    const auto error = plan(db, {unit("5000", source, "#NAME?")});
    ASSERT_EQ(error.problems.size(), 1u);
    // Only the beginning of the message is compared, so the advice after it can be reworded
    // freely.
    EXPECT_EQ(kv::textdb::describeProblem(error.problems[0]).substr(0, 26), "5000: the translation is \"");
    // A message without a key is named by its line.
    auto keyless = unit("", "x", "y");
    keyless.line = 12;
    const auto noKey = plan(db, {keyless});
    ASSERT_EQ(noKey.problems.size(), 1u);
    EXPECT_EQ(kv::textdb::describeProblem(noKey.problems[0]).substr(0, 16), "line 12: no key:");

    // One unit for each outcome. "6000" has a usable translation, but the fuzzy mark keeps it out
    // of the changes and puts its key in a list, where the other outcomes have a plain count.
    const auto counted = plan(db, {unit("5000", source, "Hello"), unit("5001", "two\nlines", ""),
                                   unit("6000", "end", "x", true), unit("100", "abcd", "abcd")});
    EXPECT_EQ(counted.changes.size(), 1u);
    EXPECT_EQ(counted.untranslated, 1u);
    EXPECT_EQ(counted.fuzzy, (std::vector<kv::textdb::KeyInFile>{{"6000", 0}}));
    EXPECT_EQ(counted.unchanged, 1u);

    const auto outside = plan(db, {unit("5000", source, "\u2713")});
    ASSERT_EQ(outside.problems.size(), 1u);
    // The character is kept both as UTF-8 and as a code point; the message shows the two together.
    EXPECT_EQ(outside.problems[0].character, "\u2713");
    EXPECT_EQ(outside.problems[0].code, U'\u2713');
    EXPECT_EQ(kv::textdb::describeProblem(outside.problems[0]),
              "5000: character \"\u2713\" (U+2713) is not in Windows-1251");
}

TEST(TranslationImport, ByKeyAppliesWhereTheSourceDiffersAndListsIt)
{
    const Bytes db = buildDb(Database);
    // The stored text is "end". Without byKey the unit would be SourceChanged and give no change;
    // with it the change is made and the key goes to sourceDiffers, apart from the problems.
    const auto p = plan(db, {unit("6000", "the end", "fin")}, true);
    EXPECT_TRUE(p.problems.empty());
    ASSERT_EQ(p.sourceDiffers.size(), 1u);
    EXPECT_EQ(p.sourceDiffers[0].key, "6000");
    ASSERT_EQ(p.changes.size(), 1u);
    EXPECT_EQ(p.changes[0].text, kvtest::bytesOf("fin"));
}

TEST(TranslationImport, EntriesSharingOrOverlappingTexts)
{
    // Entry 1 shares entry 3's start; entry 6 points into entry 5's text "again"; entry 7 is empty
    // at entry 2's zero byte.
    Bytes db = buildDb(Database);
    // The offsets are read before any is altered. Texts lie back to back in a new database, so the
    // byte before entry 3's text is entry 2's zero.
    const auto t3 = int32At(db, 8 * 3 + 4);
    const auto t5 = int32At(db, 8 * 5 + 4);
    const auto zero2 = int32At(db, 8 * 3 + 4) - 1;
    setOffset(db, 1, t3);
    // Two bytes into "again" leaves "ain", so entries 5 and 6 end at the same zero byte.
    setOffset(db, 6, t5 + 2);
    setOffset(db, 7, zero2);
    const std::string s3 = "two\r\nlines";
    const std::string s2 = utf8("\xCF\xF0\xE8\xE2\xE5\xF2");
    struct Case {
        const char* name;
        std::vector<TranslationUnit> units;
        // Each problem's kind, the translated key it is listed under, and the other key it names.
        std::vector<std::tuple<ImportProblemKind, std::string, std::string>> problems;
        std::size_t changes;
    };
    // Entries with one start are one text: naming either changes both, and naming both works only
    // if they agree. Leaving "100" as it is counts as a wish too, so "5001" conflicts with it and
    // is the only one listed. An overlap is found from either side, whether the changed text
    // contains another start or lies in another text. Text written at entry 2's zero byte would
    // lengthen entry 2, so "8" is refused, while a change of "5000" just moves that empty text
    // along.
    const std::vector<Case> cases = {
        {"a shared text changes for both", {unit("5001", s3, "X")}, {}, 1},
        {"both named with one translation", {unit("100", s3, "X"), unit("5001", s3, "X")}, {}, 2},
        {"different translations conflict, each naming the other", {unit("100", s3, "X"), unit("5001", s3, "Y")},
         {{ImportProblemKind::Conflict, "100", "5001"}, {ImportProblemKind::Conflict, "5001", "100"}}, 0},
        {"a translation against an unchanged one conflicts", {unit("100", s3, s3), unit("5001", s3, "Y")},
         {{ImportProblemKind::Conflict, "5001", "100"}}, 0},
        {"an entry pointing inside the changed text", {unit("100#2", "again", "AGAIN")},
         {{ImportProblemKind::Overlap, "100#2", "7"}}, 0},
        {"the tail of another text changes", {unit("7", "ain", "AIN")}, {{ImportProblemKind::Overlap, "7", "100#2"}}, 0},
        {"an empty text at the changed text's zero stays empty", {unit("5000", s2, "Hi")}, {}, 1},
        {"the empty text at another's zero changes", {unit("8", "", "more")},
         {{ImportProblemKind::Overlap, "8", "5000"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = plan(db, c.units);
        ASSERT_EQ(p.problems.size(), c.problems.size());
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_EQ(p.problems[i].kind, std::get<0>(c.problems[i]));
            EXPECT_EQ(p.problems[i].key, std::get<1>(c.problems[i]));
            EXPECT_EQ(p.problems[i].otherKey, std::get<2>(c.problems[i]));
        }
        EXPECT_EQ(p.changes.size(), c.changes);
        // Every unit of the file is in exactly one count.
        EXPECT_EQ(p.changes.size() + p.unchanged + p.untranslated + p.fuzzy.size() + p.withProblems, c.units.size());
        // Where each change was refused the list is empty, and the import must then give every
        // entry back as it was.
        const auto applied = kv::textdb::applyImport(db, p.changes);
        ASSERT_TRUE(applied);
        const auto after = kvtest::readEntries(*applied);
        // No entry that the file does not name, or that follows a shared start, shows other bytes.
        const auto before = kvtest::readEntries(db);
        for (std::size_t e = 0; e < after.size(); ++e) {
            // Starts are compared in the database before the import, since offsets move during it.
            // An entry counts as named if it or another with its start is in the plan.
            const bool named = std::any_of(p.changes.begin(), p.changes.end(), [&](const auto& ch) {
                return ch.entry == e + 1 || int32At(db, 8 * ch.entry + 4) == int32At(db, 8 * (e + 1) + 4);
            });
            if (!named) {
                EXPECT_EQ(after[e], before[e]) << "entry " << e + 1;
            }
        }
    }
}

// applyImport checks the changes itself and does not rely on their coming from planImport.
TEST(TranslationImport, ApplyRefusesChangesThatOverlapOrNameAnotherEntry)
{
    Bytes db = buildDb(Database);
    setOffset(db, 1, int32At(db, 8 * 3 + 4));
    const auto x = kvtest::bytesOf("X");
    const auto y = kvtest::bytesOf("Y");
    using Change = kv::textdb::TextChange;
    // Each list breaks one rule: two texts for one start, an id that entry 2 does not have, entry
    // 8 of seven, and a zero byte that would end the text after its first character. The whole
    // list is refused, not just the bad change.
    const std::vector<std::pair<const char*, std::vector<Change>>> cases = {
        {"one shared text two ways", {{1, 100, "100", x}, {3, 5001, "5001", y}}},
        {"another id", {{2, 5999, "5999", x}}},
        {"past the index", {{8, 1, "1", x}}},
        {"a zero byte", {{2, 5000, "5000", kvtest::bytesOf({65, 0, 66})}}},
    };
    for (const auto& [name, changes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(kv::textdb::applyImport(db, changes));
    }
}

// Databases of a few entries, some sharing a start, some empty, texts of any byte 1 ... 255; a
// random set of changes. The one-pass import gives what the single change, entry by entry, gives.
TEST(TranslationImport, OnePassEqualsTheSingleChangesInIndexOrder)
{
    // The seed is fixed and the generator's sequence is set by the C++ standard, so the round
    // number in a failure message leads back to the same database.
    std::mt19937 random(20261224);
    // Gives 0 to n - 1; n must be above zero.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Length 0 to most. About a quarter of the bytes are made breaks, half LF and half CR, so
    // pairs and lone ones come up often; the rest are 1 to 255, never the zero that would end the
    // text early.
    const auto text = [&](int most) {
        std::string s(static_cast<std::size_t>(pick(most + 1)), ' ');
        for (auto& c : s)
            c = static_cast<char>(pick(4) == 0 ? (pick(2) ? '\n' : '\r') : 1 + pick(255));
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<DbEntry> entries;
        const int n = 1 + pick(8);
        // Up to eight entries draw from four ids, so repeated ids and keys with "#n" are common.
        for (int i = 0; i < n; ++i)
            entries.push_back({static_cast<std::int32_t>(pick(4)), text(6)});
        Bytes db = buildDb(entries);
        // Some entries share an earlier entry's start (so the texts are no longer back to back).
        const bool backToBack = pick(3) == 0;
        // Starts at the second entry, since the first has no earlier one to share with. 1 +
        // pick(i) is an entry from 1 to i, always before entry i + 1. Any place in the text area
        // is a valid start, because the file's last byte is a zero.
        for (int i = 1; i < n && !backToBack; ++i) {
            if (pick(4) == 0)
                setOffset(db, static_cast<std::size_t>(i + 1), int32At(db, 8 * static_cast<std::size_t>(1 + pick(i)) + 4));
            else if (pick(6) == 0) // anywhere in the text area: inside a text or at a zero byte
                setOffset(db, static_cast<std::size_t>(i + 1), 8 * (n + 1) + pick(static_cast<int>(db.size()) - 8 * (n + 1)));
        }
        auto units = exported(db);
        // About half the units get a translation, which may come out empty and so stay
        // untranslated; one in eight of those also gets a source that no longer matches.
        for (auto& u : units) {
            if (pick(2) == 0) {
                u.translation = kv::interchange::toUtf8(kv::decodeCp1251(kvtest::bytesOf(text(9))));
                if (pick(8) == 0)
                    u.source = "stale";
            }
        }
        // In about a quarter of the rounds byKey lets the stale sources through as changes.
        const auto p = plan(db, units, pick(4) == 0);
        const auto once = kv::textdb::applyImport(db, p.changes);
        ASSERT_TRUE(once);
        Bytes single = db;
        Bytes byTheRule = db;
        // Each change is applied to the result of the one before it. The offsets move on the way,
        // but entry numbers stay fixed, so a change still finds its entry.
        for (const auto& change : p.changes) {
            auto ruled = changedByTheRule(byTheRule, change.entry, change.text);
            ASSERT_TRUE(ruled) << "round " << round;
            byTheRule = std::move(*ruled);
            auto next = kv::textdb::changeTextBytes(single, {change.entry, change.id}, change.text);
            ASSERT_TRUE(next);
            single = std::move(*next);
        }
        // Whole files are compared, index included, so a wrong offset fails even if the texts read
        // the same.
        ASSERT_EQ(*once, byTheRule) << "round " << round;
        ASSERT_EQ(*once, single) << "round " << round;

        // Each translation alone: the plan lists an overlap exactly when the single change refuses
        // it for the entry it would give other bytes.
        for (const auto& u : units) {
            // An empty translation asks for nothing, and a stale source would be refused for a
            // reason the single change knows nothing of.
            if (u.translation.empty() || u.source == "stale")
                continue;
            const auto alone = plan(db, {u});
            const bool overlap = std::any_of(alone.problems.begin(), alone.problems.end(),
                                             [](const auto& q) { return q.kind == ImportProblemKind::Overlap; });
            // The translation equals the stored text, so there is nothing to compare.
            if (!overlap && alone.changes.empty())
                continue;
            const auto key = kv::textdb::parseEntryKey(u.key);
            ASSERT_TRUE(key);
            // The units are still in export order, so a unit's position plus one is its entry. The
            // loop has to go by reference for this subtraction to work.
            const auto entry = static_cast<std::uint32_t>(&u - units.data() + 1);
            // An overlap leaves no change to take the bytes from, so they are encoded from the
            // translation directly.
            const Bytes text = overlap ? kv::encodeCp1251(kv::interchange::toUtf16(u.translation)) : alone.changes[0].text;
            const auto changed = kv::textdb::changeTextBytes(db, {entry, key->id}, text);
            EXPECT_EQ(changed.has_value(), !overlap) << "round " << round << ", key " << u.key;
            if (overlap && !changed) {
                // The refusal must also have the matching reason, not just any error.
                EXPECT_EQ(changed.error().kind, kv::textdb::TextDbErrorKind::OtherEntryInText);
            }
        }
    }
}
