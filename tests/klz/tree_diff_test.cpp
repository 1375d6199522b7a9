// SPDX-License-Identifier: MIT
// The comparison of two trees as the windows paint it: each changed field by object, kind,
// record and field with both values, records that changed their object, in the order the
// comparison hands them on; and the revert built from it takes back only the part named.
#include "io/memory_bytes.h"
#include "klz/field_tables.h"
#include "klz/load.h"
#include "klz/tree_diff.h"
#include "klz/tree_patch.h"

#include "support/tree_fixture.h"

#include <gtest/gtest.h>

namespace {

using kv::klz::TreeDifference;
using What = TreeDifference::What;
using PK = kv::klz::PrimitiveKind;

struct Tree {
    explicit Tree(const kvtest::Bytes& bytes) : source(bytes)
    {
        if (!kv::klz::loadDocument(document, source, {}))
            ADD_FAILURE() << "fixture does not load";
    }
    kv::MemoryBytes source;
    kv::klz::KlzDocument document;
};

TEST(TreeDiff, HandsOnEachChangedFieldWithBothValues)
{
    kvtest::TreeFixture t;
    t.object("first").object("second");
    t.of(PK::Face) = {0, 1};
    t.of(PK::Sphere) = {1, 0};
    const kvtest::Bytes a = t.bytes();
    kvtest::ByteBuilder b = t.build();
    b.i16(t.recordOffset(PK::Face, 1) + 8, 77);     // vertex2 of object 1's face
    b.f32(t.recordOffset(PK::Sphere, 1) + 20, 2.5f); // radius of object 0's sphere
    Tree x(a);
    Tree y(b.bytes());
    auto found = kv::klz::treeDifferences({x.document, x.source}, {y.document, y.source});
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2u);
    const TreeDifference& radius = (*found)[0];
    EXPECT_EQ(radius.what, What::Field);
    EXPECT_EQ(radius.object, 0);
    EXPECT_EQ(radius.kind, PK::Sphere);
    EXPECT_EQ(radius.record, 1);
    EXPECT_EQ(kv::klz::fieldTable(PK::Sphere)[radius.row].name, "radius");
    EXPECT_EQ(radius.valueB.asF32(), 2.5f);
    const TreeDifference& vertex = (*found)[1];
    EXPECT_EQ(vertex.object, 1);
    EXPECT_EQ(vertex.kind, PK::Face);
    EXPECT_EQ(kv::klz::fieldTable(PK::Face)[vertex.row].name, "vertex2");
    EXPECT_EQ(vertex.valueB.asI16(), 77);

    // Reverting object 1 of the changed tree alone (its differences against the original) plans
    // that field back and leaves object 0's.
    auto back = kv::klz::treeDifferences({y.document, y.source}, {x.document, x.source});
    ASSERT_TRUE(back);
    kv::klz::TreePart part;
    part.object = 1;
    const auto changes = kv::klz::revertChanges(*back, part);
    ASSERT_EQ(changes.size(), 1u);
    auto plan = kv::klz::planPatch(y.document, y.source, changes, false);
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->refused());
    EXPECT_EQ(plan->fieldsToWrite, 1u);
    ASSERT_TRUE(kv::klz::applyPlan(y.source, *plan));
    kvtest::ByteBuilder expected = t.build();
    expected.f32(t.recordOffset(PK::Sphere, 1) + 20, 2.5f);
    EXPECT_EQ(y.source.bytes(), expected.bytes());
}

TEST(TreeDiff, ARecordThatChangedItsObjectIsNoFieldChange)
{
    kvtest::TreeFixture t;
    t.object("first").object("second");
    t.of(PK::Box) = {0, 1};
    kvtest::TreeFixture u = t;
    u.of(PK::Box)[0] = 1;
    Tree x(t.bytes());
    Tree y(u.bytes());
    auto found = kv::klz::treeDifferences({x.document, x.source}, {y.document, y.source});
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ((*found)[0].what, What::RecordOnly);
    EXPECT_TRUE((*found)[0].inA);
    EXPECT_EQ((*found)[0].object, 0);
    EXPECT_EQ((*found)[1].what, What::RecordOnly);
    EXPECT_FALSE((*found)[1].inA);
    EXPECT_EQ((*found)[1].object, 1);
}

} // namespace
