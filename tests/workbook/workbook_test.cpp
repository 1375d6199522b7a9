// SPDX-License-Identifier: MIT
// The workbook's writer and reader: every text back as written, the sheet's cells of every kind,
// and damaged or hostile archives refused in bounded memory.
#include "awkward_texts.h"
#include "workbook_fixture.h"

#include "support/fixture.h"

#include "workbook/sheet_reader.h"
#include "workbook/translation_workbook.h"
#include "workbook/workbook_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kv::interchange::TranslationUnit;

namespace {

// Checks the translation workbook from both ends. Round-trip tests send units through the writer
// and compare what the reader returns, while the others zip hand-written sheet XML to reach cell
// types, gaps and damage directly. Successful reads go through one helper that reports the
// reader's message; refusals are matched by a fragment of that message. The helpers here only
// build input, and each test makes its own archives, so the tests share no changing state.
TranslationUnit unit(std::string key, std::string source, std::string translation = "", std::string image = "")
{
    return {std::move(key), std::move(source), std::move(translation), std::move(image), false, 0, {}};
}

// A refused workbook is reported and comes back as an empty list, so callers assert the size
// before they index into it.
std::vector<TranslationUnit> readOk(const std::string& workbook)
{
    auto units = kv::workbook::readWorkbookUnits(workbook);
    EXPECT_TRUE(units) << (units ? "" : units.error().message);
    return units ? *units : std::vector<TranslationUnit>{};
}

std::string sheet(const std::string& rows)
{
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" + rows + "</sheetData></worksheet>";
}

// Column order, letter case and padding are deliberately unusual: "Key", "translation", " source
// ". The hand-written sheets read correctly only if columns are found by trimmed, case-insensitive
// name, so B holds the translation and C the source.
const std::string Header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Key</t></is></c><c r=\"B1\" t=\"inlineStr\">"
                           "<is><t>translation</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t> source </t></is></c></row>";

} // namespace

TEST(WorkbookRoundTrip, EveryTextComesBackAsTyped)
{
    std::vector<TranslationUnit> units;
    int n = 0;
    for (const auto& [name, text] : kvtest::awkwardTexts()) {
        // Every other unit names an image, so both filled and empty image cells make the trip.
        units.push_back(unit(std::to_string(5000 + n), text, text, n % 2 ? "shot001.bmp" : ""));
        ++n;
    }
    for (const char* typed : {"0012", "1/2", "=1+1", "1e5", "-5", "+7", "@home", "'quoted", "TRUE", "#NAME?", "1,5", ""})
        units.push_back(unit(std::to_string(5000 + n++), typed, typed));
    units.push_back(unit("100#2", "repeated id", ""));
    const auto back = readOk(kvtest::workbookOf(units));
    ASSERT_EQ(back.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(back[i], units[i]) << "row " << i + 2;
        // Row 1 is the header, so unit 0 stands on row 2. The line needs its own check because
        // unit() sets none, and the comparison above passes regardless.
        EXPECT_EQ(back[i].line, i + 2);
        EXPECT_TRUE(back[i].notText.empty());
    }
}

