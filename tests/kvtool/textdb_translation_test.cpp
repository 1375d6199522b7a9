// SPDX-License-Identifier: MIT
// kvtool textdb export and import: the whole round trip through PO and CSV files, through programs
// that nobody here wrote (gettext's msgfmt, msgmerge, msgcat; Python's csv module), the plan's
// lines and the exit status.
#include "kvtool_harness.h"

#include "interchange/csv.h"
#include "interchange/po.h"
#include "support/file_size_limit.h"
#include "textdb_fixture.h"
#include "workbook/translation_workbook.h"
#include "workbook/workbook_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using kvtest::buildDb;
using kvtest::Bytes;
using kvtest::DbEntry;
using kvtest::runKvtool;

namespace {

// Gives 255 characters and leaves out byte 0. LF (10) comes before CR (13) with two bytes between
// them, so the text holds a lone LF and a lone CR, besides the quote and the backslash that the
// file formats must escape.
std::string every1To255()
{
    std::string all;
    // The counter is an int because an unsigned char would wrap to 0 after 255 and the loop would
    // not end.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    return all;
}

// Cyrillic (Windows-1251), CR LF and LF texts, empty texts, a repeated id, every byte 1 ... 255.
const std::vector<DbEntry> Database = {
    {100, "abcd"},        {5000, "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"}, {5001, "two\r\nlines\r\n"},
    {5002, ""},           {6000, "end"},                                   {100, "again \"quoted\", with comma"},
    {7, "lf\nonly\n"},    {8, every1To255()},                              {9, ""}};

// Binary mode keeps CR LF as it is on every platform. A file that cannot be opened gives an empty
// string, which the readers then get to judge.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a later command opens the file.
    std::ofstream(path, std::ios::binary) << text;
}

std::string p(const fs::path& path) { return path.string(); }

struct Files {
    // dir must stay declared before db: members are initialized in this order, and db takes its
    // path from dir.
    kvtest::TempDir dir;
    fs::path db = dir.file("textdb_en.def");
    explicit Files(const Bytes& bytes) { kvtest::writeFile(db, bytes); }
};

// Runs a shell command of programs that may be missing; false when it fails.
bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Asks for the version only to learn whether the program starts; its output is thrown away.
bool have(const char* program) { return shell(std::string(program) + " --version >/dev/null 2>&1"); }

// Reads an exported file with the project's own reader. On a parse error it records a test failure
// and returns no units, so a caller that needs them must not take an empty result for an empty
// database.
std::vector<kv::interchange::TranslationUnit> units(const fs::path& path)
{
    const std::string text = readText(path);
    // The extension is compared exactly, and anything but .csv and .xlsx is read as PO. That
    // covers .pot, and also TEXTS.PO, whose extension in capitals matches neither.
    auto read = path.extension() == ".csv"    ? kv::interchange::readCsv(text)
                : path.extension() == ".xlsx" ? kv::workbook::readWorkbookUnits(text)
                                              : kv::interchange::readPo(text);
    EXPECT_TRUE(read) << p(path) << ": " << (read ? "" : read.error().message);
    return read ? *read : std::vector<kv::interchange::TranslationUnit>{};
}

} // namespace

TEST(KvtoolTextDbTranslation, AnUntouchedExportImportsAsNoChange)
{
    // The name alone tells the export which format to write. TEXTS.PO checks that capitals are
    // accepted, and .pot that a template can be imported as well.
    for (const char* name : {"texts.po", "texts.pot", "texts.csv", "TEXTS.PO", "texts.xlsx"}) {
        SCOPED_TRACE(name);
        const Bytes original = buildDb(Database);
        // Each format starts from a fresh folder and database, so no name finds the files of the
        // one before it.
        const Files f(original);
        const auto out = f.dir.file(name);
        const auto exported = runKvtool({"textdb", "export", p(f.db), p(out)});
        ASSERT_EQ(exported.status, 0) << exported.err;
        // All nine entries must come out, with the repeated id 100 as two units and the empty
        // texts as units of their own.
        EXPECT_EQ(units(out).size(), Database.size());
        const auto imported = runKvtool({"textdb", "import", p(f.db), p(out)});
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_NE(imported.out.find("0 to change"), std::string::npos) << imported.out;
        // With nothing to change, the database must keep its very bytes.
        EXPECT_EQ(kvtest::readFile(f.db), original);
    }
}

