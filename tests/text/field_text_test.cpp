// SPDX-License-Identifier: MIT
#include "text/field_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

using kv::FieldType;
using kv::FieldValue;
using kv::FieldTextRefusal;

namespace {

// Checks the text form of 8-bit, 16-bit and single-precision field values both ways: value to
// text, text to value or refusal, and then the two chained. Tables pin rounding, range and syntax;
// loops then cover every integer bit pattern and 400 000 random patterns of singles. Results pass
// through a narrowing helper that turns a character from 0x80 up into '#', so an unexpected one
// fails the comparison instead of vanishing. The tests share no state and can run in any order.
std::string narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '#');
    return out;
}

// Copies each char into one UTF-16 unit without decoding, which is right only for ASCII, as in the
// tables below.
std::u16string widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// Keeps the exact bit pattern, so subnormals, negative zero and NaN payloads can be made directly.
float bitsToFloat(std::uint32_t bits) { return std::bit_cast<float>(bits); }

} // namespace

struct SingleTextCase {
    float value;
    const char* point;  // text with the period as separator
    const char* comma;  // text with the comma as separator
};

// The rows sit on both sides of each switch of notation. Plain digits run from 0.0001 up to
// 9999999; 0.00001 and 10000000 take an exponent of at least two digits. Trailing zeros are
// dropped, and negative zero shows as "0" without its sign.
TEST(ToFieldText, SinglesInSevenSignificantDigitsShortestForm)
{
    const SingleTextCase cases[] = {
        {0.0f, "0", "0"},
        {-0.0f, "0", "0"},
        {1.0f, "1", "1"},
        {0.5f, "0.5", "0,5"},
        {-0.5f, "-0.5", "-0,5"},
        {1.5f, "1.5", "1,5"},
        {100.0f, "100", "100"},
        {123.456f, "123.456", "123,456"},
        {1.0f / 3.0f, "0.3333333", "0,3333333"},
        {std::nextafter(1.0f, 2.0f), "1", "1"},            // 1.00000012 needs more than seven digits
        {9999999.0f, "9999999", "9999999"},
        {10000000.0f, "1E+07", "1E+07"},
        {12345678.0f, "1.234568E+07", "1,234568E+07"},
        {0.0001f, "0.0001", "0,0001"},
        {0.00012345f, "0.00012345", "0,00012345"},
        {0.00001f, "1E-05", "1E-05"},
        {-0.000012345f, "-1.2345E-05", "-1,2345E-05"},
        {std::numeric_limits<float>::max(), "3.402823E+38", "3,402823E+38"},
        {std::numeric_limits<float>::denorm_min(), "1.401298E-45", "1,401298E-45"},
        {1e20f, "1E+20", "1E+20"},
        {-2.5e-10f, "-2.5E-10", "-2,5E-10"},
        {1234567.0f, "1234567", "1234567"},
        {1234567.5f, "1234568", "1234568"},                  // rounded to seven digits, half to even
        {std::numeric_limits<float>::infinity(), "Inf", "Inf"},
        {-std::numeric_limits<float>::infinity(), "-Inf", "-Inf"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN", "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        // The same value is shown with both separators, so a row also proves that the separator
        // changes nothing but itself: "1E+07" is the same in both columns.
        EXPECT_EQ(narrow(kv::toFieldText(FieldValue::fromF32(c.value), FieldType::F32, u'.')), c.point);
        EXPECT_EQ(narrow(kv::toFieldText(FieldValue::fromF32(c.value), FieldType::F32, u',')), c.comma);
    }
}

TEST(ToFieldText, IntegersAsSignedDecimal)
{
    EXPECT_EQ(kv::toFieldText(FieldValue::fromU8(0), FieldType::U8, u'.'), u"0");
    EXPECT_EQ(kv::toFieldText(FieldValue::fromU8(255), FieldType::U8, u'.'), u"255");
    // The raw 16 bits are read as two's complement: 0xFFFF is 65535 - 65536 = -1, and 0x8000 is
    // 32768 - 65536 = -32768.
    EXPECT_EQ(kv::toFieldText(FieldValue{0xFFFF}, FieldType::I16, u'.'), u"-1");
    EXPECT_EQ(kv::toFieldText(FieldValue{0x8000}, FieldType::I16, u'.'), u"-32768");
    EXPECT_EQ(kv::toFieldText(FieldValue{0x7FFF}, FieldType::I16, u'.'), u"32767");
}

// An accepted row leaves refusal at its default and a refused one leaves expected at 0; neither
// placeholder is compared.
struct IntegerParseCase {
    const char* text;
    FieldType type;
    int expected;  // meaningful when accepted
    bool accepted;
    FieldTextRefusal refusal;
};

// Rounding comes before the range check. So 255.4 becomes 255 and is accepted, while 255.5 ties to
// the even 256 and is refused; -0.4 becomes 0 and fits a U8. The I16 limits differ for the same
// reason: -32768.5 ties to the even -32768, but 32767.5 ties to 32768, which is out of range.
TEST(ParseFieldText, IntegersRoundHalfToEvenAndCheckTheirRange)
{
    // Two groups guard against shortcuts. 2.50000000000000000000001 must give 3, but a double
    // cannot hold that last digit and would see a tie, giving 2. The exponents of eleven and
    // twelve digits do not fit 32 bits, yet must still end as zero or out of range, not as a
    // syntax error.
    const IntegerParseCase cases[] = {
        {"0", FieldType::U8, 0, true, {}},
        {"255", FieldType::U8, 255, true, {}},
        {"  42\t", FieldType::U8, 42, true, {}},
        {"+7", FieldType::U8, 7, true, {}},
        {"2.5", FieldType::U8, 2, true, {}},
        {"3.5", FieldType::U8, 4, true, {}},
        {"255.4", FieldType::U8, 255, true, {}},
        {"255.5", FieldType::U8, 0, false, FieldTextRefusal::OutOfRange},
        {"256", FieldType::U8, 0, false, FieldTextRefusal::OutOfRange},
        {"-1", FieldType::U8, 0, false, FieldTextRefusal::OutOfRange},
        {"-0.4", FieldType::U8, 0, true, {}},
        {"2.5000001", FieldType::U8, 3, true, {}},
        {"2.50000000000000000000001", FieldType::U8, 3, true, {}},
        {"1.5e2", FieldType::U8, 150, true, {}},
        {"25E-1", FieldType::U8, 2, true, {}},
        {".5", FieldType::U8, 0, true, {}},
        {"1.", FieldType::U8, 1, true, {}},
        {"1e999999999999", FieldType::U8, 0, false, FieldTextRefusal::OutOfRange},
        {"1e-99999999999", FieldType::U8, 0, true, {}},
        {"-1", FieldType::I16, -1, true, {}},
        {"-32768", FieldType::I16, -32768, true, {}},
        {"32767", FieldType::I16, 32767, true, {}},
        {"32767.5", FieldType::I16, 0, false, FieldTextRefusal::OutOfRange},
        {"-32768.5", FieldType::I16, -32768, true, {}},
        {"40000", FieldType::I16, 0, false, FieldTextRefusal::OutOfRange},
        {"12.5", FieldType::I16, 12, true, {}},
        {"13.5", FieldType::I16, 14, true, {}},
        {"-12.5", FieldType::I16, -12, true, {}},
        {"-13.5", FieldType::I16, -14, true, {}},
        {"000000000000000000000000000123", FieldType::I16, 123, true, {}},
        {"", FieldType::U8, 0, false, FieldTextRefusal::Empty},
        {"   ", FieldType::I16, 0, false, FieldTextRefusal::Empty},
        {"abc", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},
        {"12abc", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},
        {"1 2", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},
        {"1,5", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},  // comma is no separator here
        {"1e", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},
        {"1e+", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},
        {".", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},
        {"-", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},
        {"--1", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},
        {"1.2.3", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},
        {"0x10", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},
        {"NaN", FieldType::U8, 0, false, FieldTextRefusal::NotANumber},
        {"Inf", FieldType::I16, 0, false, FieldTextRefusal::NotANumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = kv::parseFieldText(widen(c.text), c.type, u'.');
        // Must stop the test on a mismatch, because the branches below read the value or the error
        // according to c.accepted.
        ASSERT_EQ(result.has_value(), c.accepted);
        if (c.accepted) {
            // The stored bits are read through the accessor of the row's own type, since the sign
            // depends on it: the same low bits mean -1 as I16 and a positive number when unsigned.
            const int got = c.type == FieldType::U8 ? result->asU8() : result->asI16();
            EXPECT_EQ(got, c.expected);
        } else {
            EXPECT_EQ(result.error().refusal, c.refusal);
            // The error also carries the field type that was asked for, so a caller can tell which
            // range was missed.
            EXPECT_EQ(result.error().type, c.type);
        }
    }
}

// With the comma chosen, "1.5" is refused outright, not cut to 1. The separator works for integer
// fields too, where "2,5" is a tie that goes to the even 2, and together with an exponent:
// -1,25E+02 is -1.25 · 100 = -125.
TEST(ParseFieldText, UsesTheLocaleSeparatorOnly)
{
    EXPECT_EQ(kv::parseFieldText(u"1,5", FieldType::F32, u',')->asF32(), 1.5f);
    EXPECT_FALSE(kv::parseFieldText(u"1.5", FieldType::F32, u',').has_value());
    EXPECT_EQ(kv::parseFieldText(u"2,5", FieldType::U8, u',')->asU8(), 2);
    EXPECT_EQ(kv::parseFieldText(u"-1,25E+02", FieldType::F32, u',')->asF32(), -125.0f);
}

// Compares bits, not floats, because 0 and -0 are equal as floats but differ here as 0x00000000
// and 0x80000000.
struct SingleParseCase {
    const char* text;
    std::uint32_t bits;  // expected bits when accepted
    bool accepted;
};

// The upper limit lies halfway between the largest single, about 3.4028235E+38, and 2^128: a text
// below that point rounds down and is accepted, and one beyond it is refused. There is no such
// refusal at the low end: a number too small becomes zero and keeps its sign, as "-1E-400" shows.
TEST(ParseFieldText, SinglesRoundToNearestAndRefuseBeyondRange)
{
    const SingleParseCase cases[] = {
        {"0", 0x00000000u, true},
        {"-0", 0x80000000u, true},
        {"1", 0x3F800000u, true},
        {"1.00000012", 0x3F800001u, true},
        {"0.1", 0x3DCCCCCDu, true},
        {"3.402823E+38", 0x7F7FFFFDu, true},   // the shown text of the largest single is a different single
        {"3.4028235E+38", 0x7F7FFFFFu, true},
        {"3.40282356E+38", 0x7F7FFFFFu, true}, // above the largest single but rounds down to it
        {"3.5E+38", 0, false},
        {"-1E+39", 0, false},
        {"1E+400", 0, false},
        {"1.401298E-45", 0x00000001u, true},   // the smallest subnormal
        {"1E-46", 0x00000000u, true},           // below half the smallest subnormal: zero
        {"-1E-400", 0x80000000u, true},
        {"1.17549435E-38", 0x00800000u, true},
        {"NaN", 0, false}, // the shown texts of the non-finite singles are not numbers
        {"Inf", 0, false},
        {"-Inf", 0, false},
        {" Inf ", 0, false},
        {"inf", 0, false},
        {"nan", 0, false},
        {"+Inf", 0, false},
        {"Infinity", 0, false},
        {"1e5x", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = kv::parseFieldText(widen(c.text), FieldType::F32, u'.');
        ASSERT_EQ(result.has_value(), c.accepted);
        // A refused row only has to give some reason other than Empty; the table does not separate
        // a number out of range from a text that is no number.
        if (c.accepted)
            EXPECT_EQ(result->bits, c.bits);
        else
            EXPECT_NE(result.error().refusal, FieldTextRefusal::Empty);
    }
}

TEST(FieldTextRoundTrip, IntegersRoundTripEveryValue)
{
    // The counter is wider than the field on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        const auto text = kv::toFieldText(FieldValue{bits}, FieldType::I16, u'.');
        const auto back = kv::parseFieldText(text, FieldType::I16, u'.');
        ASSERT_TRUE(back.has_value());
        // Comparing the raw bits also proves that a negative result is stored in the low 16 bits
        // alone: "-1" must come back as 0xFFFF, not 0xFFFFFFFF.
        ASSERT_EQ(back->bits, bits);
    }
    for (std::uint32_t bits = 0; bits <= 0xFF; ++bits)
        ASSERT_EQ(kv::parseFieldText(kv::toFieldText(FieldValue{bits}, FieldType::U8, u'.'), FieldType::U8, u'.')->bits, bits);
}

// The text of a single parses back to the single nearest to that text: compare with a
// reference rounding of the decimal text through a long double and the standard conversion.
TEST(FieldTextRoundTrip, ShownTextOfASingleParsesToTheNearestSingle)
{
    // The fixed seed repeats the same draws from run to run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    for (const char16_t separator : {u'.', u','}) {
        for (int i = 0; i < 200000; ++i) {
            // Drawing bit patterns, not values, spreads the cases evenly over all exponents and
            // both signs, which a uniform range of floats would not.
            const float value = bitsToFloat(anyBits(rng));
            // One exponent in 256 marks infinities and NaNs; their texts are words that the parser
            // refuses, so they have a test of their own.
            if (!std::isfinite(value))
                continue;
            const auto text = kv::singleToText(value, separator);
            const auto back = kv::parseFieldText(text, FieldType::F32, separator);
            ASSERT_TRUE(back.has_value()) << narrow(text);
            // strtof expects a period in the default "C" locale, so the comma form is turned back
            // before the reference conversion.
            std::string ascii = narrow(text);
            for (char& ch : ascii)
                if (ch == ',')
                    ch = '.';
            const float reference = std::strtof(ascii.c_str(), nullptr);
            ASSERT_EQ(back->bits, std::bit_cast<std::uint32_t>(reference)) << ascii;
            // Seven digits are within half a unit of the seventh digit, plus the rounding to a single.
            const double relative = std::fabs(static_cast<double>(back->asF32()) - value) / std::fabs(static_cast<double>(value));
            // The first term is the worst case of seven digits, half a unit of the last one when
            // the number starts with 1: 0.0000005 of 1.000000. The second covers 2^-24, about
            // 5.96e-8, the largest relative rounding error of a normal single.
            ASSERT_LE(relative, 5.0e-7 + 6.0e-8) << ascii;
        }
    }
}

// The non-finite singles show as "Inf", "-Inf" and "NaN" (any payload); typed back, those texts
// are letters and are refused (the pane keeps an unedited box's stored bits itself).
TEST(FieldTextRoundTrip, NonFiniteSinglesShowAsWordsThatAreRefusedAsTyped)
{
    // All exponent bits set with a zero fraction is an infinity; any other fraction is a NaN.
    // 0xFFA12345 also has its sign bit set, yet must show as "NaN" without a minus.
    const std::pair<std::uint32_t, const char16_t*> cases[] = {
        {0x7F800000u, u"Inf"}, {0xFF800000u, u"-Inf"}, {0x7FC00000u, u"NaN"}, {0xFFA12345u, u"NaN"}};
    for (const auto& [bits, shown] : cases) {
        const auto text = kv::toFieldText(FieldValue{bits}, FieldType::F32, u'.');
        EXPECT_EQ(text, shown);
        const auto parsed = kv::parseFieldText(text, FieldType::F32, u'.');
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().refusal, FieldTextRefusal::NotANumber);
    }
}

