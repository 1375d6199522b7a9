// SPDX-License-Identifier: MIT
#include "awkward_texts.h"

#include "interchange/po.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kv::interchange::readPo;
using kv::interchange::TranslationUnit;
using kv::interchange::writePo;

namespace {

const std::string Header = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

// The line is 0 here, while units read from a file carry their own, so comparing the two relies on
// == leaving the line out. The fuzzy flag can be set, because PO has a place for it.
TranslationUnit unit(std::string key, std::string source, std::string translation = "", std::string image = "",
                     bool fuzzy = false)
{
    return {std::move(key), std::move(source), std::move(translation), std::move(image), fuzzy, 0};
}

// Returns an empty list when the file does not parse, after recording the failure with its
// position and the whole text. Callers that go on to index the result check its size first or use
// at().
std::vector<TranslationUnit> readOk(const std::string& po)
{
    auto result = readPo(po);
    EXPECT_TRUE(result.has_value()) << result.error().line << ":" << result.error().column << ": "
                                    << result.error().message << "\n" << po;
    return result ? *result : std::vector<TranslationUnit>{};
}

} // namespace

TEST(PoWriter, WritesTheHeaderAndOneMessagePerUnit)
{
    const std::vector<TranslationUnit> units = {
        unit("5001", "Привет, \"мир\"\r\nВторая строка\r\n", "", "m01.tga"),
        unit("17", "", "готово", "", true),
    };
    // A text of several lines starts with an empty string and then has one string per line. The CR
    // LF breaks appear as \n only, and the comment above the message records what they were. An
    // empty source gives msgid "" just as the header does; the msgctxt is what tells the two
    // apart.
    EXPECT_EQ(writePo(units, {"textdb_ru.def", "ru", "en"}),
              "msgid \"\"\n"
              "msgstr \"\"\n"
              "\"Project-Id-Version: textdb_ru.def\\n\"\n"
              "\"PO-Revision-Date: \\n\"\n"
              "\"Last-Translator: \\n\"\n"
              "\"Language-Team: \\n\"\n"
              "\"Language: ru\\n\"\n"
              "\"MIME-Version: 1.0\\n\"\n"
              "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
              "\"Content-Transfer-Encoding: 8bit\\n\"\n"
              "\"X-Source-Language: en\\n\"\n"
              "\n"
              "#. m01.tga\n"
              "#. line breaks: CR LF\n"
              "msgctxt \"5001\"\n"
              "msgid \"\"\n"
              "\"Привет, \\\"мир\\\"\\n\"\n"
              "\"Вторая строка\\n\"\n"
              "msgstr \"\"\n"
              "\n"
              "#, fuzzy\n"
              "msgctxt \"17\"\n"
              "msgid \"\"\n"
              "msgstr \"готово\"\n");
}

TEST(PoWriter, WritesControlCharactersAsMsgcatDoesAndEotAsItsSymbol)
{
    // The space after \x04 is needed: a hex escape in C++ takes every hex digit that follows, and
    // the e of "end" is one.
    const std::vector<TranslationUnit> units = {unit("k", "\\\"\t\a\b\f\v\x01\x1F\x7F\x04 end")};
    const std::string po = writePo(units, {"p"});
    // Backslash, quote and tab are escaped, and the other control characters go out as raw bytes.
    // U+0004 is replaced by the visible symbol U+2404, whose UTF-8 bytes are E2 90 84, since
    // gettext uses U+0004 itself to join a context to its msgid.
    EXPECT_NE(po.find("msgid \"\\\\\\\"\\t\a\b\f\v\x01\x1F\x7F\xE2\x90\x84 end\"\n"), std::string::npos) << po;
}