TEST(WorkbookWriter, LeavesOutATextLongerThanACellHoldsAndSaysWhich)
{
    // Excel allows 32,767 characters in a cell, and this is more than twice that.
    const std::string longText(70000, 'x');
    const std::vector<kv::workbook::TableRow> rows = {{"1", "", "short", ""}, {"2", "", longText, ""}, {"3", "", "x", ""}};
    kvtest::TempDir scratch;
    const auto written = kv::workbook::writeTranslationWorkbook(rows, scratch.path());
    ASSERT_TRUE(written);
    // Only the rows written are counted, so three rows with one left out give 2; the missing one
    // is reported by its key.
    EXPECT_EQ(written->rows, 2u);
    EXPECT_EQ(written->leftOut, std::vector<std::string>{"2"});
    const auto back = readOk(written->bytes);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].key, "3");
    // The writer leaves nothing of its own in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(WorkbookReader, CellsOfEveryKindByTheHeadersNames)
{
    // Cells name these by position from 0: a plain key, a text in two formatted runs whose
    // phonetic guide must not be read, and a text with escapes.
    const std::string strings =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>5001</t></si><si><r><rPr><b/></rPr><t>rich </t></r><r><t xml:space=\"preserve\">text </t></r>"
        "<rPh><t>phonetic</t></rPh></si><si><t>line_x000D_\nbreak _x0001_ and _x005F_x0041_</t></si></sst>";
    const std::string rows =
        Header +
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c><c r=\"C2\" t=\"s\"><v>2</v></c></row>"
        // A spreadsheet's number, formula, truth value and error value where a translation was typed.
        "<row r=\"3\"><c r=\"A3\"><v>5002</v></c><c r=\"B3\"><v>12</v></c><c r=\"C3\" t=\"str\"><v>s</v></c></row>"
        "<row r=\"4\"><c r=\"A4\"><v>5003</v></c><c r=\"B4\"><f>1+1</f><v>2</v></c></row>"
        "<row r=\"5\"><c r=\"A5\"><v>5004</v></c><c r=\"B5\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"7\"><c r=\"A7\"><v>5005</v></c><c r=\"B7\" t=\"e\"><v>#NAME?</v></c><c r=\"D7\"><v>9</v></c></row>"
        // Cells without references follow each other.
        "<row><c t=\"inlineStr\"><is><t>5006</t></is></c><c t=\"inlineStr\"><is><t>inline</t></is></c></row>";
    const auto units = readOk(kvtest::zipOf(kvtest::workbookParts(sheet(rows), strings)));
    // Row 6 is absent from the sheet and yields no unit, yet row 7 keeps its own number below.
    ASSERT_EQ(units.size(), 6u);
    // _x000D_ before the line feed becomes CR LF and _x0001_ the control character. _x005F_ stands
    // for an underscore, so _x005F_x0041_ gives the literal _x0041_ and is not decoded a second
    // time into "A".
    EXPECT_EQ(units[0], unit("5001", "line\r\nbreak \x01 and _x0041_", "rich text "));
    EXPECT_EQ(units[1].key, "5002");
    EXPECT_EQ(units[1].translation, "");
    EXPECT_NE(units[1].notText.find("the number 12"), std::string::npos) << units[1].notText;
    EXPECT_EQ(units[1].source, "s");
    // The formula itself is taken, with its equals sign put back, not its stored result 2.
    EXPECT_EQ(units[2].translation, "=1+1");
    EXPECT_NE(units[3].notText.find("TRUE"), std::string::npos);
    // An error value with no formula behind it is kept as text. The 9 in D7 lies under no header
    // and is ignored.
    EXPECT_EQ(units[4].translation, "#NAME?");
    EXPECT_EQ(units[4].line, 7u);
    EXPECT_EQ(units[5], unit("5006", "", "inline"));
    // A row without a number follows the one before it, so after row 7 it is row 8; its cells
    // likewise fall into A and B, the key and the translation.
    EXPECT_EQ(units[5].line, 8u);
}

// Text a spreadsheet took for a formula that fails ("-Yes" shown as #NAME?): what was typed cannot
// be told, so it is named; a literal _xHHHH_ written by the export comes back as it stands.
TEST(WorkbookReader, AFailedFormulaIsNoTextAndEscapesWrittenComeBack)
{
    const std::string rows = Header +
                             "<row r=\"2\"><c r=\"A2\"><v>5001</v></c><c r=\"B2\" t=\"e\"><f>-Yes</f><v>#NAME?</v></c>"
                             "</row>";
    const auto units = readOk(kvtest::zipOf(kvtest::workbookParts(sheet(rows))));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].translation, "");
    EXPECT_NE(units[0].notText.find("=-Yes"), std::string::npos) << units[0].notText;

    // These texts look like escapes themselves. Written without escaping their underscores,
    // x_x0041_y would be read back as xAy.
    const std::vector<TranslationUnit> written = {unit("5002", "x_x0041_y and _x005F_", "_X00e9_")};
    const auto back = readOk(kvtest::workbookOf(written));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].source, written[0].source);
    EXPECT_EQ(back[0].translation, written[0].translation);
}

