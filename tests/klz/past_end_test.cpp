// SPDX-License-Identifier: MIT
#include "klz/past_end.h"

#include "io/memory_bytes.h"
#include "klz/load.h"
#include "support/tree_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using kv::klz::AllKinds;
using kv::klz::KlzDocument;
using kv::klz::PrimitiveKind;
using kv::klz::recordsPastEnd;

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

// Sections in file order, each of two records: faces (32 bytes) from offset 100, then boxes (32),
// rotated boxes (184), cylinders (20), planes (160) and spheres (24); the last ends at 1004.
KlzDocument twoOfEach()
{
    KlzDocument d;
    std::int32_t start = 101;
    for (PrimitiveKind kind : AllKinds) {
        d.section(kind).Count = 2;
        d.section(kind).Start = start;
        start += 2 * kv::klz::recordSize(kind);
    }
    return d;
}

std::array<std::int64_t, 6> inFileOrder(const kv::klz::RecordsPastEnd& past)
{
    std::array<std::int64_t, 6> out{};
    for (std::size_t k = 0; k < AllKinds.size(); ++k)
        out[k] = past.of(AllKinds[k]);
    return out;
}

TEST(RecordsPastEnd, CountsEveryRecordThatEndsPastTheEndOfTheFile)
{
    struct Case {
        const char* name;
        std::uint64_t size;
        std::array<std::int64_t, 6> past; // faces, boxes, rotated boxes, cylinders, planes, spheres
    };
    const Case cases[] = {
        {"the whole file", 1004, {0, 0, 0, 0, 0, 0}},
        {"longer than its sections", 5000, {0, 0, 0, 0, 0, 0}},
        {"one byte short", 1003, {0, 0, 0, 0, 0, 1}},
        {"cut after the planes", 956, {0, 0, 0, 0, 0, 2}},
        {"cut inside the first rotated box", 240, {0, 0, 2, 2, 2, 2}},
        {"cut right after the first rotated box", 412, {0, 0, 1, 2, 2, 2}},
        {"cut inside the header", 50, {2, 2, 2, 2, 2, 2}},
        {"empty", 0, {2, 2, 2, 2, 2, 2}},
        {"as large as a file can be", std::numeric_limits<std::uint64_t>::max(), {0, 0, 0, 0, 0, 0}},
    };
    const KlzDocument d = twoOfEach();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto past = recordsPastEnd(d, c.size);
        EXPECT_EQ(inFileOrder(past), c.past);
        EXPECT_EQ(past.any(), (c.past != std::array<std::int64_t, 6>{}));
    }
}

TEST(RecordsPastEnd, EmptyKindsAndHugeCounts)
{
    KlzDocument d = twoOfEach();
    d.section(PrimitiveKind::Face).Count = -1; // no records
    d.section(PrimitiveKind::Box).Count = 0;
    d.section(PrimitiveKind::Sphere).Count = Int32Max;
    const auto past = recordsPastEnd(d, 1004);
    EXPECT_EQ(past.of(PrimitiveKind::Face), 0);
    EXPECT_EQ(past.of(PrimitiveKind::Box), 0);
    EXPECT_EQ(past.of(PrimitiveKind::RotatedBox), 0);
    EXPECT_EQ(past.of(PrimitiveKind::Sphere), Int32Max - 2);

    // A section that starts past the end of the file, at the last 32-bit position.
    d.section(PrimitiveKind::Sphere).Start = Int32Max;
    EXPECT_EQ(recordsPastEnd(d, 1004).of(PrimitiveKind::Sphere), Int32Max);
}

// A file that loads, cut short inside its sections: the load succeeds and the records that are
// missing are counted; the selection lists none of them.
TEST(RecordsPastEnd, LoadedFileCutInsideItsSections)
{
    kvtest::TreeFixture tree;
    tree.object("obj").count(PrimitiveKind::Face, 3).count(PrimitiveKind::Cylinder, 4);
    kvtest::Bytes bytes = tree.bytes();
    bytes.resize(tree.recordOffset(PrimitiveKind::Cylinder, 1) + 7);
    kv::MemoryBytes source(bytes);
    KlzDocument d;
    ASSERT_TRUE(kv::klz::loadDocument(d, source, {}));
    const auto past = recordsPastEnd(d, bytes.size());
    EXPECT_EQ(inFileOrder(past), (std::array<std::int64_t, 6>{0, 0, 0, 3, 0, 0}));
}

} // namespace
