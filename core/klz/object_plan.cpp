// SPDX-License-Identifier: MIT
#include "klz/object_plan.h"

#include "io/binary_file.h"
#include "klz/record_batch.h"

#include <algorithm>
#include <utility>

namespace kv::klz {

// Turns a document's position lists into plan entries, either all at once or for a single row. A
// record's field values go from readRecords to planEntry, which works out the shape and keeps the
// values that placed it. While readObjectPlan appends the entries it notes where each kind starts
// and how many it has; find depends on those figures, so entries must not be reordered or removed
// afterwards. The overloads without a source open document.Path and pass the open file on.
const PlanEntry* ObjectPlan::find(PrimitiveKind kind, std::int32_t item) const noexcept
{
    const std::size_t k = kindIndex(kind);
    if (item < 0 || static_cast<std::size_t>(item) >= count_[k])
        return nullptr;
    // With 3 boxes and 2 rotated boxes, rotated box row 1 is entry 3 + 1 = 4.
    return &entries[first_[k] + static_cast<std::size_t>(item)];
}

PlanEntry* ObjectPlan::find(PrimitiveKind kind, std::int32_t item) noexcept
{
    return const_cast<PlanEntry*>(std::as_const(*this).find(kind, item));
}

PlanEntry planEntry(PrimitiveKind kind, std::int32_t item, std::span<const FieldValue> values)
{
    PlanEntry entry;
    entry.kind = kind;
    entry.item = item;
    entry.inFile = !values.empty();
    if (!entry.inFile) {
        entry.shape.status = PlanStatus::NotDrawn;
        return entry;
    }
    entry.shape = planShape(kind, values);
    const std::span<const int> rows = planFieldRows(kind);
    // planShape turns down a wrong number of values, but the copy still runs, so each row is
    // checked here; a row without a value keeps its default.
    for (std::size_t i = 0; i < std::min(rows.size(), MaxPlanRows); ++i)
        if (static_cast<std::size_t>(rows[i]) < values.size())
            entry.placing[i] = values[static_cast<std::size_t>(rows[i])];
    return entry;
}

Expected<ObjectPlan, KlzError> readObjectPlan(const KlzDocument& document, ByteSource& source)
{
    ObjectPlan plan;
    plan.faceCount = positions(document, PrimitiveKind::Face).size();
    std::size_t total = 0;
    for (PrimitiveKind kind : PlanDrawOrder)
        total += positions(document, kind).size();
    plan.entries.reserve(total);
    for (PrimitiveKind kind : PlanDrawOrder) {
        const std::vector<std::int32_t>& list = positions(document, kind);
        plan.first_[kindIndex(kind)] = plan.entries.size();
        plan.count_[kindIndex(kind)] = list.size();
        // find is right only if this runs once per list row, in list order, with empty values for
        // a record outside the file.
        auto read = readRecords(source, kind, list, [&](std::size_t i, std::span<const FieldValue> values) {
            plan.entries.push_back(planEntry(kind, static_cast<std::int32_t>(i), values));
        });
        if (!read)
            return unexpected(read.error());
    }
    return plan;
}

Expected<PlanEntry, KlzError> readPlanEntry(const KlzDocument& document, ByteSource& source, PrimitiveKind kind,
                                            std::int32_t item)
{
    const std::vector<std::int32_t>& list = positions(document, kind);
    // A row outside the list returns this entry as it is: not in the file and not drawn.
    PlanEntry entry = planEntry(kind, item, {});
    if (item < 0 || static_cast<std::size_t>(item) >= list.size())
        return entry;
    // The span holds one position, so the callback's index counts within it; the entry takes item
    // instead.
    auto read = readRecords(source, kind, std::span(list).subspan(static_cast<std::size_t>(item), 1),
                            [&](std::size_t, std::span<const FieldValue> values) { entry = planEntry(kind, item, values); });
    if (!read)
        return unexpected(read.error());
    return entry;
}

Expected<ObjectPlan, KlzError> readObjectPlan(const KlzDocument& document)
{
    if (document.Path.empty())
        return ObjectPlan{};
    auto file = BinaryFile::open(document.Path, BinaryFile::Mode::Read);
    if (!file)
        return unexpected(klzErrorFrom(file.error()));
    auto plan = readObjectPlan(document, *file);
    (void)file->close(); // only read: a failure to close loses nothing
    return plan;
}

Expected<PlanEntry, KlzError> readPlanEntry(const KlzDocument& document, PrimitiveKind kind, std::int32_t item)
{
    auto file = BinaryFile::open(document.Path, BinaryFile::Mode::Read);
    if (!file)
        return unexpected(klzErrorFrom(file.error()));
    auto entry = readPlanEntry(document, *file, kind, item);
    (void)file->close();
    return entry;
}

} // namespace kv::klz
