// SPDX-License-Identifier: MIT
#include "io/memory_bytes.h"
#include "klz/collect.h"
#include "klz/load.h"

#include "support/tree_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

using kv::klz::AllKinds;
using kv::klz::KlzDocument;
using kv::klz::PrimitiveKind;
using kv::klz::collectPrimitives;
using kv::klz::readObjectLink;
using kv::klz::recordCount;
using kv::klz::recordPosition;
using kv::klz::recordSize;
using kvtest::TreeFixture;

// Checks collectPrimitives, which finds the records of one kind that link to a given object.
// TreeFixture builds the bytes, Tree loads them and keeps the document beside its source, and the
// tests compare the positions found with hand-made lists or with naive, a slow scan that reads one
// record at a time. Positions count from 1, while the fixture's offsets count from 0.
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

// A tree's bytes in memory with its loaded document.
class Tree {
public:
    // A fixture that fails to load is recorded as a failure, but the constructor still finishes,
    // so the test goes on with whatever the document holds.
    explicit Tree(const kvtest::Bytes& bytes) : source_(bytes)
    {
        auto loaded = kv::klz::loadDocument(document, source_, {});
        if (!loaded)
            ADD_FAILURE() << "fixture does not load";
    }

    std::vector<std::int32_t> collect(PrimitiveKind kind, std::int32_t index)
    {
        auto found = collectPrimitives(document, source_, kind, index);
        EXPECT_TRUE(found);
        return found ? *found : std::vector<std::int32_t>{};
    }

    // One link read per record, stopping at the first record not wholly inside the file.
    std::vector<std::int32_t> naive(PrimitiveKind kind, std::int32_t index)
    {
        // Sizes and positions are kept in 64 bits, so a large start or count cannot overflow
        // before it is compared with the limits.
        const auto size = static_cast<std::int64_t>(source_.bytes().size());
        std::vector<std::int32_t> out;
        for (std::int64_t j = 0; j < recordCount(document, kind); ++j) {
            const std::int64_t pos = recordPosition(document, kind, j);
            // A record before the first byte is skipped rather than ending the scan, because later
            // records may still lie inside the file.
            if (pos < 1)
                continue;
            // Position 1 is byte 0, hence the subtraction. Positions grow with j, so once one
            // record does not fit, no later one can.
            if (pos - 1 + recordSize(kind) > size || pos > Int32Max)
                break;
            auto link = readObjectLink(source_, kind, pos);
            EXPECT_TRUE(link);
            if (link && *link == index)
                out.push_back(static_cast<std::int32_t>(pos));
        }
        return out;
    }

    // Public so that a test can change a section's start or count after loading and scan the same
    // bytes again.
    KlzDocument document;

private:
    kv::MemoryBytes source_;
};

// Turns the fixture's offset from 0 into the position from 1 that the scan returns.
std::int32_t pos(const TreeFixture& b, PrimitiveKind kind, std::int64_t j)
{
    return static_cast<std::int32_t>(b.recordOffset(kind, j) + 1);
}

TEST(CollectPrimitives, FaceLinksAreSixteenBitsAtOffsetSix)
{
    TreeFixture b;
    b.object("a").object("b").count(PrimitiveKind::Face, 4);
    b.link(PrimitiveKind::Face, 0, 1).link(PrimitiveKind::Face, 2, 1).link(PrimitiveKind::Face, 3, 0);
    kvtest::Bytes bytes = b.bytes();
    // Face 3: bytes 4..7 read 01 00 00 00 as one 32-bit value, but its link (bytes 6, 7) is 0.
    kvtest::ByteBuilder patch;
    // The finished bytes go in first and the changes are laid over them; in the other order the
    // copy would undo the changes.
    patch.raw(0, bytes).u16(static_cast<std::size_t>(b.recordOffset(PrimitiveKind::Face, 3) + 4), 1);
    // Face 0: the bytes after the link (8, 9) are not part of it.
    patch.u16(static_cast<std::size_t>(b.recordOffset(PrimitiveKind::Face, 0) + 8), 0xFFFF);
    Tree tree(patch.bytes());
    // Face 1 gets no link, and it is expected under neither index, so a record the fixture leaves
    // unlinked must not look like a link to object 0 or 1.
    EXPECT_EQ(tree.collect(PrimitiveKind::Face, 1),
              (std::vector<std::int32_t>{pos(b, PrimitiveKind::Face, 0), pos(b, PrimitiveKind::Face, 2)}));
    EXPECT_EQ(tree.collect(PrimitiveKind::Face, 0), (std::vector<std::int32_t>{pos(b, PrimitiveKind::Face, 3)}));
}

