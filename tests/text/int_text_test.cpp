// SPDX-License-Identifier: MIT
#include "text/int_text.h"

#include <gtest/gtest.h>

#include <limits>

// Pins the decimal text of three integer types, including both signed minimums, whose magnitudes
// exceed their type's maximum, and a byte that must print as digits, not as a character.
TEST(IntToText, DigitsWithMinusAndNoPadding)
{
    EXPECT_EQ(kv::intToText(std::int32_t{0}), u"0");
    EXPECT_EQ(kv::intToText(std::int32_t{-1}), u"-1");
    EXPECT_EQ(kv::intToText(std::int32_t{1000}), u"1000");
    EXPECT_EQ(kv::intToText(std::numeric_limits<std::int32_t>::min()), u"-2147483648");
    EXPECT_EQ(kv::intToText(std::numeric_limits<std::int16_t>::min()), u"-32768");
    EXPECT_EQ(kv::intToText(std::uint8_t{255}), u"255");
}
