// SPDX-License-Identifier: MIT
// Each kind's record layout, written down here from the file format independently of the field
// tables, against what readFields and writeFields do with the tables on a file: which bytes a
// write names, where each named field lies, that stored bits survive, and a record cut short.
#include "klz/field_tables.h"
#include "klz/fields.h"

#include "support/fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <string_view>
#include <vector>

namespace {

using namespace kv::klz;
using kv::FieldType;
using kv::FieldValue;

// Offsets count from the start of a record, not of the file, and both ends belong to the range:
// {3, 3} is one byte and {8, 23} is sixteen.
struct Range {
    int from;
    int to; // inclusive
};

// One expected table row. The name is a view that owns nothing, so it has to point at text that
// outlives the case, as the string literals below do.
struct Field {
    std::string_view name;
    int offset;
    FieldType type;
};

// Expected layout of one kind. The two lists cover the same bytes in different forms and feed
// different tests: ZeroWritesChangeExactlyTheNamedBytes uses the ranges, while the table and
// landing tests use the fields. A layout change has to be made in both.
struct KindCase {
    PrimitiveKind kind;
    std::vector<Range> written; // the bytes a write names
    std::vector<Field> fields;  // every field, in text-box order
};

// Turns name and offset pairs into F32 fields, keeping their order, because the tests match fields
// to table rows by index.
std::vector<Field> singles(std::initializer_list<std::pair<std::string_view, int>> named)
{
    std::vector<Field> out;
    for (const auto& [name, offset] : named)
        out.push_back({name, offset, FieldType::F32});
    return out;
}

// Offsets are literals and not taken from fieldTable, since a table compared with itself would
// pass whatever it held. The order of the entries is the row order, which need not follow the
// offsets: in the rotated box minZ at 16 comes before minY at 12.
std::vector<KindCase> kindCases()
{
    // Puts the one-byte property in front, so it is row 0 in each kind and the first entry of the
    // list passed in becomes row 1. The tests below that index values by number rely on this
    // shift.
    const auto withProperty = [](std::vector<Field> rest) {
        rest.insert(rest.begin(), Field{"property", 3, FieldType::U8});
        return rest;
    };
    // The vertices start four bytes apart but are only two bytes wide, so a write names 4 to 5, 8
    // to 9 and 12 to 13. Bytes 6, 7, 10, 11, 14 and 15 have to keep what the file held.
    std::vector<Field> face = {{"vertex1", 4, FieldType::I16}, {"vertex2", 8, FieldType::I16},
                               {"vertex3", 12, FieldType::I16}};
    for (const Field& f : singles({{"pushFactorX", 16}, {"pushFactorY", 20}, {"pushFactorZ", 24}, {"distance", 28}}))
        face.push_back(f);
    return {
        {PrimitiveKind::Face, {{3, 3}, {4, 5}, {8, 9}, {12, 13}, {16, 31}}, withProperty(face)},
        {PrimitiveKind::RotatedBox,
         {{3, 3}, {8, 55}, {104, 119}, {168, 183}},
         withProperty(singles({{"minX", 8},           {"minZ", 16},          {"minY", 12},          {"maxX", 20},
                               {"maxY", 24},          {"maxZ", 28},          {"negOffsetX", 32},    {"negOffsetZ", 36},
                               {"negOffsetY", 40},    {"posOffsetX", 44},    {"posOffsetZ", 48},    {"posOffsetY", 52},
                               {"boxCentre[0]", 104}, {"boxCentre[1]", 108}, {"boxCentre[2]", 112}, {"boxCentre[3]", 116},
                               {"boxCentre2[0]", 168}, {"boxCentre2[1]", 172}, {"boxCentre2[2]", 176},
                               {"boxCentre2[3]", 180}}))},
        {PrimitiveKind::Box,
         {{3, 3}, {8, 31}},
         withProperty(singles({{"minX", 8}, {"minY", 12}, {"minZ", 16}, {"maxX", 20}, {"maxY", 24}, {"maxZ", 28}}))},
        {PrimitiveKind::Sphere,
         {{3, 3}, {8, 23}},
         withProperty(singles({{"centreX", 8}, {"centreY", 12}, {"centreZ", 16}, {"radius", 20}}))},
        {PrimitiveKind::Plane,
         {{3, 3}, {8, 31}, {80, 95}, {144, 159}},
         withProperty(singles({{"negOffsetX", 8},       {"negOffsetZ", 12},     {"negOffsetY", 16},
                               {"posOffsetX", 20},      {"posOffsetZ", 24},     {"posOffsetY", 28},
                               {"clipCentre[0]", 80},   {"clipCentre[1]", 84},  {"clipCentre[2]", 88},
                               {"clipCentre[3]", 92},   {"clipCentre2[0]", 144}, {"clipCentre2[1]", 148},
                               {"clipCentre2[2]", 152}, {"clipCentre2[3]", 156}}))},
        {PrimitiveKind::Cylinder, {{3, 3}, {8, 19}}, withProperty(singles({{"x", 8}, {"z", 12}, {"radius", 16}}))},
    };
}

// Ranges may come in any order. With {4, 5} and {8, 9}, offset 5 is inside and 6 is not; a
// negative offset, meaning a byte before the record, matches none of the ranges used here.
bool inside(const std::vector<Range>& ranges, int offset)
{
    for (const Range& r : ranges)
        if (offset >= r.from && offset <= r.to)
            return true;
    return false;
}

// Two adjacent records after a short lead-in, then a tail; the second record is the one written.
struct TwoRecords {
    // The file is 5 bytes of lead-in, two records and 9 bytes of tail. A write that strays to
    // either side of the second record therefore hits patterned bytes that can be compared with
    // the original.
    explicit TwoRecords(PrimitiveKind kind) : size(recordSize(kind)), path(dir.file("tree.klz"))
    {
        kvtest::ByteBuilder b;
        b.pattern(0, static_cast<std::size_t>(5 + 2 * size + 9));
        original = b.bytes();
        kvtest::writeFile(path, original);
    }
    // Position of the second record as readFields and writeFields take it, counted from 1. For a
    // sphere of 24 bytes it is 1 + 5 + 24 = 30, and the record starts at file offset 29, which is
    // why the tests subtract 1 before indexing bytes.
    std::int64_t second() const { return 1 + 5 + size; }

