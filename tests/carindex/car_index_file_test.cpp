// SPDX-License-Identifier: MIT
#include "carindex/car_index_file.h"

#include "support/file_size_limit.h"
#include "support/fixture.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kv::carindex;
using kv::FileErrorKind;
using kvtest::Bytes;
using kvtest::slice;

namespace {

// 82 records of 168 bytes make 13776 bytes, the length at which the file holds each record the
// index counts. The tests use lengths below, at and above it.
constexpr std::size_t FileOf82 = 82 * CarRecordSize;

// A car index of the given length whose every byte differs from its neighbours (never zero).
Bytes patterned(std::size_t length)
{
    // Because neighbours differ, a read that is off by one byte fails the comparison. Because no
    // byte is zero, a zero that is read back cannot have come from the file.
    kvtest::ByteBuilder b(length);
    b.pattern(0, length);
    return b.bytes();
}

template <std::size_t N>
Bytes bytesOf(const std::array<std::byte, N>& a) { return Bytes(a.begin(), a.end()); }

// Calls have to give equal records: some tests write the result of one call and compare what they
// read with that of another.
CarIndexRecord sampleRecord()
{
    kvtest::ByteBuilder b(CarRecordSize);
    b.pattern(0, CarRecordSize, 0x11);
    // A span of fixed extent must be given exactly that many elements, which is why the builder is
    // made with CarRecordSize as well.
    return recordFromBytes(std::span<const std::byte, CarRecordSize>(b.bytes().data(), CarRecordSize));
}

// GoogleTest builds a new fixture for each test, so no test sees another's file. The path is only
// a name at first: the file appears when a test writes it or opens the index. dir has to stay
// declared before path, which is initialised from it.
struct CarIndexFile : ::testing::Test {
    kvtest::TempDir dir;
    std::filesystem::path path = dir.file("carindex.def");

    // The ASSERT macros need a function that returns void, so a failed open throws instead, and
    // GoogleTest reports the exception as a failure of the running test. Tests that expect an
    // error call openCarIndex directly.
    CarIndex open()
    {
        auto index = openCarIndex(dir.path());
        if (!index)
            throw std::runtime_error("open failed: " + index.error().system.message());
        return std::move(*index);
    }
};

} // namespace

TEST_F(CarIndexFile, RecordsLieBackToBackFromOffsetZero)
{
    const Bytes file = patterned(FileOf82);
    kvtest::writeFile(path, file);
    auto index = open();

    // Record n starts at (n - 1) * 168, so record 2 covers bytes 168 to 335. Its four 32-byte
    // fields start at 168, 200, 232 and 264, and the 40 bytes from 296 complete the record.
    const auto record2 = readCarIndexRecord(index, 2);
    ASSERT_TRUE(record2);
    EXPECT_EQ(bytesOf(recordBytes(*record2)), slice(file, 168, 168));
    EXPECT_EQ(bytesOf(record2->systemName), slice(file, 168, 32));
    EXPECT_EQ(bytesOf(record2->model), slice(file, 200, 32));
    EXPECT_EQ(bytesOf(record2->shadowModel), slice(file, 232, 32));
    EXPECT_EQ(bytesOf(record2->carName), slice(file, 264, 32));
    EXPECT_EQ(bytesOf(record2->extra), slice(file, 296, 40));

    const auto record82 = readCarIndexRecord(index, 82);
    ASSERT_TRUE(record82);
    // The offset is 81 * 168 = 13608, so record 82 is the last 168 bytes of the file.
    EXPECT_EQ(bytesOf(recordBytes(*record82)), slice(file, 82 * 168 - 168, 168));
    EXPECT_EQ(bytesOf(recordBytes(*readCarIndexRecord(index, 1))), slice(file, 0, 168));
}

TEST_F(CarIndexFile, CountIs82WhateverTheLengthAndOpeningChangesNothing)
{
    for (const std::size_t length : {std::size_t{0}, std::size_t{100}, FileOf82 - 1, FileOf82, FileOf82 + 500,
                                     200 * CarRecordSize}) {
        const Bytes file = patterned(length);
        kvtest::writeFile(path, file);
        {
            auto index = open();
            EXPECT_EQ(index.CarRecordCount, 82) << length;
        }
        // The block above has already destroyed the index, so a change made while closing would
        // show here too.
        EXPECT_EQ(kvtest::readFile(path), file) << length;
    }
}

