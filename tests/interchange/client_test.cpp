// SPDX-License-Identifier: MIT
// Programs that nobody here wrote read what the writers write and write what the readers read:
// gettext's msgfmt, msgmerge and msgcat, and Python's csv module. Each test is skipped when its
// program is not installed (Debian packages gettext and python3).
#include "awkward_texts.h"
#include "support/fixture.h"

#include "interchange/csv.h"
#include "interchange/po.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

using kv::interchange::TranslationUnit;

namespace {

// Rests on the exit status of the shell's `command -v`, with its output discarded so that a test
// log stays free of it. The name goes into the command unquoted, so pass a plain program name
// without spaces or shell characters.
bool installed(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: expanded
// in a test body it ends the test, while inside a helper it would end only the helper. Use it
// before any step that needs the program. Every name except python3 is reported as part of the
// gettext package.
#define REQUIRE_PROGRAM(program)                                                                   \
    if (!installed(program))                                                                       \
    GTEST_SKIP() << program << " is not installed (Debian package "                                \
                 << (std::string(program) == "python3" ? "python3" : "gettext") << ")"

// Inside single quotes the shell takes every character literally except the apostrophe itself, so
// each one closes the quotes, adds an escaped apostrophe and opens them again: a'b becomes
// 'a'\''b'.
std::string quoteArg(const std::filesystem::path& path)
{
    std::string out = "'";
    for (const char c : path.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Binary mode keeps CR and LF bytes as they are, which the line break tests depend on. The stream
// closes on return, so the text is on disk before the next command starts.
void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Binary for the same reason as writeText. A file that cannot be opened gives an empty string, not
// an error, so callers check the command's exit status first.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Runs a shell command with standard error into a file; the exit status and what it said.
struct Ran {
    // Stays -1 when the command did not end by exiting, for instance when a signal killed it. Exit
    // statuses run from 0 to 255, so -1 cannot be mistaken for one.
    int status = -1;
    std::string err;
};

// The redirection is appended to the end of the command, so in a pipeline or list it would cover
// the last program only; pass one simple command. Every call on the same directory overwrites
// stderr.txt, but its text is copied into the result, so earlier results stay valid.
Ran run(const kvtest::TempDir& dir, const std::string& command)
{
    const auto errFile = dir.file("stderr.txt");
    const int raw = std::system((command + " 2>" + quoteArg(errFile)).c_str());
    // WEXITSTATUS has a meaning only when WIFEXITED holds, hence the test before it.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(errFile)};
}

std::vector<TranslationUnit> readPoFile(const std::filesystem::path& path)
{
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The message after the macro is evaluated only on failure, so error() is not called on
    // a result that holds units.
    auto result = kv::interchange::readPo(readText(path));
    EXPECT_TRUE(result.has_value()) << path << ":" << result.error().line << ":" << result.error().column << ": "
                                    << result.error().message;
    // After a failed read the caller gets an empty list, which expectUnits then reports as a wrong
    // number of units.
    return result ? *result : std::vector<TranslationUnit>{};
}

// The image comes after the translation here, unlike the CSV column order key, image, source,
// translation. A unit with an image but no translation therefore has to pass "" for the
// translation.
TranslationUnit unit(std::string key, std::string source, std::string translation = "", std::string image = "",
                     bool fuzzy = false)
{
    return {std::move(key), std::move(source), std::move(translation), std::move(image), fuzzy, 0};
}

// Order counts: units are compared position by position.
void expectUnits(const std::vector<TranslationUnit>& got, const std::vector<TranslationUnit>& expected,
                 const std::string& what)
{
    // Fatal, since the loop below indexes both lists by the same i. It leaves only this helper;
    // the calling test goes on.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << what << ": unit " << i << " (" << expected[i].key << ")";
}

} // namespace

TEST(GettextClients, MsgfmtChecksEveryFileTheWriterWrites)
{
    REQUIRE_PROGRAM("msgfmt");
    kvtest::TempDir dir;
    // An export (nothing translated) and a translated file, of awkward texts, empty texts,
    // images and fuzzy marks.
    auto exported = kvtest::awkwardUnits();
    // Without translations and fuzzy marks every unit must count as untranslated, which makes the
    // expected statistics simply 0 translated and exported.size() untranslated.
    for (auto& u : exported) {
        u.translation.clear();
        u.fuzzy = false;
    }
    // The cases nearest to a PO header, which is the message with an empty msgid and no context.
    // The first two share an empty source and differ only by key; the third has an empty key as
    // well. They must be added before the files table below takes exported.size().
    exported.push_back(unit("6000", ""));
    exported.push_back(unit("6000#2", "", "", "m.tga"));
    exported.push_back(unit("", ""));
    const auto translated = kvtest::awkwardUnits();
    std::size_t translatedCount = 0, fuzzyCount = 0;
    for (const auto& u : translated) {
        // A fuzzy unit counts as fuzzy only, even with a translation. What is left over is
        // untranslated: of 10 units with 2 fuzzy and 7 others translated, 1 remains.
        translatedCount += !u.fuzzy && !u.translation.empty();
        fuzzyCount += u.fuzzy;
    }

    struct File {
        const char* name;
        std::vector<TranslationUnit> units;
        // Searched for as a substring of what msgfmt writes to standard error.
        std::string statistics;
    };
    // The second text stops at "untranslated message", without plural or full stop, so it matches
    // both "1 untranslated message." and "3 untranslated messages."
    const std::vector<File> files = {
        {"export.po", exported, "0 translated messages, " + std::to_string(exported.size()) + " untranslated messages."},
        {"translated.po", translated,
         std::to_string(translatedCount) + " translated messages, " + std::to_string(fuzzyCount) +
             " fuzzy translations, " + std::to_string(translated.size() - translatedCount - fuzzyCount) +
             " untranslated message"},
    };
    for (const auto& file : files) {
        const auto path = dir.file(file.name);
        writeText(path, kv::interchange::writePo(file.units, {"textdb_ru.def", "ru", "en"}));
        // msgfmt prints its statistics to standard error, the stream that run captures. The
        // compiled catalogue itself is not needed and goes to /dev/null.
        const Ran check = run(dir, "msgfmt --check --statistics -o /dev/null " + quoteArg(path));
        EXPECT_EQ(check.status, 0) << file.name << "\n" << check.err;
        // Every unit is a message of its own: none is taken for the header.
        EXPECT_NE(check.err.find(file.statistics), std::string::npos) << file.name << "\n" << check.err;
        // msgfmt can warn and still exit with 0, so the status alone would not show it.
        EXPECT_EQ(check.err.find("warning"), std::string::npos) << file.name << "\n" << check.err;
        // msgcat warns at a \r in any text; our files hold none (the texts with control
        // characters that gettext warns about whatever their form are left out).
        std::vector<TranslationUnit> withoutControls;
        // Looking at the source is enough: in the translated file the translation is the same
        // text, and in the export it is empty. Tab, LF and CR are not in the set, so texts with
        // line breaks still reach msgcat.
        for (const auto& u : file.units)
            if (u.source.find_first_of("\a\b\f\v") == std::string::npos)
                withoutControls.push_back(u);
        // Reuses the path; msgfmt has finished with the fuller file by now.
        writeText(path, kv::interchange::writePo(withoutControls, {"textdb_ru.def", "ru", "en"}));
        const Ran cat = run(dir, "msgcat -o /dev/null " + quoteArg(path));
        EXPECT_EQ(cat.status, 0) << file.name << "\n" << cat.err;
        // Stricter than the msgfmt check: msgcat has no statistics to print, so anything at all on
        // standard error is a failure.
        EXPECT_EQ(cat.err, "") << file.name;
    }
}

TEST(GettextClients, MsgmergeCarriesAnOldTranslationOntoANewExport)
{
    REQUIRE_PROGRAM("msgmerge");
    REQUIRE_PROGRAM("msgcat");
    // msgmerge says no word of a \r escape or of the header on our files.
    kvtest::TempDir dir;
    // Serves as a msgid in both the old and the new file. Its translation is carried over unmarked
    // only if msgmerge sees the two as equal, control characters included.
    const std::string cp1251 = kvtest::everyCp1251Character();
    // A source with CRLF breaks, which must likewise match between the two files and come back
    // with its CRs.
    const std::string crlf = "Первая строка\r\nВторая строка\r\n";
    // The old export, translated.
    const std::vector<TranslationUnit> old = {
        unit("5001", "Deliver the cargo to the harbour before dawn.", "Доставьте груз в порт до рассвета.", "m1.tga"),
        unit("5002", "Escort the convoy through the northern pass.", "Сопроводите колонну через северный перевал."),
        unit("5003", "This mission was removed.", "Эту миссию убрали."),
        unit("5005", "", "пусто"),
        unit("5006", crlf, "First line\r\nSecond line\r\n"),
        unit("5007", cp1251, "все символы"),
        unit("5008", "Not yet done.", "Ещё не готово.", "", true),
    };
    // The new export: 5002's text changed a little, 5003 is gone, 5004 is new.
    const std::vector<TranslationUnit> fresh = {
        unit("5001", "Deliver the cargo to the harbour before dawn.", "", "m1.tga"),
        unit("5002", "Escort the convoy through the northern mountain pass.", "", "m2.tga"),
        unit("5004", "A completely different and brand new text.", ""),
        unit("5005", ""),
        unit("5006", crlf),
        unit("5007", cp1251),
        unit("5008", "Not yet done."),
    };
    writeText(dir.file("old.po"), kv::interchange::writePo(old, {"textdb_ru.def", "ru", "en"}));
    writeText(dir.file("new.pot"), kv::interchange::writePo(fresh, {"textdb_ru.def", "ru", "en"}));
    // The order of the inputs matters: first the file with the translations, then the new
    // template, which decides the messages and their order. --previous records the old msgid of a
    // fuzzy match, and --quiet drops the progress output.
    const Ran merge = run(dir, "msgmerge --quiet --previous -o " + quoteArg(dir.file("merged.po")) + " " +
                                   quoteArg(dir.file("old.po")) + " " + quoteArg(dir.file("new.pot")));
    ASSERT_EQ(merge.status, 0) << merge.err;
    // Looks for the four characters quote, backslash, r, quote as a warning would print them, not
    // for a carriage return.
    EXPECT_EQ(merge.err.find("'\\r'"), std::string::npos) << merge.err;
    EXPECT_EQ(merge.err.find("header field"), std::string::npos) << merge.err;

    // In the order of the new file, with images from the new file too: 5002 had none and gets
    // m2.tga. 5005 shows that a translation of an empty source survives, and 5008 that an old
    // fuzzy mark does.
    const std::vector<TranslationUnit> expected = {
        unit("5001", fresh[0].source, old[0].translation, "m1.tga"),
        // msgmerge's fuzzy match: the old translation, marked fuzzy (with a "#|" previous msgid).
        unit("5002", fresh[1].source, old[1].translation, "m2.tga", true),
        unit("5004", fresh[2].source, ""),
        unit("5005", "", "пусто"),
        unit("5006", crlf, old[4].translation),
        unit("5007", cp1251, "все символы"),
        unit("5008", "Not yet done.", "Ещё не готово.", "", true),
    };
    const std::string merged = readText(dir.file("merged.po"));
    EXPECT_NE(merged.find("#| msgid"), std::string::npos) << merged;
    // msgmerge keeps the removed message as an obsolete "#~" entry. The list above has no 5003, so
    // readPo must pass over such entries.
    EXPECT_NE(merged.find("#~ msgctxt \"5003\""), std::string::npos) << merged;
    expectUnits(readPoFile(dir.file("merged.po")), expected, "msgmerge");

    // msgcat rewraps and rewrites the escapes in its own way; the texts stay the same.
    for (const std::string options : {"", "--width=20", "--no-wrap", "--sort-output"}) {
        // Each round starts again from merged.po and overwrites cat.po, so the options are tried
        // separately, not on top of each other.
        const Ran cat = run(dir, "msgcat " + options + " -o " + quoteArg(dir.file("cat.po")) + " " +
                                     quoteArg(dir.file("merged.po")));
        ASSERT_EQ(cat.status, 0) << options << "\n" << cat.err;
        // A copy for each round, because one option reorders it.
        auto want = expected;
        if (options == "--sort-output")
            std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
                // --sort-output orders by msgid; the key settles ties between equal sources.
                // std::string compares bytes as unsigned, so the empty source of 5005 comes first,
                // then 5007, which begins with U+0001, the Latin texts from 5004 on, and the
                // Cyrillic 5006 last.
                return std::tie(a.source, a.key) < std::tie(b.source, b.key);
            });
        expectUnits(readPoFile(dir.file("cat.po")), want, "msgcat " + options);
    }
}

namespace {

// Fields as hex, one per line, records ended by an empty line: safe to hand to and from Python.
std::string hexRecords(const std::vector<std::vector<std::string>>& records)
{
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const auto& record : records) {
        for (const auto& field : record) {
            // Without the x an empty field would look like the empty line that ends a record. The
            // Python side strips it with line[1:].
            out += 'x';  // an empty field is a line of its own too
            for (const char c : field) {
                // The cast matters where char is signed: a UTF-8 byte such as 0xD0 would be
                // negative and index outside digits. The field "A" (0x41) becomes the line x41.
                out += digits[static_cast<unsigned char>(c) >> 4];
                out += digits[static_cast<unsigned char>(c) & 15];
            }
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

// The records of hexRecords, in Python.
constexpr const char* PythonRecords = R"(
def records(text):
    rows, row = [], []
    for line in text.split('\n')[:-1]:
        if line == '':
            rows.append(row); row = []
        else:
            row.append(bytes.fromhex(line[1:]).decode('utf-8'))
    return rows
)";

// One script for both directions; the arguments are mode, data file, table file and encoding, in
// that order. newline='' stops Python from translating line ends, so CR and LF inside fields
// survive. Read mode writes the same format as hexRecords, so the two can be compared as plain
// text.
const std::string PythonScript = std::string(PythonRecords) + R"(
import csv, sys
mode, data, table, encoding = sys.argv[1:5]
if mode == 'write':
    with open(data, encoding='ascii') as f:
        rows = records(f.read())
    with open(table, 'w', encoding=encoding, newline='') as f:
        csv.writer(f, dialect='excel').writerows(rows)
else:
    with open(table, encoding=encoding, newline='') as f:
        rows = list(csv.reader(f, dialect='excel'))
    with open(data, 'w', encoding='ascii') as f:
        for row in rows:
            for field in row:
                f.write('x' + field.encode('utf-8').hex() + '\n')
            f.write('\n')
)";

} // namespace

TEST(PythonCsvClient, ACsvThatPythonWritesReads)
{
    REQUIRE_PROGRAM("python3");
    kvtest::TempDir dir;
    writeText(dir.file("csv_client.py"), PythonScript);
    std::vector<TranslationUnit> units;
    // The "ru: " prefix makes translation and source differ, so that a reader mixing up the two
    // columns fails.
    for (const auto& [name, text] : kvtest::awkwardTexts())
        units.push_back(unit("k." + name, text, "ru: " + text, name == "plain" ? "m.tga" : ""));
    units.push_back(unit("all", kvtest::everyCharacter(), ""));

    struct Layout {
        const char* name;
        // Written as the first record and used to order the fields of each row, so the reader has
        // to go by the column names and not by position.
        std::vector<std::string> columns;
        const char* encoding;
    };
    const std::vector<Layout> layouts = {
        {"with a mark", {"key", "image", "source", "translation"}, "utf-8-sig"},
        {"without a mark, other order, no image", {"translation", "key", "source"}, "utf-8"},
    };
    for (const auto& layout : layouts) {
        // The header is a record like any other here.
        std::vector<std::vector<std::string>> records = {layout.columns};
        for (const auto& u : units) {
            std::vector<std::string> record;
            for (const auto& column : layout.columns)
                record.push_back(column == "key" ? u.key : column == "image" ? u.image : column == "source" ? u.source : u.translation);
            records.push_back(record);
        }
        writeText(dir.file("data.txt"), hexRecords(records));
        const Ran python = run(dir, "python3 " + quoteArg(dir.file("csv_client.py")) + " write " +
                                        quoteArg(dir.file("data.txt")) + " " + quoteArg(dir.file("table.csv")) + " " +
                                        layout.encoding);
        ASSERT_EQ(python.status, 0) << python.err;
        auto result = kv::interchange::readCsv(readText(dir.file("table.csv")));
        ASSERT_TRUE(result.has_value()) << layout.name << ": " << result.error().line << ":" << result.error().column
                                        << ": " << result.error().message;
        // A table without an image column must read as units with empty images. Three columns
        // identify that layout, and only the "plain" unit has an image to lose.
        auto expected = units;
        if (layout.columns.size() == 3)
            for (auto& u : expected)
                u.image.clear();
        expectUnits(*result, expected, layout.name);
    }
}

TEST(PythonCsvClient, PythonReadsTheCsvTheWriterWrites)
{
    REQUIRE_PROGRAM("python3");
    kvtest::TempDir dir;
    writeText(dir.file("csv_client.py"), PythonScript);
    auto units = kvtest::awkwardUnits();
    units.push_back(unit("all", kvtest::everyCharacter(), ""));
    // Unlike the test above, our writer makes the table and Python is the judge. The fuzzy mark is
    // not among the four columns, so it plays no part in the comparison.
    writeText(dir.file("table.csv"), kv::interchange::writeCsv(units));
    const Ran python = run(dir, "python3 " + quoteArg(dir.file("csv_client.py")) + " read " +
                                    quoteArg(dir.file("data.txt")) + " " + quoteArg(dir.file("table.csv")) + " utf-8-sig");
    ASSERT_EQ(python.status, 0) << python.err;
    // What a spreadsheet would run as a formula has an apostrophe before it (here the texts that
    // begin with a tab or a CR).
    const auto cell = [](const std::string& text) {
        // Only the first character counts: "=x" becomes "'=x" while "x=1" stays. The test for
        // empty must come first, as it guards the look at text[0].
        return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos ? "'" + text : text;
    };
    std::vector<std::vector<std::string>> expected = {{"key", "image", "source", "translation"}};
    for (const auto& u : units)
        expected.push_back({cell(u.key), cell(u.image), cell(u.source), cell(u.translation)});
    // Compares the whole output, so a missing, extra or split row fails as surely as a wrong
    // field.
    EXPECT_EQ(readText(dir.file("data.txt")), hexRecords(expected));
}

// Python writes the apostrophes literally, so this tests the reader by itself, without our
// writer's own prefixing.
TEST(PythonCsvClient, AnApostropheBeforeAFormulaCharacterIsRemovedOnReading)
{
    REQUIRE_PROGRAM("python3");
    kvtest::TempDir dir;
    writeText(dir.file("csv_client.py"), PythonScript);
    writeText(dir.file("data.txt"), hexRecords({{"key", "image", "source", "translation"},
                                                {"1", "'@m.tga", "'=x", "'Twas"},
                                                {"'-2", "", "''", "'\t, said he"}}));
    const Ran python = run(dir, "python3 " + quoteArg(dir.file("csv_client.py")) + " write " +
                                    quoteArg(dir.file("data.txt")) + " " + quoteArg(dir.file("table.csv")) + " utf-8-sig");
    ASSERT_EQ(python.status, 0) << python.err;
    const auto result = kv::interchange::readCsv(readText(dir.file("table.csv")));
    ASSERT_TRUE(result.has_value()) << result.error().message;
    // One leading apostrophe goes before @, =, - and tab, and also before another apostrophe: "''"
    // reads as "'". "'Twas" keeps its own because a letter follows. Keys and images are treated
    // like the texts.
    expectUnits(*result, {unit("1", "=x", "'Twas", "@m.tga"), unit("-2", "'", "\t, said he", "")}, "apostrophes");
}

namespace {

// polib or translate-toolkit reads a PO file into records (context, id, string per message), or
// polib writes one from records.
const std::string PythonPoScript = std::string(PythonRecords) + R"(
import sys
library, mode, data, po = sys.argv[1:5]
def dump(rows):
    with open(data, 'w', encoding='ascii') as f:
        for row in rows:
            for field in row:
                f.write('x' + field.encode('utf-8').hex() + '\n')
            f.write('\n')
if library == 'polib':
    import polib
    if mode == 'read':
        dump([[e.msgctxt or '', e.msgid, e.msgstr] for e in polib.pofile(po)])
    else:
        out = polib.POFile()
        out.metadata = {'Content-Type': 'text/plain; charset=UTF-8'}
        with open(data, encoding='ascii') as f:
            for ctxt, msgid, msgstr in records(f.read()):
                out.append(polib.POEntry(msgctxt=ctxt, msgid=msgid, msgstr=msgstr))
        out.save(po)
else:
    from translate.storage import po as tpo
    with open(po, 'rb') as f:
        store = tpo.pofile(f)
    dump([[u.getcontext(), u.source, u.target] for u in store.units if not u.isheader()])
)";

// The interpreter that has the module, or none.
std::string pythonWith(const std::string& module)
{
    // The system's interpreter is tried first because distribution packages install their modules
    // for it, while the python3 on the PATH may be a different one. A missing interpreter fails
    // just like a missing module, and an empty string means that neither worked.
    for (const std::string python : {"/usr/bin/python3", "python3"})
        if (std::system((python + " -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0)
            return python;
    return {};
}

} // namespace

TEST(PythonPoClients, PolibAndTranslateToolkitReadWhatTheWriterWritesAndPolibsFilesRead)
{
    struct Library {
        const char* name;
        const char* module;
        const char* package;
    };
    // name is the argument that picks the branch in the script; module is what pythonWith tries to
    // import, which for translate-toolkit is the storage module the script needs.
    const Library libraries[] = {{"polib", "polib", "python3-polib"}, {"translate", "translate.storage.po", "translate-toolkit"}};
    kvtest::TempDir dir;
    writeText(dir.file("po_client.py"), PythonPoScript);
    auto units = kvtest::awkwardUnits();
    // The records exchanged with Python hold only context, id and string, so a fuzzy mark could
    // not come back from the file polib writes.
    for (auto& u : units)
        u.fuzzy = false;
    // What they read: the texts, each line break an LF (they do not read the comment that names
    // the source's breaks), the control characters themselves, U+0004 as its symbol.
    const auto lf = [](std::string text) {
        // Turns "a\r\nb\rc" into "a\nb\nc". Going byte by byte is sound in UTF-8, where CR and
        // 0x04 never occur inside a longer character.
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Drops only the CR of a CRLF, as its LF is copied in the next round. A CR at the very
            // end has no successor and becomes an LF below.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            if (text[i] == '\x04')
                out += "\xE2\x90\x84";
            else
                out += text[i] == '\r' ? '\n' : text[i];
        }
        return out;
    };
    std::vector<std::vector<std::string>> expected;
    for (const auto& u : units)
        expected.push_back({u.key, lf(u.source), lf(u.translation)});
    writeText(dir.file("ours.po"), kv::interchange::writePo(units, {"textdb_ru.def", "ru", "en"}));
    int ran = 0;
    for (const auto& library : libraries) {
        // Looked up for each library separately, since the two may be installed for different
        // interpreters.
        const std::string python = pythonWith(library.module);
        if (python.empty())
            continue;
        ++ran;
        const Ran read = run(dir, python + " " + quoteArg(dir.file("po_client.py")) + " " + library.name + " read " +
                                      quoteArg(dir.file("data.txt")) + " " + quoteArg(dir.file("ours.po")));
        ASSERT_EQ(read.status, 0) << library.name << "\n" << read.err;
        EXPECT_EQ(readText(dir.file("data.txt")), hexRecords(expected)) << library.name;
    }
    // Skipped only when neither library ran; with one of them the test still counts.
    if (ran == 0)
        GTEST_SKIP() << "neither python3-polib nor translate-toolkit is installed";

    // A file polib writes, of the same texts, reads exactly.
    const std::string python = pythonWith("polib");
    // translate-toolkit alone has already been tested above, so this ends as a pass, not a skip.
    if (python.empty())
        return;
    std::vector<std::vector<std::string>> records;
    // The texts go in without lf: CRs and U+0004 must return unchanged, because here readPo does
    // the reading and not the Python libraries.
    for (const auto& u : units)
        records.push_back({u.key, u.source, u.translation});
    writeText(dir.file("data.txt"), hexRecords(records));
    const Ran write = run(dir, python + " " + quoteArg(dir.file("po_client.py")) + " polib write " +
                                   quoteArg(dir.file("data.txt")) + " " + quoteArg(dir.file("polib.po")));
    ASSERT_EQ(write.status, 0) << write.err;
    // The records carry no image, so the units read back have none.
    auto back = units;
    for (auto& u : back)
        u.image.clear();
    expectUnits(readPoFile(dir.file("polib.po")), back, "polib");
}
