// SPDX-License-Identifier: MIT
// Fuzzes the PO reader on arbitrary bytes. An error names a place inside the input. When the
// input parses, writing its units and reading them back gives the same units (a translation's
// line breaks may come back as the kind its source's comment names: the import gives a
// translation the stored text's breaks either way), and writing those again gives the same
// bytes; the units also come back unchanged through a CSV file.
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

bool sameUnit(const kv::interchange::TranslationUnit& a, const kv::interchange::TranslationUnit& b)
{
    return a.key == b.key && a.source == b.source && a.image == b.image && a.fuzzy == b.fuzzy &&
           kvfuzz::breaksAsLf(a.translation) == kvfuzz::breaksAsLf(b.translation);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto read = kv::interchange::readPo(input);
    if (!read) {
        require(read.error().line >= 1 && read.error().column >= 1 && !read.error().message.empty());
        require(read.error().line <= size + 1 && read.error().column <= size + 1);
        return 0;
    }
    const auto& units = *read;
    for (const auto& unit : units)
        require(unit.line >= 1 && unit.line <= size + 1);

    const std::string written = kv::interchange::writePo(units, {"fuzz"});
    const auto again = kv::interchange::readPo(written);
    require(again.has_value() && again->size() == units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
        require(sameUnit((*again)[i], units[i]));
    require(kv::interchange::writePo(*again, {"fuzz"}) == written);

    const auto viaCsv = kv::interchange::readCsv(kv::interchange::writeCsv(units));
    require(viaCsv.has_value() && viaCsv->size() == units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        auto expected = units[i];
        expected.fuzzy = false;
        require((*viaCsv)[i] == expected);
    }
    return 0;
}
