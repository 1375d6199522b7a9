// SPDX-License-Identifier: MIT
#include "io/binary_file.h"

#include "support/fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using kv::BinaryFile;
using kv::FileErrorKind;

// Checks BinaryFile on real files in a temporary directory. The tests write a known pattern,
// access it through positioned reads and writes, then close the file and compare the bytes on disk
// with what they expect. Other tests cover short reads, failed opens, and a failed write whose
// bytes must not turn up later.
TEST(BinaryFile, PositionedReadsAndWritesTouchOnlyTheirBytes)
{
    kvtest::TempDir dir;
    const auto path = dir.file("f.bin");
    kvtest::ByteBuilder b(64);
    b.pattern(0, 64);
    kvtest::writeFile(path, b.bytes());

    auto file = BinaryFile::open(path, BinaryFile::Mode::ReadWrite);
    ASSERT_TRUE(file);
    const auto four = kvtest::bytesOf({1, 2, 3, 4});
    ASSERT_TRUE(file->writeAt(10, four));
    std::array<std::byte, 4> got{};
    // The read comes before any flush or close, so it must already see the bytes just written.
    ASSERT_TRUE(file->readAt(10, got));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), four.begin()));
    ASSERT_TRUE(file->close());

    auto expected = b.bytes();
    std::copy(four.begin(), four.end(), expected.begin() + 10);
    // The comparison includes the length, so a write in the middle must leave the file at 64
    // bytes.
    EXPECT_EQ(kvtest::readFile(path), expected);
}

TEST(BinaryFile, ShortReadAtTheEndIsReportedWithItsOffset)
{
    kvtest::TempDir dir;
    const auto path = dir.file("short.bin");
    kvtest::writeFile(path, kvtest::bytesOf({1, 2, 3}));
    auto file = BinaryFile::open(path, BinaryFile::Mode::Read);
    ASSERT_TRUE(file);
    std::array<std::byte, 4> out{};
    auto some = file->readSomeAt(1, out);
    // From offset 1 a three-byte file has two bytes left. readSomeAt reports that count as a
    // success, while readAt needs all four and fails with the offset it was asked for.
    ASSERT_TRUE(some);
    EXPECT_EQ(*some, 2u);
    auto exact = file->readAt(1, out);
    ASSERT_FALSE(exact);
    EXPECT_EQ(exact.error().kind, FileErrorKind::ReadFailed);
    EXPECT_EQ(exact.error().offset, 1);
    // A start far past the end reads nothing and is not an error.
    EXPECT_EQ(*file->readSomeAt(1000, out), 0u);
}

TEST(BinaryFile, OpenFailuresSayWhy)
{
    kvtest::TempDir dir;
    auto missing = BinaryFile::open(dir.file("none"), BinaryFile::Mode::Read);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, FileErrorKind::OpenFailed);
    EXPECT_EQ(missing.error().system, std::errc::no_such_file_or_directory);

    auto directory = BinaryFile::open(dir.path(), BinaryFile::Mode::ReadWrite);
    // The directory exists, so the reason must differ from that of the missing file.
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().system, std::errc::is_a_directory);
}