TEST(CollectPrimitives, OtherLinksAreThirtyTwoBitsAtOffsetFour)
{
    for (PrimitiveKind kind : {PrimitiveKind::Box, PrimitiveKind::RotatedBox, PrimitiveKind::Cylinder,
                               PrimitiveKind::Plane, PrimitiveKind::Sphere}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TreeFixture b;
        b.object("a").object("b").count(kind, 9);
        // 65537 has the same low 16 bits as 1, so a scan that read only half the field would
        // wrongly report record 5 for index 1.
        b.link(kind, 3, 1).link(kind, 7, 1).link(kind, 5, 65536 + 1).link(kind, 6, 0);
        Tree tree(b.bytes());
        // Records 3 and 7: two items at sectionStart + 3·size and sectionStart + 7·size.
        const std::int32_t start = kv::klz::sectionStart(tree.document, kind);
        EXPECT_EQ(tree.collect(kind, 1),
                  (std::vector<std::int32_t>{start + 3 * recordSize(kind), start + 7 * recordSize(kind)}));
        EXPECT_EQ(tree.collect(kind, 0), (std::vector<std::int32_t>{pos(b, kind, 6)}));
        EXPECT_EQ(tree.collect(kind, 65536 + 1), (std::vector<std::int32_t>{pos(b, kind, 5)}));
        EXPECT_TRUE(tree.collect(kind, 2).empty());
    }
}

TEST(CollectPrimitives, IndicesBeyondSixteenBitsMatchNoFace)
{
    // The link bytes 40 9C are 40000 as unsigned but -25536 as the signed 16-bit link.
    TreeFixture b;
    b.object("a").count(PrimitiveKind::Face, 2).count(PrimitiveKind::Box, 2);
    b.link(PrimitiveKind::Face, 1, 40000).link(PrimitiveKind::Box, 1, 40000);
    Tree tree(b.bytes());
    // The index must be compared at full width. Cut to 16 bits, 40000 would turn into -25536 and
    // match face 1.
    EXPECT_TRUE(tree.collect(PrimitiveKind::Face, 40000).empty());
    EXPECT_EQ(tree.collect(PrimitiveKind::Face, -25536), (std::vector<std::int32_t>{pos(b, PrimitiveKind::Face, 1)}));
    EXPECT_EQ(tree.collect(PrimitiveKind::Box, 40000), (std::vector<std::int32_t>{pos(b, PrimitiveKind::Box, 1)}));
}

TEST(CollectPrimitives, TheScanStopsAtTheEndOfTheFile)
{
    TreeFixture b;
    b.object("a").count(PrimitiveKind::Sphere, 5);
    for (int j = 0; j < 5; ++j)
        b.link(PrimitiveKind::Sphere, j, 0);
    kvtest::Bytes bytes = b.bytes();
    // Cut sphere 3 after its link field, and claim a thousand spheres.
    bytes.resize(static_cast<std::size_t>(b.recordOffset(PrimitiveKind::Sphere, 3) + 12));
    kvtest::ByteBuilder patch;
    patch.raw(0, bytes).i32(static_cast<std::size_t>(b.collisionBase() + 72), 1000);
    Tree tree(patch.bytes());
    // Loading keeps the claimed count, so it is the scan that has to stop at the end of the file.
    EXPECT_EQ(tree.document.section(PrimitiveKind::Sphere).Count, 1000);
    EXPECT_EQ(tree.collect(PrimitiveKind::Sphere, 0),
              (std::vector<std::int32_t>{pos(b, PrimitiveKind::Sphere, 0), pos(b, PrimitiveKind::Sphere, 1),
                                         pos(b, PrimitiveKind::Sphere, 2)}));
}

