// SPDX-License-Identifier: MIT
// The fields that differ between two car indexes, and the records of a car index read for comparing.
#include "carindex/car_diff.h"

#include "carindex/car_field.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kv::carindex;
using kvtest::Bytes;

namespace {

// A full set of records, blank except for the names, which run from "Car A" to "Car Z" and start
// again at index 26.
std::vector<CarIndexRecord> cars()
{
    std::vector<CarIndexRecord> records(LastCarRecord);
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].carName = encodeCarField(u"Car " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    return records;
}

// A span has no comparison of its own; a vector can be compared by EXPECT_EQ.
std::vector<std::byte> bytesOf(std::span<const std::byte> field) { return {field.begin(), field.end()}; }

} // namespace

// Each case edits a copy of the same records and lists the fields that must be reported, in order.
TEST(CarDiff, EachDifferingFieldWithItsBytesInBoth)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<CarIndexRecord>&)> edit;
        // Records count from 1 here and the vector from 0, so an edit of r[4] is expected as
        // record 5.
        std::vector<std::pair<std::int32_t, CarFieldId>> changed;
    };
    // In the padding case r[1] is "Car B", five characters, so begin() + 5 is the first byte after
    // the text. The decoded name stays the same and the change must still be reported, which shows
    // that bytes are compared and not texts.
    const Case cases[] = {
        {"nothing", [](auto&) {}, {}},
        {"one name", [](auto& r) { r[4].model = encodeCarField(u"m.4ds"); }, {{5, CarFieldId::Model}}},
        {"padding alone: the same text, other bytes",
         [](auto& r) { std::fill(r[1].carName.begin() + 5, r[1].carName.end(), std::byte{' '}); },
         {{2, CarFieldId::CarName}}},
        {"extra, which the editor never writes", [](auto& r) { r[81].extra[39] = std::byte{1}; }, {{82, CarFieldId::Extra}}},
        {"record 1, which is no car", [](auto& r) { r[0].systemName[0] = std::byte{'x'}; }, {{1, CarFieldId::SystemName}}},
        {"fields in record order, records in file order",
         [](auto& r) {
             // The edits are made in the reverse of the expected order, record 10 before record 3
             // and carName before systemName, so the order of the result cannot come from the
             // order of the edits.
             r[9].shadowModel = encodeCarField(u"s");
             r[2].carName = encodeCarField(u"c");
             r[2].systemName = encodeCarField(u"n");
         },
         {{3, CarFieldId::SystemName}, {3, CarFieldId::CarName}, {10, CarFieldId::ShadowModel}}},
    };
    for (const Case& c : cases) {
        const auto from = cars();
        auto to = from;
        c.edit(to);
        const auto changes = diffCarRecords(from, to);
        // An assertion that stops the test, because the loop below indexes c.changed by the size
        // of changes.
        ASSERT_EQ(changes.size(), c.changed.size()) << c.what;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            const auto& [record, field] = c.changed[i];
            EXPECT_EQ(changes[i].record, record) << c.what;
            EXPECT_EQ(changes[i].field, field) << c.what;
            // The expected bytes are read from the two inputs, so each change must carry its old
            // and new value for the whole field.
            EXPECT_EQ(changes[i].from, bytesOf(fieldBytes(from[static_cast<std::size_t>(record - 1)], field))) << c.what;
            EXPECT_EQ(changes[i].to, bytesOf(fieldBytes(to[static_cast<std::size_t>(record - 1)], field))) << c.what;
        }
    }
}

