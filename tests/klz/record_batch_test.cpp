// SPDX-License-Identifier: MIT
// The batch read of many records from one open file against the pane's own field reads: the
// same values for every kind, near and far records, and records cut off by the end of the file.
#include "io/binary_file.h"
#include "klz/fields.h"
#include "klz/record_batch.h"

#include "support/tree_fixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using kv::BinaryFile;
using kv::FieldValue;
using kv::klz::PrimitiveKind;
using kvtest::TreeFixture;

using Batch = std::vector<std::pair<std::size_t, std::vector<FieldValue>>>;

Batch readBatch(const std::filesystem::path& path, PrimitiveKind kind, const std::vector<std::int32_t>& positions)
{
    auto file = BinaryFile::open(path, BinaryFile::Mode::Read);
    EXPECT_TRUE(file);
    Batch out;
    auto read = kv::klz::readRecords(*file, kind, positions, [&](std::size_t i, std::span<const FieldValue> values) {
        out.emplace_back(i, std::vector<FieldValue>(values.begin(), values.end()));
    });
    EXPECT_TRUE(read);
    return out;
}

TEST(ReadRecords, GivesEveryRecordTheValuesThatItsShowReads)
{
    // 3000 records a kind: far more than one block, so near records share a read and far ones
    // start new blocks.
    TreeFixture builder;
    builder.object("obj").tables(1, 2);
    for (PrimitiveKind kind : kv::klz::AllKinds)
        builder.count(kind, 3000);
    const kvtest::TempDir dir;
    const auto path = dir.file("tree.klz");
    kvtest::writeFile(path, builder.bytes()); // every record holds a position-dependent pattern

    for (PrimitiveKind kind : kv::klz::AllKinds) {
        const auto base = static_cast<std::int64_t>(builder.recordOffset(kind, 0)) + 1;
        const std::int64_t size = kv::klz::recordSize(kind);
        std::vector<std::int32_t> positions;
        for (std::int64_t j : {0, 1, 2, 700, 701, 2998, 2999})
            positions.push_back(static_cast<std::int32_t>(base + size * j));
        const Batch batch = readBatch(path, kind, positions);
        ASSERT_EQ(batch.size(), positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) {
            EXPECT_EQ(batch[i].first, i);
            auto shown = kv::klz::readFields(path, positions[i], kv::klz::fieldTable(kind));
            ASSERT_TRUE(shown);
            EXPECT_EQ(batch[i].second, *shown) << "kind " << int(kind) << " record " << i;
        }
    }
}

TEST(ReadRecords, ARecordNotWhollyInsideTheFileGetsNoValues)
{
    TreeFixture builder;
    builder.object("obj").count(PrimitiveKind::Sphere, 3);
    kvtest::Bytes bytes = builder.bytes();
    bytes.resize(bytes.size() - 5); // the last sphere loses its radius
    const kvtest::TempDir dir;
    const auto path = dir.file("tree.klz");
    kvtest::writeFile(path, bytes);

    const auto first = static_cast<std::int32_t>(builder.recordOffset(PrimitiveKind::Sphere, 0) + 1);
    const Batch batch = readBatch(path, PrimitiveKind::Sphere, {0, first, first + 24, first + 48, first + 9000});
    ASSERT_EQ(batch.size(), 5u);
    EXPECT_TRUE(batch[0].second.empty()); // position 0 lies before the file
    EXPECT_EQ(batch[1].second.size(), 5u);
    EXPECT_EQ(batch[2].second.size(), 5u);
    EXPECT_TRUE(batch[3].second.empty());
    EXPECT_TRUE(batch[4].second.empty());
}

} // namespace