TEST(BinaryFile, OpenOrCreateMakesAnEmptyFileAndKeepsAnExistingOne)
{
    kvtest::TempDir dir;
    const auto path = dir.file("new.def");
    {
        // The inner scope ends the first handle before the file is rewritten from outside.
        auto file = BinaryFile::openOrCreate(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(*file->size(), 0u);
    }
    kvtest::writeFile(path, kvtest::bytesOf({9, 9}));
    auto again = BinaryFile::openOrCreate(path);
    ASSERT_TRUE(again);
    // Still two bytes: opening an existing file must not truncate it.
    EXPECT_EQ(*again->size(), 2u);
}

#ifdef __unix__
#include "support/file_size_limit.h"

// A write refused for lack of room leaves nothing behind that could land later elsewhere.
TEST(BinaryFile, FailedWriteNeverLandsLater)
{
    kvtest::TempDir dir;
    const auto path = dir.file("full.bin");
    kvtest::ByteBuilder b(100);
    b.pattern(0, 100);
    kvtest::writeFile(path, b.bytes());
    auto file = BinaryFile::open(path, BinaryFile::Mode::ReadWrite);
    ASSERT_TRUE(file);
    const kvtest::Bytes record(168, std::byte{0xAB});
    std::uint64_t sizeAfterFailure = 0;
    {
        // The record would run from 100 to 268, well past the limit of 150.
        kvtest::FileSizeLimit limit(150);
        auto written = file->writeAt(100, record);
        // A buffered write can appear to succeed and fail only when flushed, so either step may
        // report the error. The flush is skipped if the write has already failed.
        auto flushed = written ? file->flush() : written;
        EXPECT_FALSE(written && flushed);
        // Part of the record may have reached the disk, so the size is taken from the file and not
        // assumed to be 100.
        sizeAfterFailure = std::filesystem::file_size(path);
    }
    // With room again, later operations do not replay the refused bytes.
    const auto one = kvtest::bytesOf({7});
    // This write and the close are where bytes left in a buffer would be written out. The size
    // must then still be the one seen after the failure.
    ASSERT_TRUE(file->writeAt(0, one));
    ASSERT_TRUE(file->close());
    const auto after = kvtest::readFile(path);
    EXPECT_EQ(after.size(), sizeAfterFailure);
    EXPECT_LE(after.size(), 150u);
    EXPECT_EQ(after[0], std::byte{7});
    EXPECT_TRUE(std::equal(after.begin() + 1, after.begin() + 100, b.bytes().begin() + 1));
}
#endif

// Reads and writes in any order, adjacent or not, agree with a model of the file's bytes.
TEST(BinaryFile, InterleavedAccessesAgreeWithAModel)
{
    kvtest::TempDir dir;
    const auto path = dir.file("model.bin");
    kvtest::ByteBuilder b(256);
    b.pattern(0, 256);
    kvtest::writeFile(path, b.bytes());
    kvtest::Bytes model = b.bytes();
    auto file = BinaryFile::open(path, BinaryFile::Mode::ReadWrite);
    ASSERT_TRUE(file);
    std::uint32_t seed = 7;
    // A fixed seed makes each run repeat the same steps. The shift drops the lowest bits, which
    // have short periods in this kind of generator.
    const auto next = [&seed](std::uint32_t bound) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % bound; };
    std::uint64_t cursor = 0;
    for (int step = 0; step < 2000; ++step) {
        // Half the accesses continue where the last one ended.
        const std::uint64_t offset = next(2) ? cursor : next(250);
        const std::size_t width = 1 + next(4);
        // A random offset is at most 249 and fits with any width up to 4, so a skip happens only
        // when continuing near the end, such as 3 bytes from 254. The cursor then stays where it
        // was.
        if (offset + width > model.size())
            continue;
        if (next(2)) {
            std::array<std::byte, 4> got{};
            ASSERT_TRUE(file->readAt(offset, std::span(got).first(width)));
            ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(width),
                                   model.begin() + static_cast<std::ptrdiff_t>(offset)));
        } else {
            std::array<std::byte, 4> bytes{};
            for (auto& x : bytes)
                x = static_cast<std::byte>(next(256));
            ASSERT_TRUE(file->writeAt(offset, std::span(bytes).first(width)));
            std::copy_n(bytes.begin(), width, model.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        cursor = offset + width;
        // Asking for the size now and then checks that it neither changes nor upsets the reads and
        // writes around it.
        if (next(50) == 0) {
            ASSERT_EQ(*file->size(), model.size());
        }
    }
    ASSERT_TRUE(file->close());
    EXPECT_EQ(kvtest::readFile(path), model);
}

#ifdef __unix__
#include <sys/stat.h>

// A pipe in place of a data file is refused at once instead of waiting for a writer.
TEST(BinaryFile, PipeInPlaceOfTheFileIsRefused)
{
    kvtest::TempDir dir;
    const auto path = dir.file("tree.klz");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // On Linux a read-write open of a pipe succeeds at once, so that mode cannot depend on the
    // system call failing.
    for (const auto mode : {BinaryFile::Mode::Read, BinaryFile::Mode::ReadWrite}) {
        auto file = BinaryFile::open(path, mode);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error().kind, FileErrorKind::OpenFailed);
    }
    EXPECT_FALSE(BinaryFile::openOrCreate(path));
}
#endif