TEST(KvtoolTextDbTranslation, EveryTextTranslatedComesBackByteForByte)
{
    // Each text is translated to itself with "!" added (the empty ones too); line breaks come back
    // as stored, and every byte 1 ... 255 survives the trip through UTF-8.
    for (const char* name : {"texts.po", "texts.csv", "texts.xlsx"}) {
        SCOPED_TRACE(name);
        const Files f(buildDb(Database));
        const auto file = f.dir.file(name);
        ASSERT_EQ(runKvtool({"textdb", "export", p(f.db), p(file)}).status, 0);
        // The units are read back from the export instead of being built by hand, so their keys
        // and images are the ones the import expects.
        auto translated = units(file);
        // The added mark makes even an empty text's translation non-empty: "" becomes "!". An
        // empty translation could not be told from a missing one.
        for (auto& u : translated)
            u.translation = u.source + "!";
        if (file.extension() == ".xlsx") {
            std::vector<kv::workbook::TableRow> rows;
            // The workbook writer takes rows and not units, so the four columns are copied over
            // one by one.
            for (const auto& u : translated)
                rows.push_back({u.key, u.image, u.source, u.translation});
            const auto workbook = kv::workbook::writeTranslationWorkbook(rows, f.dir.path());
            ASSERT_TRUE(workbook);
            writeText(file, workbook->bytes);
        } else {
            writeText(file, file.extension() == ".csv" ? kv::interchange::writeCsv(translated)
                                                       : kv::interchange::writePo(translated, {"textdb_en.def"}));
        }
        const auto imported = runKvtool({"textdb", "import", p(f.db), p(file)});
        ASSERT_EQ(imported.status, 0) << imported.err << imported.out;
        // The import must keep the order and the repeated id, so the expected file is the same
        // list with "!" added to each text. For example, "two\r\nlines\r\n" becomes
        // "two\r\nlines\r\n!", with its CR LF intact.
        std::vector<DbEntry> expected = Database;
        for (auto& e : expected)
            e.text += "!";
        EXPECT_EQ(kvtest::readFile(f.db), buildDb(expected));
    }
}

TEST(KvtoolTextDbTranslation, EveryPoExportPassesMsgfmtCheck)
{
    if (!have("msgfmt"))
        GTEST_SKIP() << "gettext's msgfmt is not installed";
    const Files f(buildDb(Database));
    const auto po = f.dir.file("texts.po");
    ASSERT_EQ(runKvtool({"textdb", "export", p(f.db), p(po)}).status, 0);
    // This asks for msgfmt's own exit status. The pipe below returns the status of grep, so by
    // itself it would also pass if msgfmt failed without printing a warning.
    EXPECT_TRUE(shell("msgfmt --check -o /dev/null '" + p(po) + "' 2>/dev/null"));
    // Not a warning either: the header names the languages, no text holds a \r.
    EXPECT_FALSE(shell("msgfmt --check -o /dev/null '" + p(po) + "' 2>&1 | grep -q warning"));
}

