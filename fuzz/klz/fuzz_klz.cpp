// SPDX-License-Identifier: MIT
// Loads arbitrary bytes as a collision tree, in memory, selects the listed objects, reads and
// writes the records found and reads each object's plan. Checks: the selection agrees with a
// record-by-record scan of every kind, writing back what was read leaves the bytes as they were,
// a write changes only the table's bytes and reads back as written, and the plan gives each
// record the shape of the values that its show reads.
#include "io/memory_bytes.h"
#include "klz/collect.h"
#include "klz/fields.h"
#include "klz/load.h"
#include "klz/object_plan.h"
#include "klz/select.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

namespace {

using namespace kv::klz;
using Bytes = std::vector<std::byte>;

// A run exercises at most a few hundred records.
constexpr std::int32_t MaxObjects = 16;
constexpr std::size_t MaxRecordsPerKind = 8;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The record-by-record scan: every record wholly inside the bytes, one link read each.
std::vector<std::int32_t> naiveScan(const KlzDocument& document, kv::ByteSource& source, PrimitiveKind kind,
                                    std::int32_t index, std::int64_t size)
{
    std::vector<std::int32_t> out;
    const std::int64_t recordBytes = recordSize(kind);
    const std::int64_t start = sectionStart(document, kind);
    const std::int64_t first = start >= 1 ? 0 : (1 - start + recordBytes - 1) / recordBytes;
    for (std::int64_t j = first; j < recordCount(document, kind); ++j) {
        const std::int64_t pos = recordPosition(document, kind, j);
        if (pos - 1 + recordBytes > size || pos > std::numeric_limits<std::int32_t>::max())
            break;
        auto link = readObjectLink(source, kind, pos);
        check(static_cast<bool>(link));
        if (*link == index)
            out.push_back(static_cast<std::int32_t>(pos));
    }
    return out;
}

// On the working copy: read, write back, write different values and read them back, then
// restore what was read. Inside the record only the table's bytes change; a stray write outside
// it stays and shows in the whole-copy comparison at the end of the run.
void exerciseRecord(const Bytes& input, kv::MemoryBytes& work, PrimitiveKind kind, std::int64_t position)
{
    const auto table = fieldTable(kind);
    const auto begin = static_cast<std::size_t>(position - 1);
    const auto end = begin + static_cast<std::size_t>(recordSize(kind));
    const auto recordUnchanged = [&] { return std::equal(input.begin() + begin, input.begin() + end, work.bytes().begin() + begin); };

    auto values = readFields(work, position, table);
    check(static_cast<bool>(values)); // the scan only lists records wholly inside the bytes
    check(static_cast<bool>(writeFields(work, position, table, *values)));
    check(recordUnchanged());

    std::vector<kv::FieldValue> changed = *values;
    std::vector<bool> named(end - begin, false);
    for (std::size_t row = 0; row < table.size(); ++row) {
        const int width = kv::fieldWidth(table[row].type);
        changed[row].bits = ~changed[row].bits & (width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1);
        for (int i = 0; i < width; ++i)
            named[static_cast<std::size_t>(table[row].offset + i)] = true;
    }
    check(static_cast<bool>(writeFields(work, position, table, changed)));
    auto back = readFields(work, position, table);
    check(back && *back == changed);
    check(work.bytes().size() == input.size());
    for (std::size_t at = begin; at < end; ++at)
        if (!named[at - begin])
            check(work.bytes()[at] == input[at]);

    check(static_cast<bool>(writeFields(work, position, table, *values)));
    check(recordUnchanged());
}

// The plan's one-pass read holds every drawable record, with the shape of the values its show reads.
void checkPlan(const KlzDocument& document, kv::ByteSource& source)
{
    auto plan = readObjectPlan(document, source);
    check(static_cast<bool>(plan));
    std::size_t drawable = 0;
    for (PrimitiveKind kind : PlanDrawOrder)
        drawable += positions(document, kind).size();
    check(plan->entries.size() == drawable);
    for (PrimitiveKind kind : PlanDrawOrder) {
        const auto& list = positions(document, kind);
        for (std::size_t k = 0; k < std::min(list.size(), MaxRecordsPerKind); ++k) {
            auto values = readFields(source, list[k], fieldTable(kind));
            check(static_cast<bool>(values));
            const PlanEntry* entry = plan->find(kind, static_cast<std::int32_t>(k));
            check(entry && entry->inFile && entry->shape.status == planShape(kind, *values).status);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input(reinterpret_cast<const std::byte*>(data), reinterpret_cast<const std::byte*>(data) + size);
    kv::MemoryBytes source(input);

    KlzDocument document;
    std::size_t handed = 0;
    auto loaded = loadDocument(document, source, [&](std::u16string_view name) {
        check(name.size() == 30);
        ++handed;
    });
    check(handed == document.ObjectNames.size());
    if (!loaded)
        return 0;
    check(document.ObjectNames.size() == static_cast<std::size_t>(document.ObjectCount));

    const auto length = static_cast<std::int64_t>(input.size());
    kv::MemoryBytes work(input);
    for (std::int32_t i = 0; i < std::min(document.ObjectCount, MaxObjects); ++i) {
        auto selected = selectObject(document, source, i);
        check(static_cast<bool>(selected));
        for (PrimitiveKind kind : AllKinds) {
            const auto& found = (*selected)[kindIndex(kind)];
            check(found == naiveScan(document, source, kind, i, length));
            for (std::size_t k = 0; k < std::min(found.size(), MaxRecordsPerKind); ++k)
                exerciseRecord(input, work, kind, found[k]);
            positions(document, kind) = found;
        }
        checkPlan(document, source);
    }
    check(source.bytes() == input);
    check(work.bytes() == input);
    return 0;
}
