// SPDX-License-Identifier: MIT
#include "klz/fields.h"
#include "klz/records.h"

#include "support/fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using namespace kv::klz;

struct Range {
    int from;
    int to; // inclusive
};

using Writer = std::function<kv::Expected<void, KlzError>(const std::filesystem::path&, std::int64_t)>;
using Checker = std::function<void(const std::filesystem::path&, std::int64_t)>;

struct KindCase {
    PrimitiveKind kind;
    std::vector<Range> fields; // the bytes a write names
    Writer writeZero;          // writes the all-zero record
    Writer writeOffsets;       // writes a record whose every member holds its record offset
    Checker readOffsets;       // reads such a record back and checks every member by name
};

template <class R, auto Write>
Writer zeroWriter()
{
    return [](const std::filesystem::path& p, std::int64_t pos) { return Write(p, pos, R{}); };
}

template <class R, auto Write, class Fill>
Writer offsetsWriter(Fill fill)
{
    return [fill](const std::filesystem::path& p, std::int64_t pos) {
        R r{};
        fill(r);
        return Write(p, pos, r);
    };
}

template <auto Read, class Check>
Checker offsetsChecker(Check check)
{
    return [check](const std::filesystem::path& p, std::int64_t pos) {
        auto r = Read(p, pos);
        ASSERT_TRUE(r);
        check(*r);
    };
}

