// SPDX-License-Identifier: MIT
#include "text/line_breaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines of an edited text given with '|' between them.
std::vector<std::u16string> linesOf(std::u16string_view edited)
{
    // Starting with one empty line makes n bars give n + 1 lines: an empty text is one empty line,
    // and a trailing '|' adds an empty last one.
    std::vector<std::u16string> lines(1);
    for (const char16_t c : edited) {
        if (c == u'|')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// Spells out the breaks so that a failure message shows which one differs. The cast to char suits
// only ASCII texts.
std::string shown(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text)
        out += c == u'\r' ? std::string("\\r") : c == u'\n' ? std::string("\\n") : std::string(1, static_cast<char>(c));
    return out;
}

} // namespace

// A text with n breaks gives n + 1 lines, the last with an empty break. "\r\n" is one break but
// "\n\r" is two, so "a\n\rb" has an empty line in the middle; in "\r\r\n" the first "\r" stands
// alone and the other two characters pair up.
TEST(SplitLines, BreaksAndTheLinesBetween)
{
    struct Case {
        std::u16string_view text;
        std::vector<std::pair<std::u16string_view, std::u16string_view>> lines;
    };
    const Case cases[] = {
        {u"", {{u"", u""}}},
        {u"one", {{u"one", u""}}},
        {u"a\r\nb\nc\rd", {{u"a", u"\r\n"}, {u"b", u"\n"}, {u"c", u"\r"}, {u"d", u""}}},
        {u"a\n\rb", {{u"a", u"\n"}, {u"", u"\r"}, {u"b", u""}}},
        {u"a\r\n", {{u"a", u"\r\n"}, {u"", u""}}},
        {u"\r\r\n", {{u"", u"\r"}, {u"", u"\r\n"}, {u"", u""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.text));
        const auto lines = kv::splitLines(c.text);
        // Must stop on a mismatch, because the loop indexes the expected lines by the count of the
        // actual ones.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].first) << i;
            EXPECT_EQ(lines[i].lineBreak, c.lines[i].second) << i;
        }
    }
}

TEST(JoinEditedLines, UnchangedLinesKeepTheirBreaksEditedOnesTakeTheUsualOne)
{
    struct Case {
        const char* name;
        std::u16string_view stored;
        std::u16string_view edited;  // lines separated by '|'
        std::u16string_view usual;
        std::u16string_view expected;
    };
    // The last edited line never gets a break: when "c" is removed, "b" loses its "\n". A stored
    // last line has none to keep, so "only" takes the usual one once "more" follows. With the
    // repeated lines, the first x, y, x keep "\n", "\r\n" and "\r", and the later x, left without
    // a partner, takes the usual "\n".
    const Case cases[] = {
        {"unchanged: the stored text exactly", u"a\r\nb\nc\rd\n", u"a|b|c|d|", u"\r\n", u"a\r\nb\nc\rd\n"},
        {"one line edited takes the usual break", u"a\r\nb\nc", u"a|B|c", u"\r\n", u"a\r\nB\r\nc"},
        {"a line added keeps the others' breaks", u"a\nb\r\nc", u"a|new|b|c", u"\r\n", u"a\nnew\r\nb\r\nc"},
        {"a line removed", u"a\nb\r\nc\rd", u"a|c|d", u"\n", u"a\nc\rd"},
        {"a line added after the last one", u"a\rb", u"a|b|added", u"\r\n", u"a\rb\r\nadded"},
        {"the last line removed: the new last has no break", u"a\r\nb\nc", u"a|b", u"\r\n", u"a\r\nb"},
        {"two lines joined into one", u"a\nb\r\nc", u"ab|c", u"\r", u"ab\rc"},
        {"one line split in two", u"ab\nc", u"a|b|c", u"\r\n", u"a\r\nb\r\nc"},
        {"repeated lines pair in order, the first ones first", u"x\ny\r\nx\ry", u"x|y|x|z|x|y", u"\n",
         u"x\ny\r\nx\rz\nx\ny"},
        {"a changed line between repeated ones", u"x\ry\nx\r\ny\rx", u"x|y|q|y|x", u"\n", u"x\ry\nq\ny\rx"},
        {"empty lines keep their breaks", u"\r\n\n\r", u"||new|", u"\n", u"\r\n\nnew\n"},
        {"a text without breaks, lines added", u"only", u"only|more", u"\r\n", u"only\r\nmore"},
        {"an empty stored text", u"", u"a|b", u"\n", u"a\nb"},
        {"every line changed", u"a\rb\rc", u"x|y|z", u"\r\n", u"x\r\ny\r\nz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto owned = linesOf(c.edited);
        // These views point into the strings of owned, which must stay alive and unchanged until
        // the join is done.
        const std::vector<std::u16string_view> lines(owned.begin(), owned.end());
        EXPECT_EQ(shown(kv::joinEditedLines(c.stored, lines, c.usual)), shown(c.expected));
    }
}

TEST(JoinEditedLines, ALongTextNeedsNoTableOfAllLinePairs)
{
    // 100 000 lines with the second and the last but one changed: the lines between would need a
    // table of 10^10 pairs, so they count as changed and take the usual break; the unchanged
    // first line keeps its own.
    constexpr int Lines = 100000;
    // The stored breaks are "\r" and the usual one is "\n", so the expected text shows for each
    // line whether its break was kept or replaced.
    std::u16string stored = u"first\r";
    std::vector<std::u16string> owned{u"first", u"X"};
    std::u16string expected = u"first\rX\n";
    for (int i = 0; i < Lines; ++i) {
        // The two letters repeat after 26 · 26 = 676 lines, so every line text in the middle
        // occurs many times.
        const std::u16string line = u"L" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'a' + i / 26 % 26));
        stored += line + u"\r";
        // Leaves out the first and the last generated line, whose places "X" and "Y" take; both
        // texts thus have 100 002 lines.
        if (i > 0 && i + 1 < Lines) {
            owned.push_back(line);
            expected += line + u"\n";
        }
    }
    stored += u"last";
    owned.push_back(u"Y");
    owned.push_back(u"last");
    expected += u"Y\nlast";
    const std::vector<std::u16string_view> lines(owned.begin(), owned.end());
    // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of some 400 000
    // characters.
    EXPECT_TRUE(kv::joinEditedLines(stored, lines, u"\n") == expected);
}
