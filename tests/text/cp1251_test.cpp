// SPDX-License-Identifier: MIT
#include "text/cp1251.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

// Pins the Windows-1251 conversion in both directions, first as a round trip over every byte, then
// against literal characters, so that an error made alike in decoder and encoder cannot pass. The
// later tests take characters the code page lacks: each becomes one "?" on encoding, and the
// functions that name them list each once, in order of first appearance. The last test cuts a text
// at its first zero. The tests share only the constant UpperHalf table and can run in any order.
TEST(Cp1251, EveryByteRoundTrips)
{
    std::vector<std::byte> all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<std::byte>(b));
    const auto text = kv::decodeCp1251(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(kv::encodeCp1251(text), all);
    // Distinct bytes give distinct characters.
    std::u16string sorted = text;
    // unique drops only adjacent repeats, so the sort must come first; it then returns end() only
    // if no character occurs twice.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
}

TEST(Cp1251, KnownCharacters)
{
    const std::array<std::pair<int, char16_t>, 10> known = {{
        {0x41, u'A'}, {0xC0, u'А'}, {0xFF, u'я'}, {0xA8, u'Ё'}, {0xB8, u'ё'},
        {0xB9, u'№'}, {0x88, u'€'}, {0x98, u'\u0098'}, {0xA0, u'\u00A0'}, {0x96, u'–'},
    }};
    for (auto [byte, ch] : known) {
        EXPECT_EQ(kv::decodeCp1251(static_cast<std::byte>(byte)), ch);
        EXPECT_EQ(kv::encodeCp1251(ch), static_cast<std::byte>(byte));
    }
}

namespace {

// The code page's upper half, bytes 0x80 to 0xFF in order, written as the characters themselves
// (0x98, which the code page leaves undefined, stands for itself). The lower half is ASCII.
constexpr std::u16string_view UpperHalf =
    u"ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"
    u"ђ‘’“”•–—\u0098™љ›њќћџ"
    u"\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї"
    u"°±Ііґµ¶·ё№є»јЅѕї"
    u"АБВГДЕЖЗИЙКЛМНОП"
    u"РСТУФХЦЧШЩЪЫЬЭЮЯ"
    u"абвгдежзийклмноп"
    u"рстуфхцчшщъыьэюя";

} // namespace

TEST(Cp1251, EveryByteDecodesAndEncodesAsTheCodePageSays)
{
    // The table is indexed by byte minus 0x80, so one character too many or too few would shift
    // every later entry. Byte 0xC0 reads index 0x40, the start of the fifth row of 16.
    ASSERT_EQ(UpperHalf.size(), 128u);
    for (int b = 0; b < 256; ++b) {
        const char16_t expected = b < 0x80 ? static_cast<char16_t>(b) : UpperHalf[static_cast<std::size_t>(b - 0x80)];
        EXPECT_EQ(kv::decodeCp1251(static_cast<std::byte>(b)), expected) << "byte " << b;
        EXPECT_EQ(kv::encodeCp1251(expected), static_cast<std::byte>(b)) << "byte " << b;
    }
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // U+1F600 is a surrogate pair, yet it gives a single "?": six UTF-16 units go in and five
    // bytes come out.
    const auto bytes = kv::encodeCp1251(u"a\u00E9\u4E2D\U0001F600b");
    const std::vector<std::byte> expected = {std::byte{'a'}, std::byte{'?'}, std::byte{'?'}, std::byte{'?'}, std::byte{'b'}};
    EXPECT_EQ(bytes, expected);
}

TEST(Cp1251, CharactersOutsideTheCodePageAreNamedOnceEach)
{
    struct Case {
        std::u16string text;
        std::vector<std::u16string> lacking;
    };
    const Case cases[] = {
        {u"", {}},
        {u"Plain ? text \u0416\u20AC\u00A0\u0098", {}},  // "?" itself, Cyrillic, euro, no-break space, 0x98's own
        {u"a\u00E9b\u4E2D\u00E9", {u"\u00E9", u"\u4E2D"}},
        {u"\U0001F600x\U0001F600\U0001F601", {u"\U0001F600", u"\U0001F601"}},
        {u"lone \xD800 high", {u"\xD800"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::charactersOutsideCp1251(c.text), c.lacking);
        // Exactly these characters become "?".
        std::size_t questionMarks = 0;
        for (const std::byte b : kv::encodeCp1251(c.text))
            questionMarks += b == std::byte{'?'};
        std::size_t lackingCount = 0;
        for (const auto& l : c.lacking)
            for (std::size_t at = c.text.find(l); at != std::u16string::npos; at = c.text.find(l, at + l.size()))
                ++lackingCount;
        // A "?" typed in the text encodes to the same byte, so those are added to the expected
        // count.
        EXPECT_EQ(questionMarks, lackingCount + static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), u'?')));
    }
}

TEST(Cp1251, CharactersOutsideTheCodePageListedOverSeveralBoxes)
{
    struct Case {
        std::vector<std::u16string_view> texts;
        std::u16string_view list;
    };
    const Case cases[] = {
        {{}, u""},
        {{u"\u0416\u0436", u"", u"plain ?"}, u""},
        {{u"\u2713"}, u"\u2713"},
        {{u"a\u2713b", u"\U0001F600\u2713", u"", u"\u00E9\U0001F600"}, u"\u2713 \U0001F600 \u00E9"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(kv::listCharactersOutsideCp1251(c.texts) == c.list);
}

TEST(Cp1251, UntilFirstZero)
{
    // The explicit length keeps the zero inside the view; a view made from the bare literal would
    // already end after "abc".
    EXPECT_EQ(kv::untilFirstZero(std::u16string_view(u"abc\0def", 7)), u"abc");
    EXPECT_EQ(kv::untilFirstZero(u"whole"), u"whole");
    EXPECT_EQ(kv::untilFirstZero(std::u16string_view(u"\0x", 2)), u"");
}