TEST_F(CarIndexFile, MissingFileIsCreatedEmpty)
{
    auto index = open();
    EXPECT_EQ(index.CarRecordCount, 82);
    // Created reports what this opening did, not the file's length: the same empty file gives
    // false when it is opened again below.
    EXPECT_TRUE(index.Created);
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    // Opened again, the same empty file already exists.
    ASSERT_TRUE(index.File.close());
    // The temporary index is gone at the end of this statement, so the file is no longer held open
    // when it is rewritten on the next line.
    EXPECT_FALSE(open().Created);
    kvtest::writeFile(path, patterned(FileOf82));
    EXPECT_FALSE(open().Created);
}

TEST_F(CarIndexFile, BytesPastTheEndReadAsZeros)
{
    const Bytes file = patterned(168 + 84);  // record 1 whole, record 2 cut in half
    kvtest::writeFile(path, file);
    auto index = open();

    Bytes expected2 = slice(file, 168, 84);
    // The file ends 84 bytes into record 2, so the record keeps those 84 bytes and its other 84
    // are zeros.
    expected2.resize(168, std::byte{0});
    EXPECT_EQ(bytesOf(recordBytes(*readCarIndexRecord(index, 2))), expected2);
    // Record 3 would start at byte 336, past the end at 252. Such a record is read successfully as
    // all zeros and is not an error.
    EXPECT_EQ(*readCarIndexRecord(index, 3), CarIndexRecord{});
    EXPECT_EQ(*readCarIndexRecord(index, 82), CarIndexRecord{});
    // Reading past the end must not lengthen the file.
    EXPECT_EQ(kvtest::readFile(path), file);
}

TEST_F(CarIndexFile, WritingRecord5ChangesBytes672To839Only)
{
    const Bytes file = patterned(FileOf82 + 300);
    kvtest::writeFile(path, file);
    const auto record = sampleRecord();
    {
        auto index = open();
        ASSERT_TRUE(writeCarIndexRecord(index, 5, record));
        EXPECT_EQ(*readCarIndexRecord(index, 5), record);
    }
    const Bytes after = kvtest::readFile(path);
    ASSERT_EQ(after.size(), file.size());
    // Record 5 starts at 4 * 168 = 672 and ends at 839. This loop only limits where changes may
    // lie and would pass if nothing had been written; the slice comparison after it shows that the
    // record arrived.
    for (const auto offset : kvtest::differingOffsets(file, after)) {
        EXPECT_GE(offset, 672u);
        EXPECT_LE(offset, 839u);
    }
    EXPECT_EQ(slice(after, 672, 168), bytesOf(recordBytes(record)));
}

TEST_F(CarIndexFile, WritingPastTheEndLengthensTheFileToThatRecordExactly)
{
    struct Case {
        std::size_t length;
        std::int32_t record;
    };
    // The cases are an empty file, a gap of whole records, a record that is already partly there,
    // and a long gap after a partial first record.
    for (const Case c : {Case{0, 2}, Case{168, 4}, Case{200, 2}, Case{100, 82}}) {
        const Bytes file = patterned(c.length);
        kvtest::writeFile(path, file);
        const auto record = sampleRecord();
        {
            auto index = open();
            ASSERT_TRUE(writeCarIndexRecord(index, c.record, record));
        }
        const auto offset = carRecordOffset(c.record);
        Bytes expected = file;
        // With 200 bytes and record 2 the offset is 168, so resize drops the 32 old bytes that the
        // record overwrites. With 168 bytes and record 4 the offset is 504, so it adds 336 zeros.
        expected.resize(offset, std::byte{0});  // the old bytes, then zeros up to the record
        const auto data = recordBytes(record);
        expected.insert(expected.end(), data.begin(), data.end());
        EXPECT_EQ(kvtest::readFile(path), expected) << c.length << " bytes, record " << c.record;
    }
}