std::vector<KindCase> kindCases()
{
    std::vector<KindCase> cases;
    cases.push_back({PrimitiveKind::Face,
                     {{3, 3}, {4, 5}, {8, 9}, {12, 13}, {16, 31}},
                     zeroWriter<FaceRecord, writeFaceRecord>(),
                     offsetsWriter<FaceRecord, writeFaceRecord>([](FaceRecord& r) {
                         r = {3, 4, 8, 12, 16, 20, 24, 28};
                     }),
                     offsetsChecker<readFaceRecord>([](const FaceRecord& r) {
                         EXPECT_EQ(r.property, 3);
                         EXPECT_EQ(r.vertex1, 4);
                         EXPECT_EQ(r.vertex2, 8);
                         EXPECT_EQ(r.vertex3, 12);
                         EXPECT_EQ(r.pushFactorX, 16);
                         EXPECT_EQ(r.pushFactorY, 20);
                         EXPECT_EQ(r.pushFactorZ, 24);
                         EXPECT_EQ(r.distance, 28);
                     })});
    cases.push_back({PrimitiveKind::RotatedBox,
                     {{3, 3}, {8, 55}, {104, 119}, {168, 183}},
                     zeroWriter<RotatedBoxRecord, writeRotatedBoxRecord>(),
                     offsetsWriter<RotatedBoxRecord, writeRotatedBoxRecord>([](RotatedBoxRecord& r) {
                         r.property = 3;
                         r.minX = 8, r.minY = 12, r.minZ = 16, r.maxX = 20, r.maxY = 24, r.maxZ = 28;
                         r.negOffsetX = 32, r.negOffsetZ = 36, r.negOffsetY = 40;
                         r.posOffsetX = 44, r.posOffsetZ = 48, r.posOffsetY = 52;
                         r.boxCentre = {104, 108, 112, 116};
                         r.boxCentre2 = {168, 172, 176, 180};
                     }),
                     offsetsChecker<readRotatedBoxRecord>([](const RotatedBoxRecord& r) {
                         EXPECT_EQ(r.property, 3);
                         EXPECT_EQ(r.minX, 8);
                         EXPECT_EQ(r.minY, 12);
                         EXPECT_EQ(r.minZ, 16);
                         EXPECT_EQ(r.maxX, 20);
                         EXPECT_EQ(r.maxY, 24);
                         EXPECT_EQ(r.maxZ, 28);
                         EXPECT_EQ(r.negOffsetX, 32);
                         EXPECT_EQ(r.negOffsetZ, 36);
                         EXPECT_EQ(r.negOffsetY, 40);
                         EXPECT_EQ(r.posOffsetX, 44);
                         EXPECT_EQ(r.posOffsetZ, 48);
                         EXPECT_EQ(r.posOffsetY, 52);
                         EXPECT_EQ(r.boxCentre, (std::array<float, 4>{104, 108, 112, 116}));
                         EXPECT_EQ(r.boxCentre2, (std::array<float, 4>{168, 172, 176, 180}));
                     })});
    cases.push_back({PrimitiveKind::Box,
                     {{3, 3}, {8, 31}},
                     zeroWriter<BoxRecord, writeBoxRecord>(),
                     offsetsWriter<BoxRecord, writeBoxRecord>([](BoxRecord& r) { r = {3, 8, 12, 16, 20, 24, 28}; }),
                     offsetsChecker<readBoxRecord>([](const BoxRecord& r) {
                         EXPECT_EQ(r.property, 3);
                         EXPECT_EQ(r.minX, 8);
                         EXPECT_EQ(r.minY, 12);
                         EXPECT_EQ(r.minZ, 16);
                         EXPECT_EQ(r.maxX, 20);
                         EXPECT_EQ(r.maxY, 24);
                         EXPECT_EQ(r.maxZ, 28);
                     })});
    cases.push_back({PrimitiveKind::Sphere,
                     {{3, 3}, {8, 23}},
                     zeroWriter<SphereRecord, writeSphereRecord>(),
                     offsetsWriter<SphereRecord, writeSphereRecord>([](SphereRecord& r) { r = {3, 8, 12, 16, 20}; }),
                     offsetsChecker<readSphereRecord>([](const SphereRecord& r) {
                         EXPECT_EQ(r.property, 3);
                         EXPECT_EQ(r.centreX, 8);
                         EXPECT_EQ(r.centreY, 12);
                         EXPECT_EQ(r.centreZ, 16);
                         EXPECT_EQ(r.radius, 20);
                     })});
    cases.push_back({PrimitiveKind::Plane,
                     {{3, 3}, {8, 31}, {80, 95}, {144, 159}},
                     zeroWriter<PlaneRecord, writePlaneRecord>(),
                     offsetsWriter<PlaneRecord, writePlaneRecord>([](PlaneRecord& r) {
                         r.property = 3;
                         r.negOffsetX = 8, r.negOffsetZ = 12, r.negOffsetY = 16;
                         r.posOffsetX = 20, r.posOffsetZ = 24, r.posOffsetY = 28;
                         r.clipCentre = {80, 84, 88, 92};
                         r.clipCentre2 = {144, 148, 152, 156};
                     }),
                     offsetsChecker<readPlaneRecord>([](const PlaneRecord& r) {
                         EXPECT_EQ(r.property, 3);
                         EXPECT_EQ(r.negOffsetX, 8);
                         EXPECT_EQ(r.negOffsetZ, 12);
                         EXPECT_EQ(r.negOffsetY, 16);
                         EXPECT_EQ(r.posOffsetX, 20);
                         EXPECT_EQ(r.posOffsetZ, 24);
                         EXPECT_EQ(r.posOffsetY, 28);
                         EXPECT_EQ(r.clipCentre, (std::array<float, 4>{80, 84, 88, 92}));
                         EXPECT_EQ(r.clipCentre2, (std::array<float, 4>{144, 148, 152, 156}));
                     })});
    cases.push_back({PrimitiveKind::Cylinder,
                     {{3, 3}, {8, 19}},
                     zeroWriter<CylinderRecord, writeCylinderRecord>(),
                     offsetsWriter<CylinderRecord, writeCylinderRecord>([](CylinderRecord& r) { r = {3, 8, 12, 16}; }),
                     offsetsChecker<readCylinderRecord>([](const CylinderRecord& r) {
                         EXPECT_EQ(r.property, 3);
                         EXPECT_EQ(r.x, 8);
                         EXPECT_EQ(r.z, 12);
                         EXPECT_EQ(r.radius, 16);
                     })});
    return cases;
}

bool inside(const std::vector<Range>& ranges, int offset)
{
    for (const Range& r : ranges)
        if (offset >= r.from && offset <= r.to)
            return true;
    return false;
}

// Two adjacent records after a short lead-in, then a tail; the second record is the one written.
struct TwoRecords {
    explicit TwoRecords(PrimitiveKind kind) : size(recordSize(kind)), path(dir.file("tree.klz"))
    {
        kvtest::ByteBuilder b;
        b.pattern(0, static_cast<std::size_t>(5 + 2 * size + 9));
        original = b.bytes();
        kvtest::writeFile(path, original);
    }
    std::int64_t second() const { return 1 + 5 + size; }

