// SPDX-License-Identifier: MIT
#include "io/binary_file.h"
#include "io/memory_bytes.h"
#include "klz/fields.h"

#include "io/little_endian.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>

namespace {

using kv::FieldType;
using kv::FieldValue;
using kv::fieldWidth;
using kv::klz::AllKinds;
using kv::klz::FieldSpec;
using kv::klz::KlzErrorKind;
using kv::klz::PrimitiveKind;
using kv::klz::fieldTable;
using kv::klz::readFields;
using kv::klz::recordSize;
using kv::klz::writeFields;

// A record with one record before it and a few bytes after it, all filled with a pattern, in memory.
struct RecordBytes {
    // The position is 1-based and skips 7 bytes plus one whole record, so the record starts at
    // offset position - 1. For a 24-byte record that is position 32, offset 31, and 31 + 24 + 13 =
    // 68 bytes in all. A tail of 0 makes the record end exactly where the bytes end.
    explicit RecordBytes(PrimitiveKind kind, std::size_t tail = 13) : position(1 + 7 + recordSize(kind))
    {
        kvtest::ByteBuilder b;
        b.pattern(0, static_cast<std::size_t>(position - 1 + recordSize(kind)) + tail);
        original = b.bytes();
        source = kv::MemoryBytes(original);
    }

    const kvtest::Bytes& now() const { return source.bytes(); }

    std::int64_t position;
    // Kept apart from source as the untouched reference: writes go to source, and tests compare
    // the two afterwards.
    kvtest::Bytes original;
    kv::MemoryBytes source;
};

// The same bytes in a file, for what only a file shows.
struct RecordFile : RecordBytes {
    explicit RecordFile(PrimitiveKind kind) : RecordBytes(kind), path(dir.file("tree.klz"))
    {
        kvtest::writeFile(path, original);
    }

    // Hides the base version and reads the disk again, because a write through the path changes
    // the file and leaves the in-memory source as it was.
    kvtest::Bytes now() const { return kvtest::readFile(path); }

    // Declared before path, since members are initialised in declaration order and path is built
    // from dir.
    kvtest::TempDir dir;
    std::filesystem::path path;
};

// Distinct, non-zero bits of the field's width for each row.
std::vector<FieldValue> distinctValues(std::span<const FieldSpec> table)
{
    std::vector<FieldValue> values;
    for (std::size_t row = 0; row < table.size(); ++row) {
        // The multiplication binds before the xor. Row 0 gives 0x9E3779B9 ^ 0x80818283 =
        // 0x1EB6FB3A, which a one-byte field cuts to 0x3A. The multiplier is odd, so neighbouring
        // rows of equal width still differ after the cut, and values swapped between them would
        // show.
        const std::uint32_t bits = 0x9E3779B9u * static_cast<std::uint32_t>(row + 1) ^ 0x80818283u;
        const int width = fieldWidth(table[row].type);
        // Four-byte fields skip the mask because shifting a 32-bit 1 by 32 is undefined.
        values.push_back({width == 4 ? bits : bits & ((1u << (8 * width)) - 1)});
    }
    return values;
}

// Assembles the value byte by byte, lowest byte first, without going through readFields, so a
// write can be checked independently. The bytes 3A FB B6 1E give 0x1EB6FB3A. Here at is a 0-based
// offset into the file.
std::uint32_t storedBits(const kvtest::Bytes& file, std::size_t at, FieldType type)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < fieldWidth(type); ++i)
        bits |= std::to_integer<std::uint32_t>(file[at + static_cast<std::size_t>(i)]) << (8 * i);
    return bits;
}

