// SPDX-License-Identifier: MIT
// What a console write converts now: whole UTF-8 sequences; one cut at the end waits for its rest.
#include "kvtool/console_output.h"

#include <gtest/gtest.h>

#include <string>

TEST(ConsoleOutput, WritesWholeUtf8SequencesAndKeepsACutOne)
{
    const std::string ya = "\xD1\x8F";             // я, two bytes
    const std::string euro = "\xE2\x82\xAC";       // €, three bytes
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, four bytes
    struct Case {
        std::string text;
        std::size_t whole;
    };
    for (const Case& c : {Case{"", 0}, Case{"abc", 3}, Case{"a" + ya, 3}, Case{"a" + ya.substr(0, 1), 1},
                          Case{euro, 3}, Case{"x" + euro.substr(0, 2), 1}, Case{"x" + euro.substr(0, 1), 1},
                          Case{emoji + emoji.substr(0, 3), 4}, Case{emoji.substr(0, 1), 0},
                          // Malformed bytes go on as they are, to be shown as replacement characters.
                          Case{"a\x80", 2}, Case{"\x80\x80\x80\x80\x80", 5}, Case{"a\xFF", 2}}) {
        EXPECT_EQ(kvtool::wholeUtf8Head(c.text), c.whole) << testing::PrintToString(c.text);
    }
}
