// SPDX-License-Identifier: MIT
#include "carindex/car_field.h"

#include "support/fixture.h"

#include <gtest/gtest.h>

#include <string>

using kv::carindex::CarField;
using kv::carindex::decodeCarField;
using kv::carindex::encodeCarField;
using kvtest::Bytes;

namespace {

// A 32-byte field: the given bytes, then pad up to 32.
Bytes field(std::string_view text, char pad)
{
    // A view made from std::string("AB\0CD", 5) carries all five bytes, while a plain literal
    // would end at its first zero; the rows with zeros inside the text depend on this.
    Bytes b = kvtest::bytesOf(text);
    // Filling starts right after the text, so field("ABC", ' ') is three letters and 29 spaces. A
    // text longer than 32 bytes would be cut here.
    b.resize(32, static_cast<std::byte>(pad));
    return b;
}

Bytes bytesOf(const CarField& f) { return Bytes(f.begin(), f.end()); }

struct DecodeCase {
    const char* name;
    Bytes bytes;
    std::u16string shown;
};

} // namespace

// The order of the two steps shows in the rows. "ABC  " followed by zeros ends in a zero, so no
// space is stripped and the cut leaves "ABC  "; cutting first would lose both spaces.
TEST(DecodeCarField, StripsTrailingSpacesOfTheWholeFieldThenCutsAtTheFirstZero)
{
    // Twenty-six capitals and six small letters fill the field exactly, so decoding has to end
    // without meeting a zero.
    const std::string letters32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
    const DecodeCase cases[] = {
        {"zero padded", field("ABC", '\0'), u"ABC"},
        {"space padded", field("ABC", ' '), u"ABC"},
        {"spaces before the zeros stay", field("ABC  ", '\0'), u"ABC  "},
        {"all zeros", field("", '\0'), u""},
        {"all spaces", field("", ' '), u""},
        {"32 letters", field(letters32, '\0'), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"},
        {"leading spaces stay", field("  AB", '\0'), u"  AB"},
        {"text after the first zero is not shown", field(std::string("AB\0CD", 5), ' '), u"AB"},
        {"zeros then trailing spaces", field(std::string("ABC\0\0", 5), ' '), u"ABC"},
        {"Windows-1251 letters", field("\xC2\xEE\xEB\xE3\xE0", '\0'), u"Волга"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeCarField(c.bytes), c.shown) << c.name;
}

// Characters count, not UTF-16 units: U+1F600 takes two units but becomes one '?', so that row's
// five units give four bytes.
TEST(EncodeCarField, WindowsCodePageOneBytePerCharacterZeroPadded)
{
    struct Case {
        const char* name;
        std::u16string text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"Latin capitals", u"ABC", field("ABC", '\0')},
        {"empty text", u"", field("", '\0')},
        {"32 characters leave no zero", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef",
         kvtest::bytesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef")},
        {"five Cyrillic letters take five bytes", u"Волга", field("\xC2\xEE\xEB\xE3\xE0", '\0')},
        {"characters outside the code page become ?", u"A\u263AB\U0001F600", field("A?B?", '\0')},
        {"trailing spaces are stored as typed", u"AB ", field("AB ", '\0')},
        {"past 32 bytes is cut off", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefXYZ",
         kvtest::bytesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytesOf(encodeCarField(c.text)), c.bytes) << c.name;
}

TEST(CarField, SpacePaddedFieldComesBackZeroPaddedAndReadsTheSame)
{
    const Bytes spaced = field("\xCC\xE0\xF8\xE8\xED\xE0 X", ' ');
    const auto shown = decodeCarField(spaced);
    EXPECT_EQ(shown, u"Машина X");
    const auto stored = encodeCarField(shown);
    // The 24 trailing spaces come back as zeros, so the bytes differ from the original field while
    // the text stays equal.
    EXPECT_EQ(bytesOf(stored), field("\xCC\xE0\xF8\xE8\xED\xE0 X", '\0'));
    EXPECT_EQ(decodeCarField(stored), shown);
}

TEST(CarField, EveryByteValueSurvivesDecodeAndEncode)
{
    // 32 consecutive byte values per field, none zero and none a trailing space.
    for (int first = 1; first < 256; first += 32) {
        Bytes bytes;
        // The first field runs from 1 to 32 and would end in a space, which decoding strips; the
        // last runs from 225 to 256, and 256 is no byte. Both places get 'x'.
        for (int v = first; v < first + 32; ++v)
            bytes.push_back(static_cast<std::byte>(v == 0x20 || v > 255 ? 'x' : v));
        EXPECT_EQ(bytesOf(encodeCarField(decodeCarField(bytes))), bytes) << "from byte " << first;
    }
}