TEST_F(CarIndexFile, BytesPastRecord82AreNeverTouched)
{
    // The file goes on for 18 records and 7 bytes after record 82, which makes 3031 bytes that
    // have to survive the writes.
    const Bytes file = patterned(100 * CarRecordSize + 7);
    kvtest::writeFile(path, file);
    {
        auto index = open();
        for (std::int32_t n = 1; n <= 82; ++n)
            ASSERT_TRUE(writeCarIndexRecord(index, n, sampleRecord()));
        // 0 and 83 are the nearest numbers outside 1 to 82. Record 83 would lie inside this file,
        // so it is refused for its number and not for missing bytes.
        for (const std::int32_t n : {0, -1, 83, 1000}) {
            EXPECT_FALSE(readCarIndexRecord(index, n)) << n;
            const auto refused = writeCarIndexRecord(index, n, sampleRecord());
            ASSERT_FALSE(refused) << n;
            // A number out of range has the same kind as a write the system refused; the code
            // invalid_argument tells them apart.
            EXPECT_EQ(refused.error().kind, FileErrorKind::WriteFailed);
            EXPECT_EQ(refused.error().system, std::errc::invalid_argument);
        }
    }
    const Bytes after = kvtest::readFile(path);
    ASSERT_EQ(after.size(), file.size());
    EXPECT_EQ(slice(after, FileOf82, file.size() - FileOf82), slice(file, FileOf82, file.size() - FileOf82));
}

TEST_F(CarIndexFile, OpenFailuresGiveThePathAndTheSystemsReason)
{
    // A folder takes the index's own name, so the path exists but cannot be opened as a file.
    std::filesystem::create_directory(path);
    auto directory = openCarIndex(dir.path());
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().kind, FileErrorKind::OpenFailed);
    EXPECT_EQ(directory.error().path, path);
    EXPECT_EQ(directory.error().system, std::errc::is_a_directory);

    const auto regular = dir.file("plain");
    kvtest::writeFile(regular, kvtest::bytesOf("x"));
    auto underFile = openCarIndex(regular);
    ASSERT_FALSE(underFile);
    // The error names the index file that was looked for, not the folder argument that was passed
    // in.
    EXPECT_EQ(underFile.error().path, regular / "carindex.def");
#ifdef _WIN32
    EXPECT_EQ(underFile.error().system, std::errc::no_such_file_or_directory); // the path is not found
#else
    EXPECT_EQ(underFile.error().system, std::errc::not_a_directory);
#endif
    EXPECT_EQ(kvtest::readFile(regular), kvtest::bytesOf("x"));
}

// A file marked read-only (no write permission for anyone; on Windows the read-only attribute)
// opens for reading, even for root, and every write is refused without touching it.
TEST_F(CarIndexFile, FileMarkedReadOnlyOpensForReadingAndRefusesWrites)
{
    using std::filesystem::perms;
    const Bytes file = patterned(FileOf82);
    kvtest::writeFile(path, file);
    std::filesystem::permissions(path, perms::owner_read | perms::group_read | perms::others_read);
    {
        auto index = openCarIndex(dir.path());
        ASSERT_TRUE(index) << index.error().system.message();
        // On POSIX systems root may open a file for writing whatever its permission bits say, so
        // the mark itself has to decide this value, not the outcome of an attempt to open.
        EXPECT_EQ(index->Access, CarIndexAccess::FileReadOnly);
        EXPECT_EQ(index->CarRecordCount, 82);
        EXPECT_FALSE(index->Created);
        const auto record = readCarIndexRecord(*index, 5);
        ASSERT_TRUE(record);
        EXPECT_EQ(bytesOf(recordBytes(*record)), slice(file, 4 * CarRecordSize, CarRecordSize));
        const auto refused = writeCarIndexRecord(*index, 5, sampleRecord());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, FileErrorKind::WriteFailed);
        EXPECT_EQ(refused.error().path, path);
        EXPECT_EQ(refused.error().system, std::errc::permission_denied);
    }
    // Windows does not delete a file that has the read-only attribute, so the mark is taken off
    // again before the test ends.
    std::filesystem::permissions(path, perms::owner_all);
    EXPECT_EQ(kvtest::readFile(path), file);
}

