// SPDX-License-Identifier: MIT
// Spreadsheet programs as the workbook's clients: LibreOffice Calc re-saves it as a translator's
// spreadsheet would, and openpyxl reads its cells' types and protection and writes a translator's
// cells into it. Each test is skipped when its program is not installed (Debian packages
// libreoffice-calc-nogui and python3-openpyxl).
#include "awkward_texts.h"
#include "textdb_fixture.h"
#include "workbook_fixture.h"

#include "support/fixture.h"
#include "interchange/utf8.h"
#include "text/cp1251.h"
#include "textdb/translation.h"
#include "workbook/translation_workbook.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using kv::interchange::TranslationUnit;

namespace {

std::string quoteArg(const std::filesystem::path& path)
{
    std::string out = "'";
    for (const char c : path.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The interpreter that has openpyxl, or none.
std::string pythonWithOpenpyxl()
{
    for (const std::string python : {"/usr/bin/python3", "python3"})
        if (run(python + " -c 'import openpyxl'") == 0)
            return python;
    return {};
}

TranslationUnit unit(std::string key, std::string source, std::string translation = "")
{
    return {std::move(key), std::move(source), std::move(translation), {}, false, 0, {}};
}

// Texts a spreadsheet would change in a cell not formatted as text, and others that matter.
std::vector<TranslationUnit> typedTexts()
{
    std::vector<TranslationUnit> units;
    int n = 5000;
    for (const char* typed : {"0012", "1/2", "=1+1", "1e5", "-5", "+7", "@home", "'quoted", "TRUE", "1,5", "3.0",
                              "Миссия: доставить груз", "line one\r\nline two", "lf\nonly", "mixed\r\nand\nlone\rcr",
                              "\"quotes\", commas, and more", ""})
        units.push_back(unit(std::to_string(n++), typed, typed));
    units.push_back(unit("100#2", "repeated id", ""));
    return units;
}

} // namespace

TEST(SpreadsheetClients, LibreOfficeResavesTheWorkbookAndEveryTextComesBackAsTyped)
{
    if (run("command -v soffice") != 0)
        GTEST_SKIP() << "LibreOffice Calc is not installed (Debian package libreoffice-calc-nogui)";
    kvtest::TempDir dir;
    // A database of these texts, exported with each translation its source (as a translator who
    // keeps every text would leave it).
    const auto typed = typedTexts();
    std::vector<kvtest::DbEntry> entries;
    for (const auto& u : typed) {
        const auto bytes = kv::encodeCp1251(kv::interchange::toUtf16(u.source));
        entries.push_back({std::stoi(u.key), std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())});
    }
    const auto db = kvtest::buildDb(entries);
    const auto texts = kv::textdb::exportTexts(std::span<const std::byte>(db));
    ASSERT_TRUE(texts);
    auto units = kv::textdb::exportUnits(*texts);
    for (auto& u : units)
        u.translation = u.source;
    writeText(dir.file("texts.xlsx"), kvtest::workbookOf(units));
    // A profile of its own, so that the test runs beside another LibreOffice.
    const std::string profile = "-env:UserInstallation=file://" + dir.file("profile").string();
    ASSERT_EQ(run("soffice " + quoteArg(profile) + " --headless --convert-to xlsx --outdir " +
                  quoteArg(dir.file("resaved")) + " " + quoteArg(dir.file("texts.xlsx"))),
              0);
    const auto back = kv::workbook::readWorkbookUnits(readText(dir.file("resaved") / "texts.xlsx"));
    ASSERT_TRUE(back) << back.error().message;
    ASSERT_EQ(back->size(), units.size());
    // Each text as typed; a spreadsheet keeps LF alone for every line break.
    for (std::size_t i = 0; i < units.size(); ++i) {
        auto expected = units[i];
        for (std::string* text : {&expected.source, &expected.translation}) {
            std::string lf;
            for (std::size_t k = 0; k < text->size(); ++k)
                if (!((*text)[k] == '\r' && k + 1 < text->size() && (*text)[k + 1] == '\n'))
                    lf += (*text)[k] == '\r' ? '\n' : (*text)[k];
            *text = lf;
        }
        EXPECT_EQ((*back)[i], expected) << "row " << i + 2;
        EXPECT_TRUE((*back)[i].notText.empty()) << (*back)[i].notText;
    }
    // The import changes nothing: every stored break comes back.
    const auto plan = kv::textdb::planImport(db, *back, {});
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->changes.empty());
    EXPECT_TRUE(plan->problems.empty()) << kv::textdb::describeProblem(plan->problems.front());
    EXPECT_EQ(plan->unchanged + plan->untranslated, units.size());
}

