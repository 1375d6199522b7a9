// SPDX-License-Identifier: MIT
// Fuzzes the workbook reader's two layers. An input whose first byte is even is a whole archive
// (the zip layer: any damage, a member that inflates without end); an odd one is the first
// sheet's XML, stored in an archive with the other parts a workbook needs (the XML layer). The
// reader must return rows or an error, within its limits, and never crash or hang.
#include "workbook/sheet_reader.h"
#include "workbook/translation_workbook.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

void put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A zip archive of the parts, stored without compression.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& parts)
{
    std::string out, directory;
    for (const auto& [name, bytes] : parts) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        const auto offset = static_cast<std::uint32_t>(out.size());
        const auto size = static_cast<std::uint32_t>(bytes.size());
        put32(out, 0x04034b50);
        put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
        put32(out, crc), put32(out, size), put32(out, size);
        put16(out, static_cast<std::uint32_t>(name.size())), put16(out, 0);
        out += name;
        out += bytes;
        put32(directory, 0x02014b50);
        put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0), put16(directory, 0),
            put16(directory, 0);
        put32(directory, crc), put32(directory, size), put32(directory, size);
        put16(directory, static_cast<std::uint32_t>(name.size()));
        put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0);
        put32(directory, 0), put32(directory, offset);
        directory += name;
    }
    const auto at = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0);
    put16(out, static_cast<std::uint32_t>(parts.size())), put16(out, static_cast<std::uint32_t>(parts.size()));
    put32(out, static_cast<std::uint32_t>(directory.size())), put32(out, at);
    put16(out, 0);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string archive(input);
    if ((data[0] & 1) != 0) {
        archive = storedZip({
            {"xl/workbook.xml",
             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
             "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
            {"xl/sharedStrings.xml",
             "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>key</t></si>"
             "<si><t>source</t></si><si><t>translation</t></si></sst>"},
            {"xl/worksheets/sheet1.xml", std::string(input)},
        });
    }
    // Small limits: a member that inflates past them is refused as a larger one would be.
    const kv::workbook::ReadLimits limits{std::size_t{4} << 20, std::size_t{1} << 20};
    const auto rows = kv::workbook::readFirstSheet(archive, limits);
    if (rows) {
        std::size_t kept = 0;
        for (const auto& row : *rows)
            for (const auto& cell : row.cells)
                kept += cell.text.size() + cell.result.size();
        if (kept > (std::size_t{1} << 20) * 2)
            __builtin_trap();
        if (archive.size() < (std::size_t{64} << 10))
            (void)kv::workbook::readWorkbookUnits(archive);
    }
    return 0;
}
