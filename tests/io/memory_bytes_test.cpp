// SPDX-License-Identifier: MIT
#include "io/memory_bytes.h"

#include "support/fixture.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using kv::FileErrorKind;
using kv::MemoryBytes;
using kvtest::bytesOf;

// Checks reads and writes on a buffer in memory, at its end and beyond. Reads may come up short or
// fail depending on the method used, and writes must fit wholly or leave the buffer as it was.
TEST(MemoryBytes, ReadsStopAtTheEndAndExactReadsReportIt)
{
    MemoryBytes bytes(bytesOf({1, 2, 3, 4, 5}));
    ASSERT_EQ(*bytes.size(), 5u);

    std::array<std::byte, 4> out{};
    auto got = bytes.readSomeAt(3, out);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 2u);
    EXPECT_EQ(out[0], std::byte{4});
    EXPECT_EQ(out[1], std::byte{5});
    EXPECT_EQ(*bytes.readSomeAt(5, out), 0u);
    // At the largest offset, adding the length would wrap round to a small number and seem to fit.
    EXPECT_EQ(*bytes.readSomeAt(~std::uint64_t{0}, out), 0u);

    auto exact = bytes.readAt(2, out);
    ASSERT_FALSE(exact);
    EXPECT_EQ(exact.error().kind, FileErrorKind::ReadFailed);
    EXPECT_EQ(exact.error().offset, 2);
    EXPECT_TRUE(exact.error().path.empty());
    // Four bytes from offset 1 end exactly at the end of the buffer, so this exact read succeeds.
    EXPECT_TRUE(bytes.readAt(1, out));
    EXPECT_EQ(out[3], std::byte{5});
}

TEST(MemoryBytes, WritesLandInPlaceAndNeverGrowTheBuffer)
{
    MemoryBytes bytes(bytesOf({1, 2, 3, 4, 5}));
    EXPECT_TRUE(bytes.writeAt(1, bytesOf({9, 8})));
    EXPECT_EQ(bytes.bytes(), bytesOf({1, 9, 8, 4, 5}));
    // An empty write at the very end is accepted, but one past the end, at offset 6 below, is
    // refused.
    EXPECT_TRUE(bytes.writeAt(5, {}));

    struct Case {
        std::uint64_t offset;
        std::size_t count;
    };
    for (const Case c : {Case{4, 2}, Case{5, 1}, Case{6, 0}, Case{~std::uint64_t{0}, 1}}) {
        auto written = bytes.writeAt(c.offset, kvtest::Bytes(c.count, std::byte{7}));
        ASSERT_FALSE(written) << c.offset;
        EXPECT_EQ(written.error().kind, FileErrorKind::WriteFailed);
        // The largest unsigned offset must not show up as a negative number in the error.
        EXPECT_GE(written.error().offset, 0);
    }
    // The write of two bytes at 4 had room for one, and even that one was not stored.
    EXPECT_EQ(bytes.bytes(), bytesOf({1, 9, 8, 4, 5}));
}

} // namespace