#ifndef _WIN32
// A file that the system will not open for writing (here: its owner may only read it, while its
// group may write, so it is not marked read-only) opens for reading with the system's reason; a
// missing file in a folder that may not be written is still an error.
TEST_F(CarIndexFile, FileTheSystemWillNotOpenForWritingOpensForReading)
{
    using std::filesystem::perms;
    const Bytes file = patterned(FileOf82);
    kvtest::writeFile(path, file);
    std::filesystem::permissions(path, perms::owner_read | perms::group_read | perms::group_write | perms::others_read);
    const auto locked = dir.file("locked");
    std::filesystem::create_directory(locked);
    // Read and execute permission let a user look up names in this folder, but without write
    // permission no file can be created in it.
    std::filesystem::permissions(locked, perms::owner_read | perms::owner_exec | perms::group_read |
                                             perms::group_exec | perms::others_read | perms::others_exec);
    // The other user needs execute permission on this folder to reach the paths inside it; write
    // permission stays with the owner.
    std::filesystem::permissions(dir.path(), perms::owner_all | perms::group_read | perms::group_exec |
                                                 perms::others_read | perms::others_exec);
    // Permission bits do not hold root back, so the checks run as a user to whom they apply.
    kvtest::asUnprivilegedUser({path, locked}, [&] {
        auto index = openCarIndex(dir.path());
        ASSERT_TRUE(index) << index.error().system.message();
        EXPECT_EQ(index->Access, CarIndexAccess::NotWritable);
        EXPECT_EQ(index->WriteRefusal, std::errc::permission_denied);
        EXPECT_TRUE(readCarIndexRecord(*index, 82));
        const auto refused = writeCarIndexRecord(*index, 2, sampleRecord());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().system, std::errc::permission_denied);

        auto unwritable = openCarIndex(locked);
        ASSERT_FALSE(unwritable);
        EXPECT_EQ(unwritable.error().path, locked / "carindex.def");
        // This is the reason for the refused creation. Merely looking for the missing file would
        // have given no_such_file_or_directory.
        EXPECT_EQ(unwritable.error().system, std::errc::permission_denied);
    });
    EXPECT_EQ(kvtest::readFile(path), file);
    EXPECT_FALSE(std::filesystem::exists(locked / "carindex.def"));
}
#endif

TEST_F(CarIndexFile, FailedWriteIsReportedAndNeverLandsLater)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    const Bytes file = patterned(168);
    kvtest::writeFile(path, file);
    // The optional lets reset() below destroy the index, and with it the open file, before the
    // test reads the file back.
    std::optional<CarIndex> index(open());
    {
        // Room for 100 of record 2's 168 bytes, as on a disk that fills up during the write.
        kvtest::FileSizeLimit limit(268);
        const auto failed = writeCarIndexRecord(*index, 2, sampleRecord());
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, FileErrorKind::WriteFailed);
        EXPECT_EQ(failed.error().path, path);
        // The offset is the start of record 2, not byte 268, where the room ran out.
        EXPECT_EQ(failed.error().offset, 168);
        EXPECT_EQ(failed.error().system, std::errc::file_too_large);
    }
    // Room again: reading on and closing must not write what failed, shifted or not.
    ASSERT_TRUE(readCarIndexRecord(*index, 3));
    // A buffered stream could still hold the failed bytes and write them on the next seek or on
    // closing, so the test does both before it looks at the file.
    index.reset();
    const Bytes after = kvtest::readFile(path);
    // The part that fitted may stay in the file, so the length is only bounded. Record 2 ends at
    // 336, and a longer file would mean that bytes landed after it.
    EXPECT_LE(after.size(), 336u);
    EXPECT_EQ(slice(after, 0, 168), file);
}

TEST_F(CarIndexFile, WritesWorkAgainAfterAFailedOne)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    kvtest::writeFile(path, patterned(168));
    auto index = open();
    {
        // The limit equals the file's length, so not one byte of record 2 fits and the file can be
        // compared whole afterwards.
        kvtest::FileSizeLimit limit(168);
        ASSERT_FALSE(writeCarIndexRecord(index, 2, sampleRecord()));
    }
    EXPECT_EQ(kvtest::readFile(path), patterned(168));
    // The index is the one that just failed and is not reopened, so an error kept from the first
    // attempt would make this write fail.
    ASSERT_TRUE(writeCarIndexRecord(index, 2, sampleRecord()));
    EXPECT_EQ(*readCarIndexRecord(index, 2), sampleRecord());
}