    // Declaration order matters here: members are initialised in this order, and the constructor
    // builds path from dir, so dir has to stay above path.
    int size;
    kvtest::TempDir dir;
    std::filesystem::path path;
    kvtest::Bytes original;
};

TEST(Records, EachTableDescribesItsKindsLayout)
{
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const auto table = fieldTable(c.kind);
        // Stops the test on a length mismatch, because the loop below indexes both lists with the
        // same row.
        ASSERT_EQ(table.size(), c.fields.size());
        for (std::size_t row = 0; row < table.size(); ++row) {
            EXPECT_EQ(table[row].name, c.fields[row].name) << "row " << row;
            EXPECT_EQ(table[row].offset, c.fields[row].offset) << c.fields[row].name;
            EXPECT_EQ(table[row].type, c.fields[row].type) << c.fields[row].name;
        }
    }
}

TEST(Records, ZeroWritesChangeExactlyTheNamedBytes)
{
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        TwoRecords f(c.kind);
        const auto table = fieldTable(c.kind);
        // A value-initialised FieldValue stands for zero, and the vector has one value for each
        // table row.
        ASSERT_TRUE(writeFields(f.path, f.second(), table, std::vector<FieldValue>(table.size())));
        const kvtest::Bytes now = kvtest::readFile(f.path);
        ASSERT_EQ(now.size(), f.original.size());
        const auto recordOffset = static_cast<std::size_t>(f.second() - 1);
        for (std::size_t at = 0; at < now.size(); ++at) {
            // Signed on purpose: for bytes before the second record the difference is negative,
            // and an unsigned subtraction would wrap to a huge number.
            const auto k = static_cast<int>(at) - static_cast<int>(recordOffset);
            const bool field = at >= recordOffset && k < f.size && inside(c.written, k);
            if (field) {
                EXPECT_EQ(now[at], std::byte{0}) << "record offset " << k;
            } else {
                EXPECT_EQ(now[at], f.original[at]) << "file offset " << at;
            }
        }
    }
}