TEST(WorkbookReader, RefusesWhatIsNoWorkbookOfTextsInBoundedMemory)
{
    const std::string good = sheet(Header + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>1</t></is></c></row>");
    auto withSheet = [](const std::string& xml) { return kvtest::zipOf(kvtest::workbookParts(xml)); };
    auto parts = kvtest::workbookParts(good);
    // Element 1 is the relationships part; without it nothing leads from the sheet's id to its
    // XML.
    parts.erase(parts.begin() + 1);
    // A sheet that inflates far past the limit: zeros compress about a thousand to one.
    const std::string bomb = withSheet(sheet(Header) + std::string(8 << 20, ' '));
    struct Case {
        const char* name;
        std::string bytes;
        // The first number bounds the inflated size, the second the text, both in bytes; {} keeps
        // the defaults. Messages give whole MiB, so limits of 1000 or 100000 bytes read as "0
        // MiB".
        kv::workbook::ReadLimits limits;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"not a zip archive", "key,source,translation\r\n", {}, "not a zip archive"},
        {"an empty file", "", {}, "not a zip archive"},
        {"no relationships", kvtest::zipOf(parts), {}, "first sheet's part is not named"},
        {"a sheet that is no XML", withSheet("<worksheet><row>"), {}, "is no XML"},
        {"a document type", withSheet("<?xml version=\"1.0\"?><!DOCTYPE lol [<!ENTITY a \"aaaa\">]><worksheet/>"), {},
         "document type declaration"},
        {"a zip bomb", bomb, {1 << 20, 1 << 20}, "inflates to more than 1 MiB"},
        {"too much text", withSheet(sheet(Header + "<row r=\"2\"><c t=\"inlineStr\"><is><t>" + std::string(3000, 'x') +
                                          "</t></is></c></row>")),
         {1 << 20, 1000}, "more than 0 MiB of text"},
        // One long shared text named by many cells: each cell's copy counts.
        {"a shared text named by many cells",
         [&] {
             // 200 cells of 1000 characters make 200,000, over the limit of 100,000, although the
             // archive stores the text just once.
             std::string cells;
             for (int i = 0; i < 200; ++i)
                 cells += "<c t=\"s\"><v>0</v></c>";
             return kvtest::zipOf(kvtest::workbookParts(
                 sheet(Header + "<row r=\"2\">" + cells + "</row>"),
                 "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
                     std::string(1000, 'x') + "</t></si></sst>"));
         }(),
         {1 << 20, 100000}, "more than 0 MiB of text"},
        {"a shared string that is not there", withSheet(sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>")), {},
         "names a shared string that is not there"},
        {"no key column", withSheet(sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>source</t></is></c></row>")),
         {}, "lacks the column(s) key, translation"},
        {"an empty sheet", withSheet(sheet("")), {}, "an empty sheet"},
    };
    for (const auto& c : cases) {
        const auto rows = kv::workbook::readFirstSheet(c.bytes, c.limits);
        const auto units = kv::workbook::readWorkbookUnits(c.bytes);
        // The sheet reader's error comes first, since it alone is given the case's limits. Faults
        // it lets through, such as missing columns, show up in the second call. If both accept the
        // bytes, the message is empty and the check fails under the case's name.
        const std::string message = !rows ? rows.error().message : !units ? units.error().message : "";
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    }
}

TEST(WorkbookReader, EveryTruncationOfAWorkbookIsReadOrRefused)
{
    const std::string whole = kvtest::workbookOf({unit("5001", "Миссия\r\nдве строки", "Mission"), unit("5002", "x", "")});
    // The whole workbook must read first, so that refusals below come from the cut and not from
    // the input.
    ASSERT_TRUE(kv::workbook::readWorkbookUnits(whole));
    // Cuts fall at 0, 7, 14 bytes and so on, which keeps the number of reads down.
    for (std::size_t size = 0; size < whole.size(); size += 7) {
        const auto units = kv::workbook::readWorkbookUnits(whole.substr(0, size));
        if (units) {
            // Either outcome is accepted; the reader has to return, and never with more units than
            // were written.
            EXPECT_LE(units->size(), 2u) << size;
        }
    }
}
