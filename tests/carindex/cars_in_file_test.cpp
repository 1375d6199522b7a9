// SPDX-License-Identifier: MIT
#include "carindex/cars_in_file.h"

#include <gtest/gtest.h>

// Checks how a file length becomes a count of cars, where record 1 is no car and at most 81 can be
// whole. With 505 bytes, records 2 and 3 are whole and one byte of record 4 makes it cut. Only
// 13776 bytes or more are complete.
TEST(CarsInFile, WholeAndCutRecordsOfCars2To82)
{
    struct Case {
        std::uint64_t length;
        std::int32_t whole;
        bool cut;
        bool complete;
    };
    const Case cases[] = {
        {0, 0, false, false},
        {100, 0, false, false},            // record 1 cut: no car
        {168, 0, false, false},            // record 1 alone
        {200, 0, true, false},             // record 2 cut
        {2 * 168, 1, false, false},
        {3 * 168 + 1, 2, true, false},
        {82 * 168 - 1, 80, true, false},
        {82 * 168, 81, false, true},
        {82 * 168 + 5, 81, false, true},   // bytes past record 82 are no car
        {1000 * 168, 81, false, true},
    };
    for (const auto& c : cases) {
        const auto cars = kv::carindex::carsInFile(c.length);
        EXPECT_EQ(cars.whole, c.whole) << c.length;
        EXPECT_EQ(cars.cut, c.cut) << c.length;
        EXPECT_EQ(cars.complete, c.complete) << c.length;
    }
}
