// SPDX-License-Identifier: MIT
#include "awkward_texts.h"

#include "interchange/csv.h"
#include "interchange/po.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kv::interchange::readCsv;
using kv::interchange::TranslationUnit;
using kv::interchange::writeCsv;

namespace {

const std::string Bom = "\xEF\xBB\xBF";

// The arguments run key, source, translation, image, while the file's columns run key, image,
// source, translation. The unit's line is 0, although units read from a file carry the line of
// their record, so the comparisons below rely on == leaving the line out. Tests that care about
// lines check them on their own.
TranslationUnit unit(std::string key, std::string source, std::string translation = "", std::string image = "")
{
    return {std::move(key), std::move(source), std::move(translation), std::move(image), false, 0};
}

// Reads a file that must parse. EXPECT is used because ASSERT needs a function that returns void.
// After a failure the empty list makes the caller's check of the size end the test. The streamed
// error() is evaluated only when the check fails, so it is not touched on a successful result.
std::vector<TranslationUnit> readOk(const std::string& csv)
{
    auto result = readCsv(csv);
    EXPECT_TRUE(result.has_value()) << result.error().line << ":" << result.error().column << ": "
                                    << result.error().message << "\n" << csv;
    return result ? *result : std::vector<TranslationUnit>{};
}

} // namespace

TEST(CsvWriter, WritesTheMarkTheHeaderAndQuotesOnlyWhereNeeded)
{
    // Each unit holds a different reason to quote: a comma, a quote with CR LF, spaces at the
    // ends, and a lone LF. Empty fields stay bare, quotes inside are doubled, and a break inside a
    // field is written as it is, while records end with CR LF.
    const std::vector<TranslationUnit> units = {
        unit("5001", "Привет, мир", "", "m01.tga"),
        unit("5002", "He said \"go\"\r\nthen left", "Он сказал"),
        unit("17", "plain", " padded "),
        unit("18", "", "lf\nonly"),
    };
    EXPECT_EQ(writeCsv(units), Bom +
                                   "key,image,source,translation\r\n"
                                   "5001,m01.tga,\"Привет, мир\",\r\n"
                                   "5002,,\"He said \"\"go\"\"\r\nthen left\",Он сказал\r\n"
                                   "17,,plain,\" padded \"\r\n"
                                   "18,,,\"lf\nonly\"\r\n");
}

TEST(CsvRoundTrip, AwkwardTextsComeBackExactly)
{
    auto units = kvtest::awkwardUnits();
    for (auto& u : units)
        u.fuzzy = false;  // CSV has no fuzzy flag
    // A unit with four empty fields must still come back as a record, although the reader skips
    // empty lines.
    units.push_back(unit("", "", "", ""));
    units.push_back(unit(kvtest::everyCharacter(), kvtest::everyCharacter(), kvtest::everyCharacter(),
                         kvtest::everyCharacter()));
    const std::string csv = writeCsv(units);
    const auto back = readOk(csv);
    ASSERT_EQ(back.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(back[i], units[i]) << units[i].key;
    // Writing the units that were read must give the same bytes, so neither the quoting nor the
    // apostrophes may build up from one pass to the next.
    EXPECT_EQ(writeCsv(back), csv);
}

TEST(CsvFormulaGuard, CellsASpreadsheetWouldRunGetAnApostropheThatReadingRemoves)
{
    struct Case {
        std::string text;
        std::string cell;  // as written, in every column
    };
    // An apostrophe goes before a text that begins with =, +, -, @, a tab or a CR, and before one
    // whose leading apostrophe is followed by such a character or another apostrophe. The second
    // part keeps reading exact: '= written as it is would come back as =, so it goes out as ''=
    // and loses one apostrophe on reading. 'Twas needs none, since a T follows. Quoting is decided
    // on the guarded text, so the added apostrophe stands inside the quotes.
    const std::vector<Case> cases = {
        {"=1+2", "'=1+2"},
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+7", "'+7"},
        {"-5", "'-5"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},  // no longer begins with a tab, so not quoted
        {"\r\nx", "\"'\r\nx\""},
        {"=a,\"b\"", "\"'=a,\"\"b\"\"\""},
        {"'", "'"},
        {"''", "'''"},
        {"'=", "''="},
        {"'-1", "''-1"},
        {"'\t", "\"''\t\""},
        {"'Twas", "'Twas"},
        {"'' x", "''' x"},
        {"a=b", "a=b"},
        {"Привет", "Привет"},
    };
    std::vector<TranslationUnit> units;
    std::string expected = Bom + "key,image,source,translation\r\n";
    for (const auto& c : cases) {
        // The same text goes into all four fields, since the guard must work in the key and image
        // columns as well as in the texts.
        units.push_back(unit(c.text, c.text, c.text, c.text));
        expected += c.cell + "," + c.cell + "," + c.cell + "," + c.cell + "\r\n";
    }
    const std::string csv = writeCsv(units);
    EXPECT_EQ(csv, expected);
    const auto back = readOk(csv);
    ASSERT_EQ(back.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(back[i], units[i]);

    // A PO file needs no guard: its texts stay as they are (its comments hold no line break, so
    // the image is left out here).
    const std::string po = kv::interchange::writePo(units, {"p"});
    // The formula text stands in the msgid without an apostrophe.
    EXPECT_NE(po.find("msgid \"=1+2\"\n"), std::string::npos) << po;
    const auto viaPo = kv::interchange::readPo(po);
    ASSERT_TRUE(viaPo.has_value());
    ASSERT_EQ(viaPo->size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ((*viaPo)[i].key, units[i].key);
        EXPECT_EQ((*viaPo)[i].source, units[i].source);
        EXPECT_EQ((*viaPo)[i].translation, units[i].translation);
    }
}

TEST(CsvFormulaGuard, ReadingRemovesOneApostropheOnlyBeforeAFormulaCharacterOrAnApostrophe)
{
    // Hand-written cells, including some that are not what the writer would produce. Quotes are
    // taken off first, so "'=y" becomes '=y and then =y. One apostrophe goes at most: ''- gives '-
    // and '''= gives ''=. A lone apostrophe and 'Twas stay, as no formula character or apostrophe
    // follows.
    const auto back = readOk("key,source,translation\r\n"
                             "'=k,'=x,\"'=y\"\r\n"
                             "'Twas,'Twas,'\r\n"
                             "''',''-,'''=\r\n");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], unit("=k", "=x", "=y"));
    EXPECT_EQ(back[1], unit("'Twas", "'Twas", "'"));
    EXPECT_EQ(back[2], unit("''", "'-", "''="));
}

