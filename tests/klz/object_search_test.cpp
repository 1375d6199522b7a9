// SPDX-License-Identifier: MIT
// The object search as a table of cases: the listed names, the object count, and the texts
// searched one after another with what each search gives.
#include "klz/object_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kv::klz::ObjectSearch;
using kv::klz::SearchOutcome;

// One search and what it must give. The row in item is compared only when outcome is Found, so the
// -1 left by finished() and nothing() is not checked.
struct Press {
    std::u16string text;
    SearchOutcome outcome;
    std::int32_t item = -1; // for Found
};

// The presses run in order on one ObjectSearch, so what a press gives depends on where the one
// before it stopped.
struct SearchCase {
    const char* name;
    std::vector<std::u16string> names;
    std::int32_t objectCount; // -1: as many as names
    std::vector<Press> presses;
};

Press find(std::u16string text, std::int32_t item) { return {std::move(text), SearchOutcome::Found, item}; }
Press finished(std::u16string text) { return {std::move(text), SearchOutcome::Finished}; }
Press nothing(std::u16string text) { return {std::move(text), SearchOutcome::Nothing}; }

// Three letters and 27 zeros. The name must be compared as those three letters alone, without its
// padding.
const std::u16string Padded = std::u16string(u"дом") + std::u16string(27, u'\0'); // a stored 30-character name

// Finished means that the search had names left to look at and matched none, so the next search
// starts at the first name again. Nothing means that no name was left to start from: in {a, b,
// ab}, finding "ab" at row 2 leaves the start at 3, and repeating the text stays at Nothing.
std::vector<SearchCase> cases()
{
    return {
        {"nothing loaded", {}, 0, {nothing(u"a"), nothing(u"")}},
        {"two matches, neither the last: first, second, the end, then the first again",
         {u"house 1", u"tree", u"house 2", u"road"},
         -1,
         {find(u"house", 0), find(u"house", 2), finished(u"house"), find(u"house", 0)}},
        {"a match on the last name: nothing more until the text changes",
         {u"a", u"b", u"ab"},
         -1,
         {find(u"ab", 2), nothing(u"ab"), nothing(u"ab")}},
        {"no match after the start ends the search without looking before it",
         {u"b", u"x", u"y"},
         -1,
         {find(u"b", 0), finished(u"b"), find(u"b", 0)}},
        {"case counts", {u"House", u"HOUSE"}, -1, {finished(u"house"), find(u"HOUSE", 1)}},
        {"spaces at a name's ends take no part", {u"  road  ", u"road x"}, -1,
         {find(u"road", 0), find(u"road ", 1), nothing(u"road "), finished(u" road")}},
        {"an empty text finds every name that is not empty",
         {u"a", u"", u"   ", u"b"},
         -1,
         {find(u"", 0), find(u"", 3), nothing(u"")}},
        {"a stored name ends at its first zero character", {u"x", Padded, std::u16string(u"дом\0дом2", 8)}, -1,
         {find(u"дом", 1), find(u"дом", 2), finished(u"дом2")}},
        {"only names both listed and counted take part",
         {u"a", u"ab", u"abc"},
         2,
         {find(u"ab", 1), nothing(u"ab")}},
        {"a count above the names listed (a failed load) ends at the last listed", {u"a", u"b"}, 10,
         {finished(u"c"), find(u"b", 1), nothing(u"b")}},
    };
}

TEST(ObjectSearch, WhereASearchStartsAndWhatMatches)
{
    for (const SearchCase& c : cases()) {
        SCOPED_TRACE(c.name);
        ObjectSearch search;
        // A case with -1 counts all its names. Other cases give a count below or above the list to
        // show that the smaller of the two ends the search.
        const std::int32_t count = c.objectCount < 0 ? static_cast<std::int32_t>(c.names.size()) : c.objectCount;
        std::u16string last;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            const Press& press = c.presses[i];
            SCOPED_TRACE("search " + std::to_string(i + 1));
            // The first press has no text before it, so it is not a change, even when its own text
            // is empty.
            if (i > 0 && press.text != last)
                search.restart(); // the text box changed
            last = press.text;
            const kv::klz::SearchStep step = search.find(c.names, count, press.text);
            EXPECT_EQ(step.outcome, press.outcome);
            if (press.outcome == SearchOutcome::Found) {
                EXPECT_EQ(step.item, press.item);
            }
        }
    }
}

TEST(ObjectSearch, AChangedTextStartsAgainAtTheFirstName)
{
    // Row 0 matches both texts, so the last check tells the two starts apart: "b" gives 0 after
    // restart(), where a start at row 1 would give 1.
    const std::vector<std::u16string> names = {u"ab", u"b", u"ab"};
    ObjectSearch search;
    EXPECT_EQ(search.find(names, 3, u"ab").item, 0);
    EXPECT_EQ(search.next(), 1);
    search.restart();
    EXPECT_EQ(search.next(), 0);
    EXPECT_EQ(search.find(names, 3, u"b").item, 0);
}

} // namespace
