// SPDX-License-Identifier: MIT
// Reads arbitrary JSON as a patch of one of the three files (the input's first byte: 'k' a
// collision tree given with it, its length first in 4 bytes little-endian; 'c' a car index, 't'
// a text database, both built here), plans it and, when it is taken, applies it in memory.
// Checks: the readers and planners never crash; a plan taken writes only what it names (the
// tree's fields, the records' fields, the entries' texts); planning the same patch again on the
// result writes nothing and finds no conflict; with force no conflict refuses.
#include "carindex/car_index_record.h"
#include "carindex/car_patch.h"
#include "io/little_endian.h"
#include "io/memory_bytes.h"
#include "klz/field_tables.h"
#include "klz/load.h"
#include "klz/tree_patch.h"
#include "kvtool/carindex_patch.h"
#include "kvtool/klz_patch_reader.h"
#include "kvtool/textdb_patch.h"
#include "textdb/text_patch.h"
#include "textdb/translation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void tree(std::span<const std::uint8_t> input)
{
    using namespace kv::klz;
    if (input.size() < 4)
        return;
    std::uint32_t treeSize = 0;
    std::memcpy(&treeSize, input.data(), 4);
    if (treeSize > input.size() - 4 || treeSize > (1u << 16))
        return;
    kv::MemoryBytes stored(std::as_bytes(input.subspan(4, treeSize)));
    KlzDocument document;
    if (!loadDocument(document, stored, {}) || document.ObjectCount > 64)
        return;
    std::istringstream patch(std::string(reinterpret_cast<const char*>(input.data()) + 4 + treeSize, input.size() - 4 - treeSize));
    const kvtool::KlzPatchRead read = kvtool::readKlzPatch(patch, document, 0);
    check(read.refusals.size() <= read.refusalCount);
    if (read.syntaxError || read.refusalCount > 0)
        return;
    auto forced = planPatch(document, stored, read.changes, true);
    check(forced && forced->conflicts.empty());
    auto plan = planPatch(document, stored, read.changes, false);
    check(static_cast<bool>(plan));
    if (plan->refused())
        return;
    kv::MemoryBytes work(stored.bytes());
    check(static_cast<bool>(applyPlan(work, *plan)));
    std::vector<bool> named(stored.bytes().size(), false);
    for (const RecordWrite& write : plan->writes)
        for (std::size_t row : write.rows) {
            const FieldSpec& field = fieldTable(write.kind)[row];
            for (int i = 0; i < kv::fieldWidth(field.type); ++i)
                named[static_cast<std::size_t>(write.offset + field.offset + i)] = true;
        }
    for (std::size_t i = 0; i < named.size(); ++i)
        check(named[i] || stored.bytes()[i] == work.bytes()[i]);
    auto again = planPatch(document, work, read.changes, false);
    check(again && again->writes.empty() && again->conflicts.empty());
}

void cars(std::string_view json)
{
    using namespace kv::carindex;
    // 82 records: names "Car n" (record 3's padded with spaces), extra a pattern.
    std::vector<CarIndexRecord> records(82);
    for (std::size_t n = 0; n < records.size(); ++n) {
        const std::string name = "Car " + std::to_string(n + 1) + (n == 2 ? "   " : "");
        std::memcpy(records[n].carName.data(), name.data(), name.size());
        for (std::size_t i = 0; i < records[n].extra.size(); ++i)
            records[n].extra[i] = static_cast<std::byte>(n + i);
    }
    std::istringstream patch{std::string(json)};
    const kvtool::CarPatchRead read = kvtool::readCarPatch(patch, records, 0);
    if (read.syntaxError || !read.refusals.empty())
        return;
    check(planCarPatch(records, read.changes, true).conflicts.empty());
    const CarPatchPlan plan = planCarPatch(records, read.changes, false);
    if (plan.refused())
        return;
    for (std::size_t n = 0; n < records.size(); ++n) {
        bool written = false;
        for (const CarFieldChange& write : plan.writes)
            written = written || write.record == static_cast<std::int32_t>(n + 1);
        check(written || plan.after[n] == records[n]);
    }
    check(!plan.writes.empty() || plan.after == records);
    const CarPatchPlan again = planCarPatch(plan.after, read.changes, false);
    check(again.writes.empty() && again.conflicts.empty());
}

// A database of the layout: entryCount, 4 spare bytes, (id, text offset) pairs from 8, texts
// each ended by a zero; two entries share the id 5000.
std::vector<std::byte> database()
{
    const std::vector<std::pair<std::int32_t, std::string>> entries = {
        {100, "Menu"}, {5000, "One"}, {5000, "Two\r\nlines"}, {5001, ""}, {6000, "end"}};
    std::vector<std::byte> bytes(8 + 8 * entries.size());
    kv::storeLE<std::int32_t>(bytes.data(), static_cast<std::int32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        kv::storeLE<std::int32_t>(bytes.data() + 8 + 8 * i, entries[i].first);
        kv::storeLE<std::int32_t>(bytes.data() + 12 + 8 * i, static_cast<std::int32_t>(bytes.size()));
        for (char c : entries[i].second)
            bytes.push_back(static_cast<std::byte>(c));
        bytes.push_back(std::byte{0});
    }
    return bytes;
}

void texts(std::string_view json)
{
    using namespace kv::textdb;
    static const std::vector<std::byte> stored = database();
    auto exported = exportTexts(stored);
    check(static_cast<bool>(exported));
    std::istringstream patch{std::string(json)};
    const kvtool::TextPatchRead read = kvtool::readTextPatch(patch, 0);
    if (read.syntaxError || !read.refusals.empty())
        return;
    check(planTextPatch(*exported, read.changes, true).conflicts.empty());
    const TextPatchPlan plan = planTextPatch(*exported, read.changes, false);
    if (plan.refused())
        return;
    auto written = applyImport(stored, plan.changes);
    if (!written)
        return; // texts that share bytes with another entry: refused by the write
    auto after = exportTexts(*written);
    check(after && after->size() == exported->size());
    for (std::size_t i = 0; i < after->size(); ++i) {
        bool changed = false;
        for (const TextChange& change : plan.changes)
            changed = changed || change.entry == (*after)[i].entry;
        check(changed || (*after)[i].text == (*exported)[i].text);
    }
    const TextPatchPlan again = planTextPatch(*after, read.changes, false);
    check(again.changes.empty() && again.conflicts.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    switch (data[0]) {
    case 'k': tree(rest); break;
    case 'c': cars(text); break;
    case 't': texts(text); break;
    default: break;
    }
    return 0;
}
