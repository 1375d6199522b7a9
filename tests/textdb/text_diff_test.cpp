// SPDX-License-Identifier: MIT
// The texts that differ between two databases, by key.
#include "textdb/text_diff.h"

#include "textdb_fixture.h"

#include <gtest/gtest.h>

using kv::textdb::TextDiff;
using kv::textdb::TextDiffKind;
using kvtest::buildDb;
using kvtest::DbEntry;

namespace kv::textdb {
// Compares small databases built in memory: both are exported to texts, the exports are diffed,
// and the resulting list is checked in full, order included. Entries are matched by id and not by
// place, so texts that merely move give no difference. PrintTo lets GoogleTest show a TextDiff
// readably when a check fails; it stands in the namespace of TextDiff so that argument-dependent
// lookup finds it.
void PrintTo(const TextDiff& d, std::ostream* out)
{
    *out << static_cast<int>(d.kind) << ' ' << d.key << " entries " << d.fromEntry << '/' << d.toEntry << " \"" << d.from
         << "\" -> \"" << d.to << '"';
}
} // namespace kv::textdb

namespace {

std::vector<TextDiff> diff(const std::vector<DbEntry>& from, const std::vector<DbEntry>& to)
{
    const auto a = buildDb(from);
    const auto b = buildDb(to);
    const auto textsA = kv::textdb::exportTexts(std::span<const std::byte>(a));
    const auto textsB = kv::textdb::exportTexts(std::span<const std::byte>(b));
    EXPECT_TRUE(textsA && textsB);
    // The empty result would pass for "no differences", but the EXPECT_TRUE above has already
    // failed the test by then.
    if (!textsA || !textsB)
        return {};
    return kv::textdb::diffTexts(*textsA, *textsB);
}

const std::vector<DbEntry> Base = {{100, "menu"}, {5000, "first"}, {5001, "second"}, {6000, "end"}, {6001, "x"}};

} // namespace

TEST(TextDiff, ChangedAddedAndRemovedByKey)
{
    struct Case {
        const char* what;
        std::vector<DbEntry> to;
        std::vector<TextDiff> expected;
    };
    // Entry numbers count from 1, and 0 stands for the side that lacks the key. Removing 5000
    // gives entries 2 and 0, and 5001 moves from entry 3 to 2 but is reported only because its
    // text changed.
    const Case cases[] = {
        {"the same texts", Base, {}},
        {"a text changed in place; the later texts move, which is no change",
         {{100, "menu"}, {5000, "the first one"}, {5001, "second"}, {6000, "end"}, {6001, "x"}},
         {{TextDiffKind::Changed, "5000", 5000, 2, 2, "first", "the first one"}}},
        {"an insertion before the end marker: one key added, the rest found at their new places",
         {{100, "menu"}, {5000, "first"}, {5001, "second"}, {5002, "new"}, {6000, "end"}, {6001, "x"}},
         {{TextDiffKind::Added, "5002", 5002, 0, 4, "", "new"}}},
        {"an entry removed, another changed",
         {{100, "menu"}, {5001, "2nd"}, {6000, "end"}, {6001, "x"}},
         {{TextDiffKind::Removed, "5000", 5000, 2, 0, "first", ""}, {TextDiffKind::Changed, "5001", 5001, 3, 2, "second", "2nd"}}},
        {"an id given twice: its second entry is keyed id#2",
         {{100, "menu"}, {5000, "first"}, {5001, "second"}, {6000, "end"}, {6001, "x"}, {6000, "end 2"}},
         {{TextDiffKind::Added, "6000#2", 6000, 0, 6, "", "end 2"}}},
        {"an empty text is a text",
         {{100, ""}, {5000, "first"}, {5001, "second"}, {6000, "end"}, {6001, "x"}},
         {{TextDiffKind::Changed, "100", 100, 1, 1, "menu", ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(diff(Base, c.to), c.expected) << c.what;
}

TEST(TextDiff, TextsDecodedExactlyFromWindows1251)
{
    const auto found = diff({{5000, "\xC0\xE1"}}, {{5000, "\xC0\x98"}});
    ASSERT_EQ(found.size(), 1u);
    // The diff holds UTF-8: the two stored bytes 0xC0 and 0xE1 become two bytes each.
    EXPECT_EQ(found[0].from, "\xD0\x90\xD0\xB1"); // А б
    EXPECT_NE(found[0].to, found[0].from);         // 0x98, the undefined byte, is a character of its own
}