    int size;
    kvtest::TempDir dir;
    std::filesystem::path path;
    kvtest::Bytes original;
};

TEST(Records, ZeroWritesChangeExactlyTheTablesBytes)
{
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        TwoRecords f(c.kind);
        ASSERT_TRUE(c.writeZero(f.path, f.second()));
        const kvtest::Bytes now = kvtest::readFile(f.path);
        ASSERT_EQ(now.size(), f.original.size());
        const auto recordOffset = static_cast<std::size_t>(f.second() - 1);
        for (std::size_t at = 0; at < now.size(); ++at) {
            const auto k = static_cast<int>(at) - static_cast<int>(recordOffset);
            const bool field = at >= recordOffset && k < f.size && inside(c.fields, k);
            if (field) {
                EXPECT_EQ(now[at], std::byte{0}) << "record offset " << k;
            } else {
                EXPECT_EQ(now[at], f.original[at]) << "file offset " << at;
            }
        }
    }
}

TEST(Records, MembersLandAtTheirOffsets)
{
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        TwoRecords f(c.kind);
        ASSERT_TRUE(c.writeOffsets(f.path, f.second()));
        // Each field now holds its own offset, as a byte, a 16-bit integer or a single.
        auto values = readFields(f.path, f.second(), fieldTable(c.kind));
        ASSERT_TRUE(values);
        const auto table = fieldTable(c.kind);
        for (std::size_t row = 0; row < table.size(); ++row) {
            const auto expected = table[row].type == kv::FieldType::F32
                                      ? kv::FieldValue::fromF32(static_cast<float>(table[row].offset))
                                      : kv::FieldValue{static_cast<std::uint32_t>(table[row].offset)};
            EXPECT_EQ((*values)[row], expected) << table[row].name;
        }
        c.readOffsets(f.path, f.second());
    }
}

TEST(Records, SwappedRotatedBoxRowsKeepTheirOffsets)
{
    TwoRecords f(PrimitiveKind::RotatedBox);
    RotatedBoxRecord r;
    r.minY = 1.5f;
    r.minZ = -2.25f;
    ASSERT_TRUE(writeRotatedBoxRecord(f.path, f.second(), r));
    auto values = readFields(f.path, f.second(), fieldTable(PrimitiveKind::RotatedBox));
    ASSERT_TRUE(values);
    EXPECT_EQ((*values)[2].asF32(), -2.25f) << "row 2, \"Минимальная Z\", is minZ at offset 16";
    EXPECT_EQ((*values)[3].asF32(), 1.5f) << "row 3, \"Минимальная Y\", is minY at offset 12";
}

TEST(Records, StoredBitsSurviveARoundTrip)
{
    // A vertex stored as FF FF reads as -1; a NaN with a payload and -0.0 keep their bits.
    TwoRecords f(PrimitiveKind::Face);
    FaceRecord r;
    r.vertex1 = -1;
    r.pushFactorX = std::bit_cast<float>(0x7FC12345u);
    r.distance = -0.0f;
    ASSERT_TRUE(writeFaceRecord(f.path, f.second(), r));
    const kvtest::Bytes now = kvtest::readFile(f.path);
    const auto at = static_cast<std::size_t>(f.second() - 1);
    EXPECT_EQ(now[at + 4], std::byte{0xFF});
    EXPECT_EQ(now[at + 5], std::byte{0xFF});
    auto back = readFaceRecord(f.path, f.second());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->vertex1, -1);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back->pushFactorX), 0x7FC12345u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back->distance), 0x80000000u);
}

TEST(Records, ARecordCutByTheEndIsRefused)
{
    kvtest::TempDir dir;
    const auto path = dir.file("tree.klz");
    kvtest::ByteBuilder b;
    b.pattern(0, 40 + 20); // a rotated box at position 41 would need 184 bytes
    kvtest::writeFile(path, b.bytes());
    auto read = readRotatedBoxRecord(path, 41);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, KlzErrorKind::RecordOutsideFile);
    EXPECT_EQ(read.error().offset, 40);
    EXPECT_FALSE(writeRotatedBoxRecord(path, 41, RotatedBoxRecord{}));
    EXPECT_EQ(kvtest::readFile(path), b.bytes());
}

} // namespace
