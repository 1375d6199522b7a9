// SPDX-License-Identifier: MIT
// A car index cut inside a record, at every field boundary, against open, read and write:
// missing bytes read as zeros, a write stores its whole record and nothing else.
#include "carindex/car_index_file.h"

#include "support/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

using namespace kv::carindex;
using kvtest::Bytes;

constexpr std::size_t WholeRecords = 3;

// Lengths that leave records 1 to 3 whole and cut record 4 at or around each field boundary.
std::vector<std::size_t> cuts()
{
    std::vector<std::size_t> out;
    for (const std::size_t inRecord : {0, 1, 31, 32, 33, 64, 95, 96, 127, 128, 130, 167, 168})
        out.push_back(WholeRecords * CarRecordSize + inRecord);
    return out;
}

Bytes patterned(std::size_t length)
{
    kvtest::ByteBuilder b(length);
    b.pattern(0, length);
    return b.bytes();
}

CarIndexRecord distinctRecord()
{
    kvtest::ByteBuilder b(CarRecordSize);
    b.pattern(0, CarRecordSize, 0x77);
    return recordFromBytes(std::span<const std::byte, CarRecordSize>(b.bytes().data(), CarRecordSize));
}

// Record n's bytes as the file holds them, zeros past its end.
Bytes recordIn(const Bytes& file, std::int32_t n)
{
    Bytes out(CarRecordSize, std::byte{0});
    const auto begin = carRecordOffset(n);
    for (std::size_t i = 0; i < CarRecordSize && begin + i < file.size(); ++i)
        out[i] = file[begin + i];
    return out;
}

// The file after record n is written: zeros up to the record if the file ends before it, the
// record's 168 bytes, and every other byte as it was.
Bytes afterWrite(Bytes file, std::int32_t n, const CarIndexRecord& record)
{
    const auto begin = carRecordOffset(n);
    file.resize(std::max<std::size_t>(file.size(), begin + CarRecordSize), std::byte{0});
    const auto bytes = recordBytes(record);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(begin));
    return file;
}

struct HostileCarIndex : ::testing::Test {
    kvtest::TempDir dir;
    std::filesystem::path path = dir.file(std::string(CarIndexFileName));

    CarIndex open()
    {
        auto index = openCarIndex(dir.path());
        if (!index)
            throw std::runtime_error("open failed: " + index.error().system.message());
        EXPECT_EQ(index->CarRecordCount, LastCarRecord);
        return std::move(*index);
    }
};

TEST_F(HostileCarIndex, RecordCutByTheEndReadsAsZerosAndWritesWhole)
{
    for (const std::size_t length : cuts()) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        const Bytes file = patterned(length);
        kvtest::writeFile(path, file);
        {
            auto index = open();
            for (const std::int32_t n : {1, 3, 4, 5, 82}) {
                auto read = readCarIndexRecord(index, n);
                ASSERT_TRUE(read) << "record " << n;
                const auto bytes = recordBytes(*read);
                EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), recordIn(file, n)) << "record " << n;
            }
        }
        EXPECT_EQ(kvtest::readFile(path), file) << "opening and reading change nothing";

        for (const std::int32_t n : {3, 4, 5, 82}) {
            kvtest::writeFile(path, file);
            {
                auto index = open();
                ASSERT_TRUE(writeCarIndexRecord(index, n, distinctRecord())) << "record " << n;
            }
            EXPECT_EQ(kvtest::readFile(path), afterWrite(file, n, distinctRecord())) << "record " << n;
        }
    }
}

TEST_F(HostileCarIndex, ExtremeRecordNumbersAreRefusedWithoutWriting)
{
    const Bytes file = patterned(WholeRecords * CarRecordSize + 40);
    kvtest::writeFile(path, file);
    {
        auto index = open();
        for (const std::int32_t n : {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
            SCOPED_TRACE(n);
            const auto read = readCarIndexRecord(index, n);
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().kind, kv::FileErrorKind::ReadFailed);
            const auto written = writeCarIndexRecord(index, n, distinctRecord());
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().kind, kv::FileErrorKind::WriteFailed);
        }
    }
    EXPECT_EQ(kvtest::readFile(path), file);
}

} // namespace