TEST(KvtoolTextDbTranslation, AnOldTranslationCarriedOverByMsgmergeAndJoinedByMsgcat)
{
    if (!have("msgmerge") || !have("msgcat"))
        GTEST_SKIP() << "gettext's msgmerge or msgcat is not installed";
    // Version 1 of the database, translated whole.
    const std::vector<DbEntry> v1 = {{5000, "First"}, {5001, "Second\r\nline"}, {5002, "Third"}, {6000, "end"}};
    const Files f(buildDb(v1));
    const auto oldPo = f.dir.file("old.po");
    ASSERT_EQ(runKvtool({"textdb", "export", p(f.db), p(oldPo)}).status, 0);
    // The translations are filled in through the project's reader and writer, which leaves a
    // complete old.po for msgmerge to draw on.
    auto translated = units(oldPo);
    for (auto& u : translated)
        u.translation = "T:" + u.source;
    writeText(oldPo, kv::interchange::writePo(translated, {"textdb_en.def"}));

    // Version 2: one text changed, one added before the end marker.
    const std::vector<DbEntry> v2 = {{5000, "First"}, {5001, "Second\r\nline"}, {5002, "Third, changed"},
                                     {5003, "Fourth"}, {6000, "end"}};
    // The new version takes the place of the old one under the same name, as an updated database
    // would.
    kvtest::writeFile(f.db, buildDb(v2));
    const auto newPot = f.dir.file("new.pot");
    const auto merged = f.dir.file("merged.po");
    ASSERT_EQ(runKvtool({"textdb", "export", p(f.db), p(newPot)}).status, 0);
    // msgmerge takes the old translations first and the new template second. The result has the
    // template's messages, with the old translations filled in where they fit.
    ASSERT_TRUE(shell("msgmerge --quiet -o '" + p(merged) + "' '" + p(oldPo) + "' '" + p(newPot) + "' 2>/dev/null"));

    // The unchanged texts take their translation; the changed one comes back fuzzy (skipped), the
    // new one untranslated or fuzzy.
    const auto imported = runKvtool({"textdb", "import", p(f.db), p(merged)});
    // Fuzzy and untranslated messages are no problems to the import, so the status is 0 and the
    // other texts are written.
    ASSERT_EQ(imported.status, 0) << imported.err << imported.out;
    std::vector<DbEntry> expected = v2;
    // Entries 0, 1 and 4 are the ids 5000, 5001 and 6000, whose source did not change. Entries 2
    // and 3, the changed 5002 and the new 5003, stay as version 2 has them.
    expected[0].text = "T:First";
    expected[1].text = "T:Second\r\nline";
    expected[4].text = "T:end";
    EXPECT_EQ(kvtest::readEntries(kvtest::readFile(f.db)), expected);

    // msgcat joins two partial translations into one file.
    const auto part1 = f.dir.file("part1.po");
    const auto part2 = f.dir.file("part2.po");
    const auto joined = f.dir.file("joined.po");
    auto units2 = units(newPot);
    // The template has five units: the first part takes 5000 and 5001, the second takes 5002, 5003
    // and 6000. No text is in both parts.
    std::vector<kv::interchange::TranslationUnit> a(units2.begin(), units2.begin() + 2);
    std::vector<kv::interchange::TranslationUnit> b(units2.begin() + 2, units2.end());
    for (auto& u : a)
        u.translation = "A";
    for (auto& u : b)
        u.translation = "B";
    writeText(part1, kv::interchange::writePo(a, {"textdb_en.def"}));
    writeText(part2, kv::interchange::writePo(b, {"textdb_en.def"}));
    // The earlier import changed some texts, so version 2 is put back. Otherwise the source texts
    // in the joined file would no longer match the database.
    kvtest::writeFile(f.db, buildDb(v2));
    // With --use-first, a message found in both files takes the first file's version, and msgcat
    // does not merge the two into one marked text.
    ASSERT_TRUE(shell("msgcat --use-first -o '" + p(joined) + "' '" + p(part1) + "' '" + p(part2) + "' 2>/dev/null"));
    const auto cat = runKvtool({"textdb", "import", p(f.db), p(joined)});
    ASSERT_EQ(cat.status, 0) << cat.err << cat.out;
    // Each text shows which part it came from. 5001 loses its line break, because its translation
    // "A" has none.
    const std::vector<DbEntry> joinedTexts = {{5000, "A"}, {5001, "A"}, {5002, "B"}, {5003, "B"}, {6000, "B"}};
    EXPECT_EQ(kvtest::readFile(f.db), buildDb(joinedTexts));
}

TEST(KvtoolTextDbTranslation, ACsvWrittenByPythonsExcelDialectImports)
{
    if (!shell("python3 -c 'import csv' 2>/dev/null"))
        GTEST_SKIP() << "python3 is not installed";
    const Files f(buildDb(Database));
    const auto csvFile = f.dir.file("texts.csv");
    // The script is written to a file and not passed on the command line, which spares its quotes
    // and backslashes from the shell.
    const auto script = f.dir.file("translate.py");
    ASSERT_EQ(runKvtool({"textdb", "export", p(f.db), p(csvFile)}).status, 0);
    // Reads the export, puts the columns in another order, translates 5000 and 7, writes it back
    // in the Excel dialect (CR LF rows, minimal quoting), without the byte-order mark.
    writeText(script, "import csv, sys\n"
                      "rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                      "for r in rows:\n"
                      "    if r['key'] == '5000': r['translation'] = '\\u041c\\u0438\\u0440, \"\\u0434\\u0430\"'\n"
                      "    if r['key'] == '7': r['translation'] = 'new\\nlines\\n'\n"
                      "with open(sys.argv[1], 'w', encoding='utf-8', newline='') as out:\n"
                      "    w = csv.DictWriter(out, ['translation', 'source', 'key', 'image'], dialect='excel')\n"
                      "    w.writeheader()\n"
                      "    w.writerows(rows)\n");
    // The script replaces the export in place. It can do so because it reads the rows into a list
    // before it opens the same path for writing, which empties the file.
    ASSERT_TRUE(shell("python3 '" + p(script) + "' '" + p(csvFile) + "'"));
    // The columns now stand as translation, source, key, image, so the import has to find them by
    // the header row and not by position.
    const auto imported = runKvtool({"textdb", "import", p(f.db), p(csvFile)});
    ASSERT_EQ(imported.status, 0) << imported.err << imported.out;
    std::vector<DbEntry> expected = Database;
    // Entry 1 is id 5000. The script wrote Unicode, and the database must hold Windows-1251:
    // U+041C, U+0438, U+0440 become the bytes CC, E8, F0. The comma and the quotes make the csv
    // module quote the field.
    expected[1].text = "\xCC\xE8\xF0, \"\xE4\xE0\"";
    // Entry 6 is id 7, whose stored text breaks its lines with LF alone, so the new text must not
    // gain a CR.
    expected[6].text = "new\nlines\n";
    EXPECT_EQ(kvtest::readFile(f.db), buildDb(expected));
}