TEST(CsvReader, AcceptsWhatSpreadsheetsAndScriptsWrite)
{
    struct Case {
        const char* name;
        std::string csv;
        std::vector<TranslationUnit> expected;
    };
    // The header decides both the separator and the place of each column. Names match in any case
    // and with spaces around them, as in "Source ", columns with other names are dropped, and
    // image may be absent. A comma inside a semicolon file is plain text, as x,y shows, and so is
    // a semicolon inside a comma file. The field """" is one quote: the outer pair encloses, the
    // inner pair stands for a single character.
    const std::vector<Case> cases = {
        {"LF, no mark, no image column", "key,source,translation\n1,a,b\n2,\"c\nd\",\n",
         {unit("1", "a", "b"), unit("2", "c\nd", "")}},
        {"columns in another order, extra columns", Bom + "translation,notes,Source , KEY,image\r\nt,n,s,k,i\r\n",
         {unit("k", "s", "t", "i")}},
        {"no line break at the end", "key,image,source,translation\r\nk,,s,", {unit("k", "s", "")}},
        {"empty lines between records", "key,image,source,translation\r\n\r\nk,,s,t\r\n\n\r\n", {unit("k", "s", "t")}},
        {"lone CR record ends", "key,image,source,translation\rk,,s,t\rk2,,\"a\rb\",\r", {unit("k", "s", "t"), unit("k2", "a\rb", "")}},
        {"quoted empty and quoted plain", "key,image,source,translation\r\n\"k\",\"\",\"s\",\"\"\"\"\r\n", {unit("k", "s", "\"")}},
        {"header only", Bom + "key,image,source,translation\r\n", {}},
        // A spreadsheet in a locale with a decimal comma separates with semicolons.
        {"semicolons", Bom + "key;image;source;translation\r\n5001;;\"a; b\";x,y\r\n5002;;\"q\"\"\";\r\n",
         {unit("5001", "a; b", "x,y"), unit("5002", "q\"", "")}},
        // Every cell quoted, as LibreOffice's "quote all text cells" writes it.
        {"semicolons with a quoted header", "\"key\";\"source\";\"translation\"\r\n\"1\";\"a\";\"b\"\r\n",
         {unit("1", "a", "b")}},
        {"a comma header that names the columns wins", "key,source,translation\r\n1,a;b,c\r\n", {unit("1", "a;b", "c")}},
        {"tabs", "key\tsource\ttranslation\n1\t\"a\tb\"\t\u0444\n", {unit("1", "a\tb", "\u0444")}},
    };
    for (const auto& c : cases) {
        const auto units = readOk(c.csv);
        ASSERT_EQ(units.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < units.size(); ++i)
            EXPECT_EQ(units[i], c.expected[i]) << c.name << " record " << i;
    }
    const auto lines = readOk("key,source,translation\r\n1,\"a\r\nb\r\nc\",\r\n2,x,y\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, 2u);
    EXPECT_EQ(lines[1].line, 5u);
}

TEST(CsvReader, ReadsUnicodeTextInUtf16WithItsMarkInEitherByteOrder)
{
    // A spreadsheet's "Unicode text": UTF-16 with a byte-order mark, tab separated.
    const std::u16string text = u"key\timage\tsource\ttranslation\r\n5001\t\tOne\t\u041E\u0434\u0438\u043D\r\n"
                                u"5002\t\t\"Two\r\nlines\"\t\U0001F600\r\n";
    for (const bool bigEndian : {false, true}) {
        // The mark's own byte order tells the reader how to pair the bytes that follow.
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        // Goes by UTF-16 code units, not characters: U+1F600 is a surrogate pair here, so it gives
        // two units and four bytes. The reader has to join the pair again to arrive at the UTF-8
        // text expected below.
        for (const char16_t c : text) {
            const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        const auto units = readOk(bytes);
        ASSERT_EQ(units.size(), 2u) << bigEndian;
        EXPECT_EQ(units[0], unit("5001", "One", "\u041E\u0434\u0438\u043D")) << bigEndian;
        EXPECT_EQ(units[1], unit("5002", "Two\r\nlines", "\U0001F600")) << bigEndian;
        EXPECT_EQ(units[1].line, 3u);
    }
}

TEST(CsvReader, MalformedFilesNameLineColumnAndWhatWasExpected)
{
    struct Case {
        const char* name;
        std::string csv;
        std::size_t line, column;
        const char* says;
    };
    const std::string header = "key,image,source,translation\r\n";
    const std::vector<Case> cases = {
        {"too many fields", header + "k,,s,t\r\nk,,s,t,extra\r\n", 3, 8, "a record of 5 fields: expected 4"},
        {"too few fields", header + "k,s,t\r\n", 2, 6, "a record of 3 fields: expected 4"},
        {"unterminated quote", header + "k,,\"never closed\r\nmore,,,\r\n", 2, 4, "end of file inside a quoted field"},
        {"stray quote", header + "k,,say \"hi\",t\r\n", 2, 8, "a quote inside a field that does not begin with one"},
        {"text after closing quote", header + "k,,\"a\"b,t\r\n", 2, 7, "text after a closing quote"},
        {"missing columns", Bom + "key,text,image\r\nk,t,i\r\n", 1, 1, "lacks the column(s) source, translation"},
        {"twice the same column", "key,source,Key,translation\r\n", 1, 12, "names the column 'key' twice"},
        {"empty file", "", 1, 1, "empty file: expected the header row"},
        {"only the mark", Bom, 1, 1, "empty file"},
        {"Windows-1251 bytes", header + "k,,\xCF\xF0\xE8,\r\n", 2, 4, "malformed UTF-8 (byte 0xCF)"},
        {"malformed after a quoted break", header + "k,,\"a\r\nb\",\xFF\r\n", 3, 4, "malformed UTF-8 (byte 0xFF)"},
        {"no separator names the columns", "key|source|translation\r\n", 1, 1, "separated by commas, semicolons or tabs"},
        {"UTF-16 cut short", std::string("\xFF\xFEk\0e\0y", 7), 1, 1, "a UTF-16 text cut"},
        {"UTF-16 lone surrogate", std::string("\xFF\xFE" "k\0\n\0\x00\xD8x\0", 10), 2, 1, "malformed UTF-16"},
    };
    for (const auto& c : cases) {
        const auto result = readCsv(c.csv);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().line, c.line) << c.name << ": " << result.error().message;
        EXPECT_EQ(result.error().column, c.column) << c.name << ": " << result.error().message;
        EXPECT_NE(result.error().message.find(c.says), std::string::npos) << c.name << ": " << result.error().message;
    }
}

TEST(CsvReader, EveryTruncationOfAFileParsesOrFailsInsideIt)
{
    const std::string csv = writeCsv(kvtest::awkwardUnits());
    // Lines end at LF, CR LF or a lone CR.
    std::size_t lines = 1;
    // A CR before an LF is left for the LF to count, so CR LF makes one line. The count starts at
    // 1 because the position after the last break is a line too, and an error at the end of the
    // file may name it.
    for (std::size_t i = 0; i < csv.size(); ++i)
        lines += csv[i] == '\n' || (csv[i] == '\r' && (i + 1 == csv.size() || csv[i + 1] != '\n'));
    // Tries each length below 64, then steps that grow with the length, such as 11 at 640, which
    // keeps the number of reads small for a long file.
    for (std::size_t n = 0; n <= csv.size(); n += 1 + n / 64) {
        const auto result = readCsv(std::string_view(csv).substr(0, n));
        // A cut may leave a valid shorter file, so success is accepted. Only a failure is checked,
        // and it must name a place within the whole file.
        if (!result) {
            EXPECT_GE(result.error().line, 1u);
            EXPECT_LE(result.error().line, lines);
            EXPECT_GE(result.error().column, 1u);
        }
    }
}

TEST(CsvReader, AMillionCharacterLine)
{
    const std::string text(1'000'000, 'x');
    const auto back = readOk("key,source,translation\n" + text + ",\"" + text + "\"," + text + "\n");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].key, text);
    EXPECT_EQ(back[0].source, text);
    // The error must point at the opening quote, column 3, and not at the end of the file a
    // million characters later.
    const auto open = readCsv("key,source,translation\nk,\"" + text);
    ASSERT_FALSE(open.has_value());
    EXPECT_EQ(open.error().column, 3u);
    // A header without the needed columns. The limit below keeps the message from repeating the
    // whole line.
    const auto header = readCsv(text + "\n");
    ASSERT_FALSE(header.has_value());
    EXPECT_LT(header.error().message.size(), 300u);
}
