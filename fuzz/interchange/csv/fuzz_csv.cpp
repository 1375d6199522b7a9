// SPDX-License-Identifier: MIT
// Fuzzes the CSV reader on arbitrary bytes. An error names a place inside the input. When the
// input parses, writing its units and reading them back gives the same units, and writing those
// again gives the same bytes; their texts also come back through a PO file (where U+2404 stands
// for U+0004, and a translation's breaks may come back as its source's).
#include "../breaks_as_lf.h"
#include "interchange/csv.h"
#include "interchange/po.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string withEot(std::string text)
{
    for (std::size_t at = text.find("\xE2\x90\x84"); at != std::string::npos; at = text.find("\xE2\x90\x84", at + 1))
        text.replace(at, 3, "\x04");
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto read = kv::interchange::readCsv(input);
    // A UTF-16 text is read as the UTF-8 text it holds, up to 3 bytes for every 2: its places lie
    // in that text.
    const bool utf16 = input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF");
    const std::size_t places = utf16 ? size / 2 * 3 : size;
    if (!read) {
        require(read.error().line >= 1 && read.error().column >= 1 && !read.error().message.empty());
        require(read.error().line <= places + 1 && read.error().column <= places + 1);
        return 0;
    }
    const auto& units = *read;
    for (const auto& unit : units)
        require(unit.line >= 1 && unit.line <= places + 1 && !unit.fuzzy);

    const std::string written = kv::interchange::writeCsv(units);
    const auto again = kv::interchange::readCsv(written);
    require(again.has_value());
    require(*again == units);
    require(kv::interchange::writeCsv(*again) == written);

    const auto viaPo = kv::interchange::readPo(kv::interchange::writePo(units, {"fuzz"}));
    require(viaPo.has_value() && viaPo->size() == units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto& unit = (*viaPo)[i];
        require(unit.key == withEot(units[i].key) && unit.source == withEot(units[i].source) &&
                kvfuzz::breaksAsLf(unit.translation) == kvfuzz::breaksAsLf(withEot(units[i].translation)));
    }
    return 0;
}