TEST(FieldTables, EveryTableKeepsTheFieldContract)
{
    for (PrimitiveKind kind : AllKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        const auto table = fieldTable(kind);
        ASSERT_FALSE(table.empty());

        // Rows in text-box order; fields inside the record, sorted by offset without overlap,
        // clear of the object link.
        std::vector<FieldSpec> sorted(table.begin(), table.end());
        // Sorts a copy, because row order and offset order can differ: RotatedBox row 2 is at
        // offset 16 and row 3 at 12. Once sorted, comparing each field with its successor is
        // enough to rule out overlaps.
        std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.offset < b.offset; });
        const auto link = kv::klz::linkField(kind);
        for (std::size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(table[i].textBoxIndex, static_cast<int>(i));
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const int end = sorted[i].offset + fieldWidth(sorted[i].type);
            EXPECT_GE(sorted[i].offset, 0);
            EXPECT_LE(end, recordSize(kind));
            // Ranges are half-open, so a field may end exactly where the link starts or start
            // exactly where it ends.
            EXPECT_TRUE(end <= link.offset || sorted[i].offset >= link.offset + link.width) << sorted[i].name;
            if (i + 1 < sorted.size()) {
                EXPECT_LE(end, sorted[i + 1].offset) << sorted[i].name;
            }
        }
        EXPECT_EQ(table[0].offset, 3);
        EXPECT_EQ(table[0].type, FieldType::U8);
        EXPECT_EQ(table[0].label, u"Свойство");

        // Write, then read: the identity; every byte outside the fields and the length stay.
        RecordBytes f(kind);
        const auto values = distinctValues(table);
        ASSERT_TRUE(writeFields(f.source, f.position, table, values));
        // The result is asserted before it is dereferenced, as a failed read holds an error and no
        // values.
        auto read = readFields(f.source, f.position, table);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, values);

        const kvtest::Bytes now = f.now();
        ASSERT_EQ(now.size(), f.original.size());
        // Marks the bytes that belong to some field. Whatever stays false after the loop,
        // including the neighbouring record, the link and the tail, must equal the original.
        std::vector<bool> named(now.size(), false);
        for (std::size_t row = 0; row < table.size(); ++row) {
            const auto at = static_cast<std::size_t>(f.position - 1 + table[row].offset);
            // Looks at the raw bytes as well, since a wrong offset or byte order shared by
            // writeFields and readFields would still pass the round trip above.
            EXPECT_EQ(storedBits(now, at, table[row].type), values[row].bits) << table[row].name;
            for (int i = 0; i < fieldWidth(table[row].type); ++i)
                named[at + static_cast<std::size_t>(i)] = true;
        }
        for (std::size_t at = 0; at < now.size(); ++at)
            if (!named[at]) {
                // An assertion rather than an expectation, so the test stops at the first changed
                // byte instead of reporting each one.
                ASSERT_EQ(now[at], f.original[at]) << "byte " << at << " outside the fields changed";
            }

        // Reading leaves the file as it is.
        ASSERT_TRUE(readFields(f.source, f.position, table));
        EXPECT_EQ(f.now(), now);
    }
}

TEST(FieldTables, LabelsAreTheSystemsOwnTexts)
{
    struct Label {
        PrimitiveKind kind;
        int row;
        std::u16string_view text;
        int offset;
    };
    // Texts are compared exactly, including the double space before X and the trailing space in
    // the last Plane label. The offsets pin the row order too: Plane has Z at 12 before Y at 16,
    // while RotatedBox has Z at 16 before Y at 12.
    const Label labels[] = {
        {PrimitiveKind::Face, 7, u"Коорд.\\дист.\\расстояние?", 28},
        {PrimitiveKind::RotatedBox, 2, u"Минимальная Z", 16},
        {PrimitiveKind::RotatedBox, 3, u"Минимальная Y", 12},
        {PrimitiveKind::RotatedBox, 7, u"-смещ. от центра вдоль  X", 32},
        {PrimitiveKind::RotatedBox, 19, u"+\\-Y центра куба", 176},
        {PrimitiveKind::Plane, 2, u"-смещение по Z", 12},
        {PrimitiveKind::Plane, 3, u"-смещение по Y", 16},
        {PrimitiveKind::Plane, 8, u"Y центра клипа ", 84},
        {PrimitiveKind::Cylinder, 3, u"Радиус", 16},
    };
    for (const Label& l : labels) {
        const FieldSpec& row = fieldTable(l.kind)[static_cast<std::size_t>(l.row)];
        EXPECT_EQ(row.label, l.text) << row.name;
        EXPECT_EQ(row.offset, l.offset) << row.name;
    }
    const std::size_t sizes[] = {8, 7, 21, 4, 15, 5}; // section order
    // Sizes are looked up through kindIndex, so the order in which AllKinds lists the kinds does
    // not matter.
    for (PrimitiveKind kind : AllKinds)
        EXPECT_EQ(fieldTable(kind).size(), sizes[kv::klz::kindIndex(kind)]);
}

TEST(Kinds, EachWordNamesOneKindAndOnlyTheWholeWordReadsBack)
{
    for (PrimitiveKind kind : AllKinds) {
        EXPECT_EQ(kv::klz::kindOfWord(kindWord(kind)), kind) << kindWord(kind);
        EXPECT_FALSE(kindCaption(kind).empty()) << kindWord(kind);
        // Compares both ways at once: a kind's caption equals itself and differs from that of each
        // other kind.
        for (PrimitiveKind other : AllKinds)
            EXPECT_EQ(kindCaption(other) == kindCaption(kind), other == kind) << kindWord(kind);
    }
    // Near misses: empty, wrong case, trailing space, cut short, extended, and a non-Latin word.
    // None may match by prefix or by ignoring case.
    for (std::string_view word : {"", "sphere", "Sphere ", "Spher", "RotatedBoxes", "Куб"})
        EXPECT_EQ(kv::klz::kindOfWord(word), std::nullopt) << word;
}

