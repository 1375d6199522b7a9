// SPDX-License-Identifier: MIT
#include "text/leading_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

// Pins a lenient parser that reads the number at the start of a text, ignores what follows and
// gives 0 when there is none. Blanks are skipped even between digits, and only the period
// separates decimals. A table covers ordinary texts; single checks then cover overflow, underflow
// and the sign.
struct LeadingCase {
    const char16_t* text;
    double expected;
};

TEST(LeadingNumber, TakesTheNumberThatStartsTheTextSkippingBlanks)
{
    // An exponent counts only if it has a digit: "1e+" and "1ex5" stay 1, while "1 e 2" closes up
    // to 1e2 = 100.
    const LeadingCase cases[] = {
        {u"", 0.0},
        {u"abc", 0.0},
        {u"1.5", 1.5},
        {u"1,5", 1.0},
        {u"1 2.5", 12.5},
        {u"7kg", 7.0},
        {u"  -3.25  ", -3.25},
        {u"- 4", -4.0},
        {u"+8", 8.0},
        {u"\t1\n2", 12.0},
        {u".5", 0.5},
        {u"5.", 5.0},
        {u".", 0.0},
        {u"-", 0.0},
        {u"-.e5", 0.0},
        {u"1e3", 1000.0},
        {u"1E-2", 0.01},
        {u"2.5e+1x", 25.0},
        {u"1e", 1.0},
        {u"1e+", 1.0},
        {u"1ex5", 1.0},
        {u"1 e 2", 100.0},
        {u"1d2", 1.0},
        {u"&H10", 0.0},
        {u"0x10", 0.0},
        {u"3.5.1", 3.5},
        {u"12\u00a03", 12.0},  // a no-break space is no blank
        {u"1e-400", 0.0},
        {u"0.000e999999", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text).size()));
        EXPECT_EQ(kv::parseLeadingNumber(c.text), c.expected);
    }
}

TEST(LeadingNumber, HugeMagnitudesGiveInfinitiesOfTheirSign)
{
    EXPECT_EQ(kv::parseLeadingNumber(u"1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(kv::parseLeadingNumber(u"-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(kv::parseLeadingNumber(u"-0.001e99999999999999999999"), -std::numeric_limits<double>::infinity());
    // The result is a negative zero, which == cannot tell from 0, so the sign bit is checked.
    EXPECT_TRUE(std::signbit(kv::parseLeadingNumber(u"-1e-400")));
    // Exponents at the limits of a 64-bit integer still decide by their sign alone.
    EXPECT_EQ(kv::parseLeadingNumber(u"46E9223372036854775807"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(kv::parseLeadingNumber(u"0.0005e-9223372036854775808"), 0.0);
}