TEST(CarDiff, TheFieldTableNamesTheRecordsBytes)
{
    // A field set through the table lies where the record's layout puts it, and nowhere else.
    for (const CarFieldInfo& field : CarFields) {
        // A fresh record for each field, so bytes set for one cannot hide a stray write by the
        // next.
        CarIndexRecord record;
        std::vector<std::byte> pattern(field.width);
        // Counting from 1 makes the first bytes differ from the zeros of a fresh record and from
        // each other, so a field shifted by even one byte shows.
        for (std::size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<std::byte>(i + 1);
        setFieldBytes(record, field.id, pattern);
        EXPECT_EQ(bytesOf(fieldBytes(record, field.id)), pattern) << field.name;
        const auto bytes = recordBytes(record);
        for (std::size_t i = 0; i < CarRecordSize; ++i) {
            // The end is exclusive: a field at offset 4 with width 3 would hold 1, 2 and 3 at
            // bytes 4 to 6, with zeros all around.
            const bool inside = i >= field.offset && i < field.offset + field.width;
            EXPECT_EQ(bytes[i], inside ? pattern[i - field.offset] : std::byte{0}) << field.name << " byte " << i;
        }
    }
}

TEST(CarDiff, RecordsOfAFileReadAsTheEditorReadsThem)
{
    // Three whole records and ten bytes of a fourth. Reading from memory accepts the cut, unlike
    // readCarRecords in the test below, and still gives the full number of records.
    kvtest::ByteBuilder file(3 * CarRecordSize + 10);
    file.text(CarRecordSize + CarNameOffset, "Two");
    file.text(2 * CarRecordSize + ModelOffset, "three.4ds");
    const auto records = carRecordsOf(file.bytes());
    ASSERT_EQ(records.size(), static_cast<std::size_t>(LastCarRecord));
    EXPECT_EQ(decodeCarField(records[1].carName), u"Two");
    EXPECT_EQ(decodeCarField(records[2].model), u"three.4ds");
    EXPECT_EQ(records[81], CarIndexRecord{}); // past the end: zeros

    // Bytes past record 82 are never looked at.
    kvtest::ByteBuilder longer(83 * CarRecordSize);
    // Only the 83rd record is filled, so any of its bytes taken in would make the result differ
    // from blank records.
    longer.pattern(82 * CarRecordSize, CarRecordSize);
    EXPECT_EQ(carRecordsOf(longer.bytes()), std::vector<CarIndexRecord>(LastCarRecord));
}

// Only a cut within the layout's 82 records is refused; leftover bytes after them are not.
TEST(CarDiff, ReadingRefusesAFileCutInsideARecord)
{
    kvtest::TempDir dir;
    struct Case {
        std::size_t length;
        bool refused;
    };
    const Case cases[] = {
        {0, false},                      // empty, as a missing file is created
        {5 * CarRecordSize, false},      // whole records, fewer than 82
        {5 * CarRecordSize + 1, true},   // cut inside record 6
        {82 * CarRecordSize + 7, false}, // the layout's 82 records and more
    };
    for (const Case& c : cases) {
        const auto path = dir.file("carindex.def");
        kvtest::ByteBuilder file(c.length);
        // The name goes into record 2, so the file must hold two whole records for it to fit. The
        // same condition guards the check of the name below.
        if (c.length >= 2 * CarRecordSize)
            file.text(CarRecordSize + CarNameOffset, "Two");
        kvtest::writeFile(path, file.bytes());
        const auto read = readCarRecords(path);
        EXPECT_EQ(!read, c.refused) << c.length;
        if (!read) {
            EXPECT_EQ(read.error().problem, CarIndexReadProblem::CutRecord);
            // Whole-number division rounds down to the start of the cut record: a length of 5
            // records and 1 byte gives the offset of 5 records, where record 6 begins.
            EXPECT_EQ(read.error().offset, c.length / CarRecordSize * CarRecordSize);
            EXPECT_EQ(read.error().length, c.length);
        } else if (c.length >= 2 * CarRecordSize) {
            EXPECT_EQ(decodeCarField((*read)[1].carName), u"Two") << c.length;
        }
    }
    // A file that does not exist is an error, unlike the empty file above, which reads as blank
    // records.
    const auto missing = readCarRecords(dir.file("none.def"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().problem, CarIndexReadProblem::OpenFailed);
    EXPECT_EQ(missing.error().path, dir.file("none.def"));
}