TEST(KvtoolTextDbTranslation, ThePlanTheWriteAndTheExitStatus)
{
    // The header is the message with an empty msgid and names the character set. It takes three
    // lines with the blank one, which matters for the line numbers expected below.
    const std::string header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    // The arguments go into the PO text unescaped, so a line break in a message has to be passed
    // as a backslash and an n.
    const auto message = [](const char* key, const char* source, const char* translation) {
        return std::string("msgctxt \"") + key + "\"\nmsgid \"" + source + "\"\nmsgstr \"" + translation + "\"\n\n";
    };
    const std::string good = header + message("100", "abcd", "ABCD");
    // One good message and three with a problem each: no entry has the key 4242, the text of 6000
    // is "end" and not "stale", and the translation for 7 has a character that Windows-1251 lacks.
    const std::string problems = good + message("4242", "x", "y") + message("6000", "stale", "END") +
                                 message("7", "lf\\nonly\\n", "\xE2\x9C\x93");
    struct Case {
        const char* name;
        std::string po;
        std::vector<std::string> flags;
        // 0 means that the import did its work or had nothing to do, 1 that problems stopped it, 2
        // that the file could not be read as PO.
        int status;
        // Whether the database's bytes change. A dry run may end with status 0 and still write
        // nothing, so the status alone does not tell.
        bool written;
        std::vector<std::string> out; // lines expected in the output
    };
    const std::vector<Case> cases = {
        {"a change", good, {}, 0, true, {"1 to change"}},
        {"a dry run writes nothing", good, {"--dry-run"}, 0, false, {"1 to change"}},
        {"problems stop the write", problems, {}, 1, false,
         {"4242: unknown key", "6000: source changed: the database's text is no longer the file's source text\n",
          "7: character \"\xE2\x9C\x93\" (U+2713) is not in Windows-1251", "3 with problems"}},
        {"one problem", good + message("4242", "x", "y"), {}, 1, false, {"1 with a problem\n"}},
        {"problems skipped", problems, {"--skip-problems"}, 0, true, {"1 to change"}},
        {"problems in a dry run", problems, {"--dry-run", "--skip-problems"}, 0, false, {"3 with problems"}},
        {"fuzzy messages are named", header + "#, fuzzy\n" + message("100", "abcd", "ABCD"), {}, 0, false,
         {"100: marked fuzzy, left out (line 5)", "1 fuzzy"}},
        {"a verbose dry run shows each change", good + message("7", "lf\\nonly\\n", "neu\\nzwei"),
         {"--dry-run", "--verbose"}, 0, false,
         {"100: changes\n  - abcd\n  + ABCD\n", "7: changes\n  - lf\n  - only\n  - \n  + neu\n  + zwei\n"}},
        {"by key", header + message("6000", "stale", "END"), {"--by-key"}, 0, true,
         {"6000: source differs", "1 to change"}},
        {"a file that does not parse", header + "msgctxt \"100\"\nmsgid \"abcd\nmsgstr \"\"\n", {}, 2, false, {}},
        {"plural forms", header + "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"c\"\n", {}, 2, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own database, because some of them write to it.
        const Bytes original = buildDb(Database);
        const Files f(original);
        const auto po = f.dir.file("in.po");
        writeText(po, c.po);
        std::vector<std::string> arguments = {"textdb", "import", p(f.db), p(po)};
        arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
        const auto run = runKvtool(arguments);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        // Compares the bytes for any change at all; which texts change is checked through the
        // plan's lines.
        EXPECT_EQ(kvtest::readFile(f.db) != original, c.written);
        for (const auto& line : c.out)
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
        if (c.status == 2) {
            // "kvtool: FILE:LINE:COLUMN: message"
            EXPECT_NE(run.err.find(p(po) + ":"), std::string::npos) << run.err;
        }
    }
}

TEST(KvtoolTextDbTranslation, UsageAndUnreadableFilesExitWithTwo)
{
    const Files f(buildDb(Database));
    const auto po = f.dir.file("t.po");
    ASSERT_EQ(runKvtool({"textdb", "export", p(f.db), p(po)}).status, 0);
    // This file exists and can be opened, so its two rows test a database that is refused for its
    // content and not for being absent.
    Bytes damaged = buildDb(Database, 1000);
    const auto bad = f.dir.file("bad.def");
    kvtest::writeFile(bad, damaged);
    // The rows cover a missing argument, an extension that names no format, an unknown flag, files
    // that do not exist and a damaged database, for both commands where it applies.
    const std::vector<std::vector<std::string>> cases = {
        {"textdb", "export", p(f.db)},
        {"textdb", "export", p(f.db), p(f.dir.file("t.doc"))},
        {"textdb", "import", p(f.db), p(f.dir.file("t.doc"))},
        {"textdb", "import", p(f.db), p(po), "--no-such-flag"},
        {"textdb", "export", p(f.dir.file("missing.def")), p(po)},
        {"textdb", "import", p(f.dir.file("missing.def")), p(po)},
        {"textdb", "import", p(f.db), p(f.dir.file("missing.po"))},
        {"textdb", "export", p(bad), p(po)},
        {"textdb", "import", p(bad), p(po)},
    };
    for (const auto& arguments : cases) {
        const auto run = runKvtool(arguments);
        EXPECT_EQ(run.status, 2) << arguments.back() << "\n" << run.err;
        EXPECT_FALSE(run.err.empty());
    }
    // A missing file is named with the cause, as a missing database is.
    const auto missingPo = runKvtool({"textdb", "import", p(f.db), p(f.dir.file("missing.po"))});
    const auto missingDb = runKvtool({"textdb", "import", p(f.dir.file("missing.def")), p(po)});
    // The cause is taken from the standard library, since its wording differs between
    // implementations.
    const std::string cause = std::make_error_code(std::errc::no_such_file_or_directory).message();
    EXPECT_NE(missingPo.err.find("cannot be opened for reading (" + cause + ")"), std::string::npos) << missingPo.err;
    EXPECT_NE(missingDb.err.find("(" + cause + ")"), std::string::npos) << missingDb.err;
    const auto help = runKvtool({"textdb", "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"export", "import"})
        EXPECT_NE(help.out.find(command), std::string::npos);
}

TEST(KvtoolTextDbTranslation, AFailedWriteRefusesAndLeavesTheDatabase)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    const Bytes original = buildDb(Database);
    const Files f(original);
    const auto po = f.dir.file("t.po");
    ASSERT_EQ(runKvtool({"textdb", "export", p(f.db), p(po)}).status, 0);
    auto translated = units(po);
    // Each of the nine texts grows by 9 bytes, 81 in all, so the new database cannot fit under a
    // limit set to the old size.
    for (auto& u : translated)
        u.translation = u.source + " and more";
    writeText(po, kv::interchange::writePo(translated, {"textdb_en.def"}));
    // Declared outside the block, so that the result outlives the limit.
    kvtest::KvtoolRun run;
    {
        // The limit's lifetime is kept to this one run; the export and the writing of the PO file
        // above must not fall under it.
        kvtest::FileSizeLimit full(original.size());
        run = runKvtool({"textdb", "import", p(f.db), p(po)});
    }
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
    EXPECT_EQ(kvtest::readFile(f.db), original);
    // Counts what is neither the PO file nor a backup. Only the database should remain, so a
    // leftover temporary file would make it 2. A backup is allowed but not required.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(f.dir.path()))
        files += entry.path().filename() != "t.po" && entry.path().extension() != ".bak";
    EXPECT_EQ(files, 1u) << "no temporary file is left";
}