TEST(PoWriter, WritesEveryBreakAsLfAndNamesTheSourcesBreaksForTheReader)
{
    struct Case {
        const char* source;
        const char* translation;
        const char* note;      // the comment's line; empty: none
        const char* msgstrHas; // how the translation is written
    };
    // The comment gives one name when all the source's breaks are of one kind, as for a\r\nb\r\n,
    // and otherwise lists them in order. With LF alone there is no comment. A translation whose
    // breaks agree with the comment is written with plain \n. In the last case the source has CR
    // LF, LF and the translation LF, CR LF, so the CR has to be written out in the msgstr.
    const Case cases[] = {
        {"a\nb", "x\ny", "", "\"x\\n\"\n\"y\""},
        {"a\r\nb\r\n", "x\r\ny\r\n", "#. line breaks: CR LF\n", "\"x\\n\"\n\"y\\n\""},
        {"a\rb", "x\ry", "#. line breaks: CR\n", "\"x\\n\"\n\"y\""},
        {"a\r\nb\nc\rd", "x\r\ny\nz\rw", "#. line breaks: CR LF, LF, CR\n", "\"x\\n\"\n\"y\\n\"\n\"z\\n\"\n\"w\""},
        // Breaks the comment cannot give back: only there a \r.
        {"a\r\nb\nc", "x\ny\r\nz", "#. line breaks: CR LF, LF\n", "\"x\\n\"\n\"y\\r\\n\"\n\"z\""},
    };
    for (const auto& c : cases) {
        const std::vector<TranslationUnit> units = {unit("k", c.source, c.translation)};
        const std::string po = writePo(units, {"p"});
        // The header ends at the first empty line, so the first message begins two bytes further
        // on.
        const std::size_t message = po.find("\n\n") + 2;
        // Takes all that stands before msgctxt, so a comment that should not be there fails the
        // check as well as a missing one.
        EXPECT_EQ(po.substr(message, po.find("msgctxt", message) - message), c.note) << c.source;
        const std::string msgid = po.substr(po.find("msgid", message), po.find("msgstr", message) - po.find("msgid", message));
        EXPECT_EQ(msgid.find("\\r"), std::string::npos) << msgid;
        EXPECT_NE(po.find(std::string("msgstr \"\"\n") + c.msgstrHas), std::string::npos) << po;
        // Whatever form the breaks took in the file, reading must give back the exact CR and LF
        // characters of both texts.
        EXPECT_EQ(readOk(po), units) << c.source;
    }
    // A translator's msgstr with LF breaks reads with the breaks the comment names, as many as it has.
    const auto read = readOk("#. line breaks: CR LF, LF\nmsgctxt \"k\"\nmsgid \"a\\nb\\nc\"\nmsgstr \"x\\ny\\nz\"\n\n"
                             "#. line breaks: CR\nmsgctxt \"l\"\nmsgid \"a\\nb\"\nmsgstr \"x\\ny\\nz\"\n\n"
                             "#. line breaks: CR LF, LF\nmsgctxt \"m\"\nmsgid \"a\\nb\\nc\"\nmsgstr \"x\\ny\"\n");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].source, "a\r\nb\nc");
    // The list is used by position: the first \n becomes CR LF, the second stays LF.
    EXPECT_EQ(read[0].translation, "x\r\ny\nz");
    // A single name serves for any number of breaks: the source has one and the translation two,
    // and both become CR.
    EXPECT_EQ(read[1].translation, "x\ry\rz");
    // Two names cannot be matched to one break, so the translation keeps its LF.
    EXPECT_EQ(read[2].translation, "x\ny"); // not as many breaks: the import decides
}