TEST(CollectPrimitives, NoCountNoStartInsideTheFileGivesNothing)
{
    TreeFixture b;
    b.object("a").count(PrimitiveKind::Box, 3);
    for (int j = 0; j < 3; ++j)
        b.link(PrimitiveKind::Box, j, 0);
    Tree tree(b.bytes());
    KlzDocument& d = tree.document;
    // A negative count means no records, just as zero does.
    for (std::int32_t count : {0, -1, -5}) {
        d.section(PrimitiveKind::Box).Count = count;
        EXPECT_TRUE(tree.collect(PrimitiveKind::Box, 0).empty()) << count;
    }
    d.section(PrimitiveKind::Box).Count = 3;
    d.section(PrimitiveKind::Box).Start = Int32Max - 10; // past the end, and records there would not fit 32-bit positions
    EXPECT_TRUE(tree.collect(PrimitiveKind::Box, 0).empty());

    // A start before the file: records that begin before its first byte are not examined.
    d.section(PrimitiveKind::Box).Start = -40;
    d.section(PrimitiveKind::Box).Count = 1000;
    for (std::int32_t index : {0, 1, 0x01010101}) {
        const auto found = tree.collect(PrimitiveKind::Box, index);
        EXPECT_EQ(found, tree.naive(PrimitiveKind::Box, index));
        for (std::int32_t p : found)
            EXPECT_GE(p, -40 + 2 * 32);
    }
}

TEST(CollectPrimitives, ReadObjectLinkReadsOneFieldInsideTheFile)
{
    TreeFixture b;
    b.object("a").count(PrimitiveKind::Face, 1).count(PrimitiveKind::Cylinder, 1);
    b.link(PrimitiveKind::Face, 0, -3).link(PrimitiveKind::Cylinder, 0, 65537);
    kv::MemoryBytes bytes(b.bytes());
    auto* file = &bytes;
    // The 16-bit link is sign-extended, so -3 comes back as -3 and not as 65533.
    EXPECT_EQ(*readObjectLink(*file, PrimitiveKind::Face, pos(b, PrimitiveKind::Face, 0)), -3);
    EXPECT_EQ(*readObjectLink(*file, PrimitiveKind::Cylinder, pos(b, PrimitiveKind::Cylinder, 0)), 65537);
    EXPECT_FALSE(readObjectLink(*file, PrimitiveKind::Box, 0));
    // This position is byte size - 5, and the link four bytes further on would start at the last
    // byte and run past the end.
    EXPECT_FALSE(readObjectLink(*file, PrimitiveKind::Box, static_cast<std::int64_t>(b.size()) - 4));
}

TEST(CollectPrimitives, AgreesWithARecordByRecordScan)
{
    // The fixed seed gives the same links in every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    // Several values differ in 32 bits but agree in the low 16: 1 and 65537, 40000 and -25536, -1
    // and Int32Max. For faces these pairs are stored alike, which shows up any mistake in width or
    // sign.
    const std::int32_t linkValues[] = {0, 1, 2, 3, 65536 + 1, -1, 40000, -25536, Int32Max};
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TreeFixture b;
        b.object("a").object("b").object("c").object("d").tables(round, 2 * round);
        // Sections large enough to span several of the scan's blocks.
        const std::array<std::int32_t, 6> counts = {6000, 900, 1500, 7000, 1100, 6500};
        for (PrimitiveKind kind : AllKinds) {
            b.count(kind, counts[kv::klz::kindIndex(kind)]);
            // About a third of the records are left unlinked, so matches are mixed with the
            // fixture's own filling.
            for (std::int32_t j = 0; j < counts[kv::klz::kindIndex(kind)]; ++j)
                if (random() % 3 != 0)
                    b.link(kind, j, linkValues[random() % std::size(linkValues)]);
        }
        kvtest::Bytes bytes = b.bytes();
        // Later rounds cut the file inside a random section.
        if (round > 0) {
            // Both bounds are included, so at least one byte is cut off and the first hundred
            // faces stay whole. Round 0 keeps the complete file.
            const auto cut = std::uniform_int_distribution<std::size_t>(
                static_cast<std::size_t>(b.recordOffset(PrimitiveKind::Face, 100)), bytes.size() - 1)(random);
            bytes.resize(cut);
        }
        Tree tree(bytes);
        for (PrimitiveKind kind : AllKinds)
            for (std::int32_t index : linkValues) {
                // Both scans see the same document and bytes, and the lists must agree in order as
                // well as content.
                const auto expected = tree.naive(kind, index);
                EXPECT_EQ(tree.collect(kind, index), expected)
                    << "kind " << static_cast<int>(kind) << " index " << index;
            }
    }
}

} // namespace
