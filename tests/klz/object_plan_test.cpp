// SPDX-License-Identifier: MIT
// The selected object's plan read from its records in one pass: entries in drawing order and
// list order, found by kind and row, faces only counted, a record beyond the end of the file not
// drawn, and a save's record read again.
#include "io/memory_bytes.h"
#include "klz/object_plan.h"

#include "support/fixture.h"

#include <gtest/gtest.h>

namespace {

using kv::klz::KlzDocument;
using kv::klz::PlanStatus;
using kv::klz::PlanView;
using kv::klz::PrimitiveKind;

// Records at known offsets of a small buffer: two spheres, one box, one plane, three faces
// (faces are never read: their bytes are left zero).
struct PlanBytes {
    kvtest::ByteBuilder bytes{400};
    KlzDocument document;

    PlanBytes()
    {
        sphere(100, 1, 2, 3, 4);
        sphere(124, -1, 0, 0, -2); // negative radius
        bytes.f32(8 + 8, 0).f32(8 + 12, 0).f32(8 + 16, 0).f32(8 + 20, 5).f32(8 + 24, 6).f32(8 + 28, 7);
        bytes.f32(200 + 80, 9).f32(200 + 84, 8).f32(200 + 88, 7);
        positions(PrimitiveKind::Sphere) = {101, 125};
        positions(PrimitiveKind::Box) = {9};
        positions(PrimitiveKind::Plane) = {201};
        positions(PrimitiveKind::Face) = {361, 361, 361};
    }
    void sphere(std::size_t at, float x, float y, float z, float r)
    {
        bytes.f32(at + 8, x).f32(at + 12, y).f32(at + 16, z).f32(at + 20, r);
    }
    std::vector<std::int32_t>& positions(PrimitiveKind kind) { return kv::klz::positions(document, kind); }
};

TEST(ObjectPlan, HoldsEveryRecordInDrawingOrderFoundByItsKindAndRow)
{
    PlanBytes f;
    kv::MemoryBytes source(f.bytes.bytes());
    auto plan = kv::klz::readObjectPlan(f.document, source);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->faceCount, 3u);
    ASSERT_EQ(plan->entries.size(), 4u);
    const std::pair<PrimitiveKind, std::int32_t> order[] = {
        {PrimitiveKind::Box, 0}, {PrimitiveKind::Sphere, 0}, {PrimitiveKind::Sphere, 1}, {PrimitiveKind::Plane, 0}};
    for (std::size_t i = 0; i < plan->entries.size(); ++i) {
        EXPECT_EQ(plan->entries[i].kind, order[i].first) << i;
        EXPECT_EQ(plan->entries[i].item, order[i].second) << i;
        EXPECT_EQ(plan->find(order[i].first, order[i].second), &plan->entries[i]) << i;
    }
    EXPECT_EQ(plan->find(PrimitiveKind::Face, 0), nullptr);
    EXPECT_EQ(plan->find(PrimitiveKind::Sphere, 2), nullptr);
    EXPECT_EQ(plan->find(PrimitiveKind::Sphere, -1), nullptr);

    const kv::klz::PlanEntry& sphere = *plan->find(PrimitiveKind::Sphere, 0);
    EXPECT_EQ(sphere.shape.status, PlanStatus::Drawn);
    EXPECT_DOUBLE_EQ(sphere.shape.in(PlanView::Top).maxU, 5);     // X 1 + radius 4
    EXPECT_EQ(sphere.placing[3], kv::FieldValue::fromF32(4)); // the radius, for the hover
    EXPECT_EQ(plan->find(PrimitiveKind::Sphere, 1)->shape.status, PlanStatus::NotDrawn);
    EXPECT_DOUBLE_EQ(plan->find(PrimitiveKind::Plane, 0)->shape.in(PlanView::Side).centre.v, 8);
    for (PrimitiveKind kind : kv::klz::AllKinds)
        EXPECT_LE(kv::klz::planFieldRows(kind).size(), kv::klz::MaxPlanRows);
}

TEST(ObjectPlan, ARecordBeyondTheEndIsNotDrawnAndASavedRecordIsReadAgain)
{
    PlanBytes f;
    f.positions(PrimitiveKind::Sphere).push_back(390); // 24 bytes from offset 389 pass the end
    kv::MemoryBytes source(f.bytes.bytes());
    auto plan = kv::klz::readObjectPlan(f.document, source);
    ASSERT_TRUE(plan);
    const kv::klz::PlanEntry* cut = plan->find(PrimitiveKind::Sphere, 2);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->inFile);
    EXPECT_EQ(cut->shape.status, PlanStatus::NotDrawn);

    f.sphere(124, 0, 0, 0, 2); // the negative radius saved as 2
    kv::MemoryBytes saved(f.bytes.bytes());
    auto again = kv::klz::readPlanEntry(f.document, saved, PrimitiveKind::Sphere, 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->shape.status, PlanStatus::Drawn);
    EXPECT_DOUBLE_EQ(again->shape.in(PlanView::Side).maxV, 2);
    auto missing = kv::klz::readPlanEntry(f.document, saved, PrimitiveKind::Sphere, 7);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->shape.status, PlanStatus::NotDrawn);
}

TEST(ObjectPlan, AFileGoneSinceTheLoadFailsEvenForAnObjectWithoutRecords)
{
    KlzDocument document;
    auto none = kv::klz::readObjectPlan(document); // nothing loaded: nothing to read
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->entries.empty());

    document.Path = "/nonexistent/tree.klz";
    for (bool records : {false, true}) {
        SCOPED_TRACE(records ? "with records" : "without records");
        if (records)
            kv::klz::positions(document, PrimitiveKind::Box) = {1};
        auto failed = kv::klz::readObjectPlan(document);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, kv::klz::KlzErrorKind::OpenFailed);
        EXPECT_EQ(failed.error().path, document.Path);
    }
}

} // namespace