TEST(PoWriter, ContinuesLongStringsWithinTheWidthAndBreaksAfterEachLineBreak)
{
    // Cyrillic letters take two bytes each in UTF-8, so a writer that measured bytes instead of
    // characters would break these lines at other places. The words make about 230 columns, which
    // needs several lines.
    std::string words;
    for (int i = 0; i < 30; ++i)
        words += "слово" + std::to_string(i) + " ";
    const std::string text = words + "\nsecond\nthird";
    const std::string po = writePo(std::vector{unit("k", text)}, {"p"});
    // The search starts at the unit's msgctxt, because the header has a msgid "" of its own.
    const std::size_t start = po.find("msgid \"\"\n", po.find("msgctxt \"k\""));
    ASSERT_NE(start, std::string::npos);
    std::vector<std::string> lines;
    // The 9 is the length of msgid "" with its line break. From there the loop collects the
    // continuation lines until one begins with msgstr.
    for (std::size_t at = start + 9; po.compare(at, 6, "msgstr") != 0;) {
        const std::size_t end = po.find('\n', at);
        lines.push_back(po.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_GE(lines.size(), 4u);
    for (const auto& line : lines) {
        std::size_t width = 0;
        // Counts characters: UTF-8 continuation bytes have the form 10xxxxxx and are passed over,
        // so a Cyrillic letter adds 1 for its first byte and 0 for its second.
        for (const char c : line)
            width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // 77 columns of text and the two quotes.
        EXPECT_LE(width, 79u) << line;
        EXPECT_TRUE(line.front() == '"' && line.back() == '"') << line;
    }
    // "second" and "third" would fit on one line, but a line break in the text ends the string.
    EXPECT_EQ(lines[lines.size() - 2], "\"second\\n\"");
    EXPECT_EQ(lines.back(), "\"third\"");
    EXPECT_EQ(readOk(po).at(0).source, text);
}

TEST(PoWriter, BreaksALongLineAfterTheLastSpaceWithinTheWidth)
{
    // 77 columns fit between the quotes; U+2404 (written for U+0004) is one column of three bytes.
    const std::string a60(60, 'a'), a70(70, 'a'), a76(76, 'a'), a77(77, 'a');
    // A break goes after a space, which stays on the earlier line. 70 letters, a space and 10
    // letters make 81 columns, so the break comes after column 71. 76 letters and a space fill the
    // 77 exactly. After 77 letters the space is column 78, and since no earlier place exists the
    // line runs one over. In the U+0004 case the spaces stand at columns 61 and 78, counting the
    // symbol as one, so the break falls after 61.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {a70 + " " + std::string(10, 'b'), {a70 + " ", std::string(10, 'b')}},
        {a76 + " bbbbb", {a76 + " ", "bbbbb"}},                       // exactly 77 columns, then the rest
        {a77 + " b", {a77 + " ", "b"}},                               // no space within: the word stays whole
        {std::string(100, 'w'), {std::string(100, 'w')}},             // no space at all
        {a60 + " \x04" + std::string(15, 'c') + " dd", {a60 + " ", "\xE2\x90\x84" + std::string(15, 'c') + " dd"}},
        {"\xD0\xB6" + a76 + " b", {"\xD0\xB6" + a76 + " ", "b"}},     // a two-byte character is one column
    };
    for (const auto& c : cases) {
        // The empty first string is expected even where the text then takes a single line, as with
        // the 100 letters without a space.
        std::string expected = "msgid \"\"\n";
        for (const auto& line : c.lines)
            expected += "\"" + line + "\"\n";
        const std::string po = writePo(std::vector{unit("k", c.text)}, {"p"});
        // Ending the search text with msgstr makes sure that no further continuation line follows.
        EXPECT_NE(po.find(expected + "msgstr \"\"\n"), std::string::npos) << c.text << "\n" << po;
        EXPECT_EQ(readOk(po).at(0).source, c.text);
    }
}

TEST(PoRoundTrip, AwkwardTextsComeBackExactly)
{
    // The fuzzy flags stay as they are, because PO can carry them.
    const auto units = kvtest::awkwardUnits();
    const std::string po = writePo(units, {"textdb_xx.def"});
    const auto back = readOk(po);
    ASSERT_EQ(back.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(back[i], units[i]) << units[i].key;
    // Written again, the file is the same.
    EXPECT_EQ(writePo(back, {"textdb_xx.def"}), po);
}

TEST(PoRoundTrip, EveryCharacterInEveryField)
{
    const std::string all = kvtest::everyCharacter();
    // U+2404 stands for U+0004 in a PO file; it is the one character that does not come back.
    std::string expected = all;
    // Only the first U+2404 is replaced, and replace() throws if there is none, so this counts on
    // everyCharacter() holding the symbol exactly once. The original U+0004 is written as the
    // symbol and read back as U+0004, so it needs no change here.
    expected.replace(expected.find("\xE2\x90\x84"), 3, "\x04");
    const auto back = readOk(writePo(std::vector{unit(all, all, all)}, {"p"}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].key, expected);
    EXPECT_EQ(back[0].source, expected);
    EXPECT_EQ(back[0].translation, expected);
}

TEST(PoRoundTrip, KeysSourcesAndImagesOfEveryShape)
{
    // The key k stands three times with different images, and each message must come back as its
    // own unit in the same order. A key with an empty source is no header either. The images try
    // what a comment line could lose: a leading space, an empty line between two others, and a
    // text that is nothing but a break.
    const std::vector<TranslationUnit> units = {
        unit("", ""),                       // no key and no source: still a message, not a header
        unit("5001", ""),                    // an empty text
        unit("5001#2", "same id again"),
        unit("key with spaces", "x", "", "dir/a b.tga"),
        unit("k", "x", "", "two\nlines"),
        unit("k", "x", "", " leading space\n\nafter an empty line"),
        unit("k", "", "", "\n"),
    };
    const auto back = readOk(writePo(units, {"p"}));
    ASSERT_EQ(back.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(back[i], units[i]) << i;
}

TEST(PoReader, ReadsTheWholeGrammarAsGettextWritesIt)
{
    // Mixes CR LF and LF line ends and closes without a final break. The flags and comments of one
    // entry must not reach the next: the header is fuzzy, and so is the obsolete message before
    // "raw", which also has an image comment, yet "raw" is expected with neither. Translator
    // comments, source references and the #| lines with the previous text leave no trace in the
    // units.
    const std::string po =
        "# Translator comment\r\n"
        "#, fuzzy\r\n"
        "msgid \"\"\r\n"
        "msgstr \"\"\r\n"
        "\"Project-Id-Version: x\\n\"\r\n"
        "\"Content-Type: text/plain; charset=utf-8\\n\"\r\n"
        "\r\n"
        "#  a translator's note\n"
        "#. first.tga\n"
        "#.second\n"
        "#: src/file.c:12 src/other.c:3\n"
        "#, c-format, fuzzy, no-wrap\n"
        "#| msgctxt \"old\"\n"
        "#| msgid \"old \"\n"
        "#| \"text\"\n"
        "msgctxt \"5001\"\n"
        "msgid \"\"\n"
        "\"con\" \"tinued\"\n"
        "\t\"\\n\\t\\r\\\"\\\\\\a\\b\\f\\v\"\n"
        "msgstr\"\\101\\1012\\0\\x41g\\x4a\\x0\"\n"
        "\n"
        "#,fuzzy\n"
        "msgid \"no context, back\\\n"
        "slash-newline\"\n"
        "msgstr \"\"\n"
        "\n"
        "#~ msgctxt \"gone\"\n"
        "#~ msgid \"obsolete\"\n"
        "#~ msgstr \"устарело\"\n"
        "#~| msgid \"older\"\n"
        "\n"
        "#. gone.tga\n"
        "#, fuzzy\n"
        "#~ msgid \"obsolete and fuzzy\"\n"
        "#~ msgstr \"\"\n"
        "msgctxt \"raw\"\n"
        "msgid \"\x01\x04 raw controls, \xE2\x90\x84 symbol, \\004 escape\"\n"
        "msgstr \"Готово\"";
    const auto units = readOk(po);
    ASSERT_EQ(units.size(), 3u);
    // An octal escape takes three digits at most, so \1012 is A followed by 2. A hex escape ends
    // at the first character that is no hex digit, so \x41g is A and g. With \0 and \x0 the text
    // holds two zero bytes, which is why its length of 8 is given. The two #. lines form one
    // image, joined by LF.
    EXPECT_EQ(units[0], unit("5001", "continued\n\t\r\"\\\a\b\f\v", std::string("AA2\0Ag\x4a\0", 8),
                             "first.tga\nsecond", true));
    // The line is that of the msgctxt, not of the comments above it.
    EXPECT_EQ(units[0].line, 16u);
    // A backslash at the end of a line continues the string and adds nothing to it. Without a
    // msgctxt the key is empty.
    EXPECT_EQ(units[1], unit("", "no context, backslash-newline", "", "", true));
    // With no msgctxt, the unit's line is that of its msgid.
    EXPECT_EQ(units[1].line, 23u);
    // The raw byte, the symbol U+2404 and the escape \004 all read as U+0004.
    EXPECT_EQ(units[2], unit("raw", "\x01\x04 raw controls, \x04 symbol, \x04 escape", "Готово"));
    EXPECT_EQ(units[2].line, 36u);
}

TEST(PoReader, HeaderVariants)
{
    struct Case {
        const char* name;
        std::string po;
    };
    // Each of these files must give the same single unit. A header is not required, nor is a
    // charset within it. CHARSET is the placeholder that gettext leaves in templates, so it is
    // accepted like UTF-8. The header is known by its empty msgid without a msgctxt, not by its
    // place, so it may also come last.
    const std::vector<Case> cases = {
        {"no header", "msgctxt \"k\"\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"template charset", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CHARSET\\n\"\n\nmsgctxt \"k\"\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"UTF8 spelling", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF8\\n\"\n\nmsgctxt \"k\"\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"no content type", "msgid \"\"\nmsgstr \"Language: ru\\n\"\n\nmsgctxt \"k\"\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"byte-order mark", "\xEF\xBB\xBF" + Header + "msgctxt \"k\"\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"header last", "msgctxt \"k\"\nmsgid \"a\"\nmsgstr \"b\"\n\n" + Header},
    };
    for (const auto& c : cases) {
        const auto units = readOk(c.po);
        ASSERT_EQ(units.size(), 1u) << c.name;
        EXPECT_EQ(units[0], unit("k", "a", "b")) << c.name;
    }
    // Files without messages are valid and give no units. That holds for an empty file and for an
    // obsolete entry that lacks its msgstr.
    EXPECT_TRUE(readOk(Header).empty());
    EXPECT_TRUE(readOk("").empty());
    EXPECT_TRUE(readOk("# only a comment\n#~ msgid \"x\"\n").empty());
}

TEST(PoReader, MalformedFilesNameLineColumnAndWhatWasExpected)
{
    struct Case {
        const char* name;
        std::string po;
        std::size_t line, column;
        const char* says;
    };
    // Columns count from 1. A string that is open at the end of the file is reported at its
    // opening quote, but one cut by a line break at the break: in msgid "abc that is column 7
    // against 11. A bad escape is reported at its backslash. Escapes that together give malformed
    // UTF-8, and a wrong charset, are reported at the keyword. Where something is missing, the
    // place is that of what was found instead, or the end of the file.
    const std::vector<Case> cases = {
        {"unterminated at end", "msgid \"abc", 1, 7, "end of file inside a quoted string"},
        {"line break in string", "msgctxt \"k\"\nmsgid \"abc\nmsgstr \"\"\n", 2, 11, "end of line inside a quoted string"},
        {"unknown escape", "msgid \"a\\qb\"\nmsgstr \"\"\n", 1, 9, "unknown escape sequence \\q"},
        {"hex without digits", "msgid \"a\\xg\"\nmsgstr \"\"\n", 1, 9, "\\x without a hex digit"},
        {"octal too large", "msgid \"\\777\"\nmsgstr \"\"\n", 1, 8, "octal escape beyond \\377"},
        {"hex too large", "msgid \"\\x100\"\nmsgstr \"\"\n", 1, 8, "hex escape beyond \\xFF"},
        {"backslash at end", "msgid \"a\\", 1, 9, "end of file after a backslash"},
        {"plural msgid", "msgctxt \"k\"\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\n", 3, 1, "plural forms (msgid_plural)"},
        {"plural msgstr", "msgid \"a\"\nmsgstr[0] \"\"\n", 2, 1, "plural forms (msgstr[N])"},
        {"plural msgstr spaced", "msgid \"a\"\nmsgstr [0] \"\"\n", 2, 1, "plural forms"},
        {"unknown keyword", "msgctxt \"k\"\nmsgtxt \"a\"\n", 2, 1, "unknown keyword 'msgtxt': expected msgctxt, msgid or msgstr"},
        {"domain", "domain \"other\"\nmsgid \"a\"\nmsgstr \"\"\n", 1, 1, "domain directive"},
        {"msgstr first", Header + "msgstr \"x\"\n", 5, 1, "msgstr without msgid"},
        {"msgstr after msgctxt", "msgctxt \"k\"\nmsgstr \"x\"\n", 2, 1, "expected msgid after msgctxt, found msgstr"},
        {"two msgids", "msgid \"a\"\nmsgid \"b\"\n", 2, 1, "expected msgstr after msgid, found msgid"},
        {"two msgctxts", "msgctxt \"a\"\nmsgctxt \"b\"\n", 2, 1, "expected msgid after msgctxt, found msgctxt"},
        {"keyword without string", "msgctxt \"k\"\nmsgid\nmsgstr \"\"\n", 3, 1, "expected a quoted string after msgid, found msgstr"},
        {"no msgstr at end", "msgctxt \"k\"\nmsgid \"a\"\n", 3, 1, "end of file inside a message: expected msgstr after msgid"},
        {"msgstr without string at end", "msgid \"a\"\nmsgstr", 2, 7, "expected a quoted string after msgstr"},
        {"string outside a message", "\"stray\"\n", 1, 1, "a quoted string outside a message"},
        {"comment inside a message", "msgctxt \"k\"\nmsgid \"a\"\n# note\nmsgstr \"\"\n", 3, 1, "a comment inside a message: expected msgstr after msgid"},
        {"stray character", "msgid \"a\" @\nmsgstr \"\"\n", 1, 11, "unexpected character '@'"},
        {"unknown #| keyword", "#| msgstr \"a\"\nmsgid \"a\"\nmsgstr \"\"\n", 1, 4, "in a #| line: expected msgctxt, msgid or msgid_plural"},
        {"#| string without keyword", "#| \"a\"\nmsgid \"a\"\nmsgstr \"\"\n", 1, 4, "a quoted string in a #| line without a keyword"},
        {"malformed UTF-8", "msgctxt \"k\"\nmsgid \"ab\xD0\"\nmsgstr \"\"\n", 2, 10, "malformed UTF-8 (byte 0xD0)"},
        {"overlong UTF-8", "msgid \"\xC0\xAF\"\nmsgstr \"\"\n", 1, 8, "malformed UTF-8 (byte 0xC0)"},
        {"UTF-8 surrogate", "# \xED\xA0\x80\n", 1, 3, "malformed UTF-8 (byte 0xED)"},
        {"UTF-8 cut at the end", "# ok\n# \xE2\x82", 2, 3, "malformed UTF-8 (byte 0xE2)"},
        {"escapes give malformed UTF-8", "msgctxt \"k\"\nmsgid \"\\303\"\nmsgstr \"\"\n", 2, 1, "the escapes in this msgid give malformed UTF-8"},
        {"escapes in msgstr", "msgid \"a\"\nmsgstr \"\\xff\"\n", 2, 1, "the escapes in this msgstr give malformed UTF-8"},
        {"other charset", "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=ISO-8859-5\\n\"\n", 2, 1, "the header declares charset=ISO-8859-5: expected charset=UTF-8"},
        // A Windows-1251 file is told by its header, not by its first Cyrillic byte.
        {"cp1251 file", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CP1251\\n\"\n\nmsgctxt \"k\"\nmsgid \"\xCF\xF0\xE8\"\nmsgstr \"\"\n", 2, 1, "charset=CP1251"},
    };
    for (const auto& c : cases) {
        const auto result = readPo(c.po);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().line, c.line) << c.name << ": " << result.error().message;
        EXPECT_EQ(result.error().column, c.column) << c.name << ": " << result.error().message;
        // Looks for a part of the message only, so the wording around it can change without
        // touching the table.
        EXPECT_NE(result.error().message.find(c.says), std::string::npos) << c.name << ": " << result.error().message;
    }
}

TEST(PoReader, EveryTruncationOfAFileParsesOrFailsInsideIt)
{
    const std::string po = writePo(kvtest::awkwardUnits(), {"p"});
    // Starts at 1 because the end of the file after the last LF counts as a line of its own, and
    // an error for an unfinished message can name it.
    std::size_t lines = 1;
    for (const char c : po)
        lines += c == '\n';
    // Goes through each length below 64 and then takes growing steps. A cut can fall within a
    // keyword, an escape or a character of several bytes.
    for (std::size_t n = 0; n <= po.size(); n += 1 + n / 64) {
        const auto result = readPo(std::string_view(po).substr(0, n));
        // A cut after a complete message leaves a valid file, so only failures are checked.
        if (!result) {
            EXPECT_GE(result.error().line, 1u);
            EXPECT_LE(result.error().line, lines);
            EXPECT_GE(result.error().column, 1u);
        }
    }
}

TEST(PoReader, AMillionCharacterLine)
{
    const std::string text(1'000'000, 'x');
    // The long text stands in a comment as well as in a msgid, since the two come back through
    // different fields.
    const auto back = readOk("#. " + text + "\nmsgctxt \"k\"\nmsgid \"" + text + "\"\nmsgstr \"\"\n");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].source, text);
    EXPECT_EQ(back[0].image, text);
    EXPECT_FALSE(readPo("msgid \"" + text).has_value());
    // The whole second line is one unknown keyword. Error messages name the keyword they found, so
    // a long one has to be shortened to stay within the limit below.
    const auto long_word = readPo("msgctxt \"k\"\n" + text + "\n");
    ASSERT_FALSE(long_word.has_value());
    EXPECT_LT(long_word.error().message.size(), 200u);
}