// The separator matters only for the single, whose limit is shown in seven digits and so lies
// slightly below the true one. The texts are compared as UTF-16 because narrow would turn "…" and
// "±" into '#'.
TEST(FieldRangeText, NamesTheTypeRange)
{
    EXPECT_EQ(kv::fieldRangeText(FieldType::U8, u'.'), u"0 … 255");
    EXPECT_EQ(kv::fieldRangeText(FieldType::I16, u'.'), u"-32768 … 32767");
    EXPECT_EQ(kv::fieldRangeText(FieldType::F32, u','), u"±3,402823E+38");
}

// The range rules applied to a number the leading-number parse has read: the same bounds as
// the strict parse, with the rounding done on the number.
TEST(FieldValueOfNumber, RoundsHalfToEvenThenChecksTheTypesRange)
{
    struct Case {
        double number;
        FieldType type;
        std::optional<std::uint32_t> bits; // nullopt: refused as out of range
    };
    // The rows come in pairs around each limit: -0.5 ties to zero and fits a U8, while -0.6
    // becomes -1 and is refused; -32768.5 ties to -32768, stored as 0x8000, while -32768.6 becomes
    // -32769. A NaN given as a number counts as out of range, although the typed word "NaN" is
    // refused as not a number.
    const Case cases[] = {
        {254.5, FieldType::U8, 254},
        {255.4, FieldType::U8, 255},
        {255.5, FieldType::U8, std::nullopt},
        {-0.5, FieldType::U8, 0},
        {-0.6, FieldType::U8, std::nullopt},
        {-32768.5, FieldType::I16, 0x8000},
        {32766.5, FieldType::I16, 0x7FFE},
        {32767.5, FieldType::I16, std::nullopt},
        {-32768.6, FieldType::I16, std::nullopt},
        {std::nan(""), FieldType::I16, std::nullopt},
        {1.5, FieldType::F32, 0x3FC00000},
        {3.40282356e38, FieldType::F32, 0x7F7FFFFF},
        {3.4028235677973366e38, FieldType::F32, std::nullopt}, // halfway to the next step: infinity
        {-1e39, FieldType::F32, std::nullopt},
        {std::nan(""), FieldType::F32, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto value = kv::fieldValueOfNumber(c.number, c.type);
        // An empty optional is the row's sign for a refusal, so each branch first asserts the
        // outcome before it reads the value or the error.
        if (c.bits) {
            ASSERT_TRUE(value) << c.number;
            EXPECT_EQ(value->bits, *c.bits) << c.number;
        } else {
            ASSERT_FALSE(value) << c.number;
            EXPECT_EQ(value.error().refusal, FieldTextRefusal::OutOfRange) << c.number;
        }
    }
    EXPECT_EQ(kv::fieldRangeText(FieldType::U8, u'.'), u"0 … 255");
    EXPECT_EQ(kv::fieldRangeText(FieldType::I16, u'.'), u"-32768 … 32767");
}