TEST(FieldTables, FieldsOutsideTheFileAreRefusedAndNothingIsWritten)
{
    const auto table = fieldTable(PrimitiveKind::Sphere); // last field ends at record offset 24
    // A tail of 0 tests the exact upper bound, and 1 the nearest position inside it.
    for (std::size_t tail : {0u, 1u}) {
        // The record ends exactly at the end of the file: inside.
        RecordBytes f(PrimitiveKind::Sphere, tail);
        const auto values = distinctValues(table);
        EXPECT_TRUE(writeFields(f.source, f.position, table, values));
        EXPECT_TRUE(readFields(f.source, f.position, table));
        EXPECT_EQ(f.now().size(), f.original.size());
    }
    RecordBytes f(PrimitiveKind::Sphere, 0);
    const auto values = distinctValues(table);
    // Positions start at 1, so 0 is already outside. With no tail, position + 1 pushes the
    // record's last byte one past the end. The two numeric limits catch bounds checks that
    // overflow when they subtract 1 or add the record size.
    const std::int64_t outside[] = {0, -1, -24, f.position + 1, f.position + 1000,
                                    std::numeric_limits<std::int64_t>::max(),
                                    std::numeric_limits<std::int64_t>::min()};
    for (std::int64_t p : outside) {
        SCOPED_TRACE(p);
        auto wrote = writeFields(f.source, p, table, values);
        ASSERT_FALSE(wrote);
        EXPECT_EQ(wrote.error().kind, KlzErrorKind::RecordOutsideFile);
        auto read = readFields(f.source, p, table);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, KlzErrorKind::RecordOutsideFile);
        // Compared with the original on each pass, so a refused write that had stored some leading
        // fields would be noticed.
        EXPECT_EQ(f.now(), f.original);
    }
    // Fewer values than fields: nothing is written.
    auto partial = writeFields(f.source, f.position, table, std::span(values).first(2));
    // The position is valid here, so the refusal comes from the count alone and has a different
    // error kind than a bad position.
    ASSERT_FALSE(partial);
    EXPECT_EQ(partial.error().kind, KlzErrorKind::WriteFailed);
    EXPECT_EQ(f.now(), f.original);
}

TEST(FieldTables, MissingFilesAndDirectoriesFailToOpen)
{
    const auto table = fieldTable(PrimitiveKind::Box);
    RecordFile f(PrimitiveKind::Box);
    const auto values = distinctValues(table);

    // The first path does not exist and the second is the directory itself; both must fail at
    // opening, before the position matters.
    for (const auto& path : {f.dir.file("gone.klz"), f.dir.path()}) {
        auto read = readFields(path, f.position, table);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, KlzErrorKind::OpenFailed);
        auto wrote = writeFields(path, f.position, table, values);
        ASSERT_FALSE(wrote);
        EXPECT_EQ(wrote.error().kind, KlzErrorKind::OpenFailed);
    }
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("gone.klz"))) << "no file is created";
}

TEST(FieldTables, ReadOnlyFileIsReadButNotWritten)
{
    // A read opens for reading only; a write refuses a file marked read-only, whoever asks.
    const auto table = fieldTable(PrimitiveKind::Box);
    RecordFile f(PrimitiveKind::Box);
    const auto values = distinctValues(table);
    // The path forms first, on a writable file: what they write is what they read back.
    ASSERT_TRUE(writeFields(f.path, f.position, table, values));
    auto written = readFields(f.path, f.position, table);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, values);
    // Taken after the successful write, so the final comparison is against the saved values and
    // not the initial pattern.
    const kvtest::Bytes saved = f.now();
    // Replaces the permission bits outright, which removes the owner's write bit. A privileged
    // user could still open such a file for writing, so the refusal cannot depend on the open
    // failing.
    std::filesystem::permissions(f.path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    auto read = readFields(f.path, f.position, table);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, values);
    auto wrote = writeFields(f.path, f.position, table, values);
    ASSERT_FALSE(wrote);
    EXPECT_EQ(wrote.error().kind, KlzErrorKind::ReadOnlyFile);
    EXPECT_EQ(wrote.error().path, f.path);
    EXPECT_EQ(f.now(), saved);
}

} // namespace

namespace {

// Several records read through one opened file, in any order, give what each read alone gives.
TEST(FieldTables, SeveralRecordsShareOneOpenedFile)
{
    const auto table = fieldTable(PrimitiveKind::Cylinder);
    RecordFile f(PrimitiveKind::Cylinder);
    auto file = kv::BinaryFile::open(f.path, kv::BinaryFile::Mode::Read);
    ASSERT_TRUE(file);
    // Steps back one record to 1-based position 8, the record that follows the 7 leading bytes.
    const std::int64_t before = f.position - recordSize(PrimitiveKind::Cylinder);
    // Going back and forth and repeating positions shows that a read does not depend on where the
    // previous one left the shared file.
    for (std::int64_t position : {f.position, before, f.position, before}) {
        auto shared = readFields(*file, position, table);
        // The in-memory source still equals the file, as nothing has been written since the
        // fixture saved it, so it serves as the reference.
        auto alone = readFields(f.source, position, table);
        ASSERT_TRUE(shared && alone);
        EXPECT_EQ(*shared, *alone);
    }
    EXPECT_TRUE(file->close());
}

} // namespace
