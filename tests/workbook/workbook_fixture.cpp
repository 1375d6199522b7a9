// SPDX-License-Identifier: MIT
#include "workbook_fixture.h"

#include "support/fixture.h"
#include "workbook/workbook_writer.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kvtest {

// Builds .xlsx archives as byte strings for the reader tests, by two routes. Translation units can
// go through the program's own writer, so a test that reads them back checks writer and reader
// together. Or a list of part names and XML is zipped with minizip, which lets a test choose each
// cell and leave parts out. Both routes work through a temporary folder and report failures with
// EXPECT, so the calling test carries on and must check what it got.
std::string workbookOf(const std::vector<kv::interchange::TranslationUnit>& units)
{
    std::vector<kv::workbook::TableRow> rows;
    for (const auto& u : units)
        rows.push_back({u.key, u.image, u.source, u.translation});
    TempDir scratch;
    auto written = kv::workbook::writeTranslationWorkbook(rows, scratch.path());
    EXPECT_TRUE(written) << (written ? "" : written.error().message);
    return written ? written->bytes : std::string();
}

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& parts)
{
    TempDir dir;
    const std::string name = dir.file("parts.zip").string();
    zipFile zip = zipOpen64(name.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const auto& [part, bytes] : parts) {
        // The zeroed info gives each entry the same fixed timestamp, so the archive does not
        // depend on the clock.
        zip_fileinfo info{};
        EXPECT_EQ(zipOpenNewFileInZip64(zip, part.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 1),
                  ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        zipCloseFileInZip(zip);
    }
    // The zip's central directory is written only on closing, so the file can be read back only
    // after this.
    zipClose(zip, nullptr);
    std::ifstream in(name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The relationships are listed in the opposite order to the sheets, and one target is absolute,
// the other relative to xl/. A reader must therefore follow rId7 from the first sheet to
// first.xml; taking the first relationship would yield "not this sheet". Tests also rely on the
// relationships being element 1.
std::vector<std::pair<std::string, std::string>> workbookParts(const std::string& sheetXml, const std::string& sharedStrings)
{
    std::vector<std::pair<std::string, std::string>> parts = {
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"One\" sheetId=\"1\" r:id=\"rId7\"/><sheet name=\"Two\" sheetId=\"2\" r:id=\"rId8\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/second.xml\"/>"
         "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"/xl/worksheets/first.xml\"/>"
         "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
         "Target=\"strings.xml\"/></Relationships>"},
        {"xl/worksheets/first.xml", sheetXml},
        {"xl/worksheets/second.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
         "<c r=\"A1\" t=\"inlineStr\"><is><t>not this sheet</t></is></c></row></sheetData></worksheet>"},
    };
    // The relationship to strings.xml stays even when this part is left out.
    if (!sharedStrings.empty())
        parts.emplace_back("xl/strings.xml", sharedStrings);
    return parts;
}

} // namespace kvtest