TEST(Records, EachFieldLandsAtItsOffset)
{
    // Every field written as its own record offset, as a byte, a 16-bit integer or a single,
    // then found in the file's bytes at that offset and read back by name.
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        TwoRecords f(c.kind);
        // A field's offset is unique within its kind, so a value stored in the wrong place cannot
        // pass for the right one. The offsets are small enough to fit the property byte and to be
        // exact as singles.
        std::vector<FieldValue> values;
        for (const Field& field : c.fields)
            values.push_back(field.type == FieldType::F32 ? FieldValue::fromF32(static_cast<float>(field.offset))
                                                          : FieldValue{static_cast<std::uint32_t>(field.offset)});
        ASSERT_TRUE(writeFields(f.path, f.second(), fieldTable(c.kind), values));
        const kvtest::Bytes now = kvtest::readFile(f.path);
        for (std::size_t row = 0; row < c.fields.size(); ++row) {
            const Field& field = c.fields[row];
            const auto at = static_cast<std::size_t>(f.second() - 1 + field.offset);
            std::uint32_t bits = 0;
            // Builds the value from little-endian bytes over the field's own width. The single
            // 104.0 is stored as 00 00 D0 42 and comes out as 0x42D00000; a vertex at offset 12 is
            // stored as 0C 00 and comes out as 12.
            for (int i = 0; i < kv::fieldWidth(field.type); ++i)
                bits |= std::to_integer<std::uint32_t>(now[at + static_cast<std::size_t>(i)]) << (8 * i);
            EXPECT_EQ(bits, values[row].bits) << field.name;
        }
        // The read goes through the same table as the write, so by itself it would miss an offset
        // that is wrong in both directions. The byte check above covers that.
        auto back = readFields(f.path, f.second(), fieldTable(c.kind));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, values);
    }
}

// Row 0 is the property and row 1 is minX, so rows 2 and 3 are the pair whose order differs from
// their order in the record. Two different values show which row went to which offset.
TEST(Records, SwappedRotatedBoxRowsKeepTheirOffsets)
{
    TwoRecords f(PrimitiveKind::RotatedBox);
    const auto table = fieldTable(PrimitiveKind::RotatedBox);
    std::vector<FieldValue> values(table.size());
    values[2] = FieldValue::fromF32(-2.25f); // the box of row 2
    values[3] = FieldValue::fromF32(1.5f);
    ASSERT_TRUE(writeFields(f.path, f.second(), table, values));
    const kvtest::Bytes now = kvtest::readFile(f.path);
    const auto at = static_cast<std::size_t>(f.second() - 1);
    // Reads four little-endian bytes at a record offset straight from the file, without using the
    // table under test.
    const auto single = [&](std::size_t offset) {
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i)
            bits |= std::to_integer<std::uint32_t>(now[at + offset + i]) << (8 * i);
        return std::bit_cast<float>(bits);
    };
    EXPECT_EQ(single(16), -2.25f) << "row 2, \"Минимальная Z\", is minZ at offset 16";
    EXPECT_EQ(single(12), 1.5f) << "row 3, \"Минимальная Y\", is minY at offset 12";
}

TEST(Records, StoredBitsSurviveARoundTrip)
{
    // A vertex stored as FF FF reads as -1; a NaN with a payload and -0.0 keep their bits.
    TwoRecords f(PrimitiveKind::Face);
    const auto table = fieldTable(PrimitiveKind::Face);
    std::vector<FieldValue> values(table.size());
    values[1] = FieldValue::fromI16(-1);
    // Set through raw bits so that the payload is known exactly. The check further down compares
    // bits as well, since a NaN is unequal to itself and -0.0 compares equal to 0.0.
    values[4] = FieldValue{0x7FC12345u};
    values[7] = FieldValue::fromF32(-0.0f);
    ASSERT_TRUE(writeFields(f.path, f.second(), table, values));
    const kvtest::Bytes now = kvtest::readFile(f.path);
    const auto at = static_cast<std::size_t>(f.second() - 1);
    EXPECT_EQ(now[at + 4], std::byte{0xFF});
    EXPECT_EQ(now[at + 5], std::byte{0xFF});
    auto back = readFields(f.path, f.second(), table);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[1].asI16(), -1);
    EXPECT_EQ((*back)[4].bits, 0x7FC12345u);
    EXPECT_EQ((*back)[7].bits, 0x80000000u);
}

TEST(Records, ARecordCutByTheEndIsRefused)
{
    kvtest::TempDir dir;
    const auto path = dir.file("tree.klz");
    kvtest::ByteBuilder b;
    b.pattern(0, 40 + 20); // a rotated box at position 41 would need 184 bytes
    kvtest::writeFile(path, b.bytes());
    const auto table = fieldTable(PrimitiveKind::RotatedBox);
    // Position 41 is file offset 40, so only 20 of the file's 60 bytes are left for the record.
    // The error reports the offset counted from 0, hence 40 and not 41.
    auto read = readFields(path, 41, table);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, KlzErrorKind::RecordOutsideFile);
    EXPECT_EQ(read.error().offset, 40);
    EXPECT_FALSE(writeFields(path, 41, table, std::vector<FieldValue>(table.size())));
    // The first fields of the record would still fit in the file, so comparing the whole content
    // shows that the refused write did not store even those.
    EXPECT_EQ(kvtest::readFile(path), b.bytes());
}

} // namespace