TEST(SpreadsheetClients, OpenpyxlSeesTextCellsAndProtectionAndItsTranslationsImport)
{
    const std::string python = pythonWithOpenpyxl();
    if (python.empty())
        GTEST_SKIP() << "openpyxl is not installed (Debian package python3-openpyxl)";
    kvtest::TempDir dir;
    // A database, its workbook as the export writes it.
    const std::vector<kvtest::DbEntry> entries = {{5000, "First"}, {5001, "Two\r\nlines"}, {5002, "Third"},
                                                  {5003, "Fourth"}, {5004, "Fifth"}, {6000, "end"}};
    const auto db = kvtest::buildDb(entries);
    const auto texts = kv::textdb::exportTexts(std::span<const std::byte>(db));
    ASSERT_TRUE(texts);
    writeText(dir.file("texts.xlsx"), kvtest::workbookOf(kv::textdb::exportUnits(*texts)));

    // The cells as openpyxl reads them; then a translator's edits: texts typed in the text cells,
    // a number and a formula where a cell lost its text format, and the file saved.
    writeText(dir.file("edit.py"), R"(
import openpyxl, sys
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
report = [sheet.freeze_panes, str(sheet.protection.sheet), str(sheet.protection.password)]
for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row):
    for cell in row:
        report.append('%s %s %s %s' % (cell.coordinate, cell.number_format, cell.protection.locked,
                                       cell.fill.fgColor.rgb if cell.fill.fill_type else '-'))
open(sys.argv[2], 'w').write('\n'.join(report) + '\n')
sheet['D2'] = '0012'
sheet['D3'] = 'Zwei\nZeilen'
sheet['D4'] = 12
sheet['D4'].number_format = 'General'
sheet['D5'] = '=1+1'
sheet['D6'] = '#NAME?'
book.save(sys.argv[3])
)");
    ASSERT_EQ(run(python + " " + quoteArg(dir.file("edit.py")) + " " + quoteArg(dir.file("texts.xlsx")) + " " +
                  quoteArg(dir.file("cells.txt")) + " " + quoteArg(dir.file("edited.xlsx"))),
              0);
    std::istringstream cells(readText(dir.file("cells.txt")));
    std::string line;
    std::getline(cells, line);
    EXPECT_EQ(line, "A2"); // the header row is frozen
    std::getline(cells, line);
    EXPECT_EQ(line, "True"); // the sheet is protected
    std::getline(cells, line);
    EXPECT_EQ(line, "None"); // with no password
    std::size_t seen = 0;
    while (std::getline(cells, line)) {
        ++seen;
        std::istringstream fields(line);
        std::string coordinate, format, locked, fill;
        fields >> coordinate >> format >> locked >> fill;
        EXPECT_EQ(format, "@") << line;
        const bool translation = coordinate[0] == 'D' && coordinate != "D1";
        EXPECT_EQ(locked, translation ? "False" : "True") << line;
        EXPECT_EQ(fill != "-", !translation) << line;
    }
    EXPECT_EQ(seen, 4 * (entries.size() + 1));

    const auto units = kv::workbook::readWorkbookUnits(readText(dir.file("edited.xlsx")));
    ASSERT_TRUE(units) << units.error().message;
    const auto plan = kv::textdb::planImport(db, *units, {});
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->changes.size(), 3u);
    EXPECT_EQ(plan->changes[0].text, kvtest::bytesOf("0012"));
    EXPECT_EQ(plan->changes[1].text, kvtest::bytesOf("Zwei\r\nZeilen"));
    EXPECT_EQ(plan->changes[2].text, kvtest::bytesOf("=1+1"));
    ASSERT_EQ(plan->problems.size(), 2u);
    EXPECT_EQ(plan->problems[0].kind, kv::textdb::ImportProblemKind::NotText);
    EXPECT_EQ(plan->problems[0].key, "5002");
    EXPECT_EQ(plan->problems[1].kind, kv::textdb::ImportProblemKind::SpreadsheetError);
    EXPECT_EQ(plan->problems[1].key, "5004");
}
