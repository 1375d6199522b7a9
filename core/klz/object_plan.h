// SPDX-License-Identifier: MIT
#pragma once
// The plan of the selected object: the shape of each of its records, read in one pass over its
// records from one open file, with the values that placed each shape.
#include "klz/document.h"
#include "klz/klz_error.h"
#include "klz/plan_shapes.h"
#include "io/byte_source.h"
#include "io/expected.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kv::klz {

// The most rows that place a shape (the plane: six extents and its clip centre).
inline constexpr std::size_t MaxPlanRows = 9;

struct PlanEntry {
    PrimitiveKind kind = PrimitiveKind::Box;
    std::int32_t item = 0;  // row of the kind's list: "Клиппинг № " item + 1
    PlanShape shape;        // NotDrawn also for a record that does not lie wholly inside the file
    bool inFile = true;
    std::array<FieldValue, MaxPlanRows> placing{}; // the values of planFieldRows(kind), in order
};

struct ObjectPlan {
    // The drawable kinds in drawing order (boxes, rotated boxes, cylinders, spheres, planes),
    // each kind's records in list order.
    std::vector<PlanEntry> entries;
    std::size_t faceCount = 0;

    // The entry of a kind's list row, or nullptr (faces, or a row the plan does not hold).
    const PlanEntry* find(PrimitiveKind kind, std::int32_t item) const noexcept;
    PlanEntry* find(PrimitiveKind kind, std::int32_t item) noexcept;

private:
    friend Expected<ObjectPlan, KlzError> readObjectPlan(const KlzDocument&, ByteSource&);
    std::array<std::size_t, 6> first_{}; // by kind: index of its first entry
    std::array<std::size_t, 6> count_{};
};

// The kinds that have a shape, in the order they are drawn (marks last, on top).
inline constexpr std::array<PrimitiveKind, 5> PlanDrawOrder = {
    PrimitiveKind::Box, PrimitiveKind::RotatedBox, PrimitiveKind::Cylinder, PrimitiveKind::Sphere,
    PrimitiveKind::Plane,
};

// The entry of one record from its field values (empty: not wholly inside the file).
PlanEntry planEntry(PrimitiveKind kind, std::int32_t item, std::span<const FieldValue> values);

// Every record of the document's six position lists (the selected object's), in one pass.
Expected<ObjectPlan, KlzError> readObjectPlan(const KlzDocument& document, ByteSource& source);
// The same from document.Path, opened once for reading, also for an object without records, so
// that a file gone or unreadable since the load is told; a document never loaded reads nothing.
Expected<ObjectPlan, KlzError> readObjectPlan(const KlzDocument& document);

// The entry of one record read again, after a save (from document.Path, opened for reading).
Expected<PlanEntry, KlzError> readPlanEntry(const KlzDocument& document, ByteSource& source, PrimitiveKind kind,
                                            std::int32_t item);
Expected<PlanEntry, KlzError> readPlanEntry(const KlzDocument& document, PrimitiveKind kind, std::int32_t item);

} // namespace kv::klz
