// SPDX-License-Identifier: MIT
#include "awkward_texts.h"

#include "interchange/utf8.h"

#include <gtest/gtest.h>

#include <string>

using kv::interchange::detail::firstMalformedUtf8;

// Checks UTF-8 validation and the conversions to and from UTF-16. The first test compares the byte
// offset of the first malformed sequence with a table, and the second converts text both ways and
// checks what replaces input that cannot be converted.
TEST(Utf8, TellsTheFirstMalformedSequence)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t bad;
    };
    constexpr auto none = std::string::npos;
    // The overlong cases are the largest values that fit a shorter form: C1 BF would be U+007F.
    // The offset is that of the lead byte, even when a later byte is at fault.
    const Case cases[] = {
        {"ASCII and NUL", std::string("a\0b", 3), none},
        {"two to four bytes", "\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80", none},
        {"highest code point", "\xF4\x8F\xBF\xBF", none},
        {"lone continuation", "ab\x80", 2},
        {"overlong two bytes", "\xC1\xBF", 0},
        {"overlong three bytes", "x\xE0\x9F\xBF", 1},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0},
        {"surrogate", "\xED\xA0\x80", 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"lead byte F5", "\xF5\x80\x80\x80", 0},
        {"cut short", "ok\xE2\x82", 2},
        {"second byte not continuation", "\xD0" "A", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstMalformedUtf8(c.text), c.bad) << c.name;
}

TEST(Utf8, ConversionsRoundTripEveryCharacter)
{
    const std::string all = kvtest::everyCharacter();
    EXPECT_EQ(kv::interchange::toUtf8(kv::interchange::toUtf16(all)), all);
    EXPECT_EQ(kv::interchange::toUtf16("\xD0\xAF\xFF"), u"Я\uFFFD");
    // A lone surrogate becomes U+FFFD, like the stray byte above. The literal is split so that "b"
    // is not read as another hex digit.
    EXPECT_EQ(kv::interchange::toUtf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
}
