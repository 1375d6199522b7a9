// SPDX-License-Identifier: MIT
#include "textdb/rewrite_changes.h"

#include "textdb/insert_text.h"
#include "textdb_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using kvtest::buildDb;
using kvtest::Bytes;
using kvtest::DbEntry;

namespace {

// Compares pairs of small in-memory databases with rewriteChanges and checks the ids and the old
// and new texts it reports. The table test derives its variants from this one base, through
// withText, withoutLastZero or a changed entry list, while the second test lets insertTextBytes
// make the later file. Ids are out of order here, 7 coming last, so index order and id order
// differ.
const std::vector<DbEntry> Database = {{100, "abcd"}, {5000, "First"}, {5001, "Second"}, {6000, "end"}, {7, "tail text"}};

// Takes the entries by value, so the shared base stays as it is. The position at counts from zero
// and must lie inside the list.
std::vector<DbEntry> withText(std::vector<DbEntry> entries, std::size_t at, std::string text)
{
    entries[at].text = std::move(text);
    return entries;
}

// An empty oldText stands for an added entry and an empty newText for a removed one; a changed
// text has both.
struct Change {
    std::int32_t id;
    std::optional<std::u16string> oldText;
    std::optional<std::u16string> newText;
};

struct Case {
    const char* name;
    Bytes before;
    Bytes after;
    std::vector<Change> expected;
};

// Cuts the zero byte that ends the last text, so that text runs to the end of the file. The bytes
// must not be empty.
Bytes withoutLastZero(Bytes bytes)
{
    bytes.pop_back();
    return bytes;
}

} // namespace

// Texts that moved but kept their bytes are no changes; a changed byte anywhere in a text is one,
// also where the rest of the text matches the end or the start of the other file.
TEST(RewriteChanges, ReportsExactlyTheEntriesWhoseTextChanged)
{
    const Bytes db = buildDb(Database);
    const std::vector<Case> cases = {
        {"identical", db, db, {}},
        {"a text in the middle, same length", db, buildDb(withText(Database, 1, "Firzt")), {{5000, u"First", u"Firzt"}}},
        {"a longer text moves every text after it", db, buildDb(withText(Database, 1, "First, longer")),
         {{5000, u"First", u"First, longer"}}},
        {"only the first byte of the last text", db, buildDb(withText(Database, 4, "Xail text")),
         {{7, u"tail text", u"Xail text"}}},
        {"the last byte of a text before the tail", buildDb(withText(Database, 3, "enx")), db, {{6000, u"enx", u"end"}}},
        {"the first text loses its last letter", db, buildDb(withText(Database, 0, "abc")), {{100, u"abcd", u"abc"}}},
        {"a last text without its zero byte", withoutLastZero(db), withoutLastZero(buildDb(withText(Database, 4, "tail texT"))),
         {{7, u"tail text", u"tail texT"}}},
        {"an entry added", db, buildDb({{100, "abcd"}, {5000, "First"}, {5001, "Second"}, {5002, "New"}, {6000, "end"}, {7, "tail text"}}),
         {{5002, std::nullopt, u"New"}}},
        {"an entry removed", db, buildDb({{100, "abcd"}, {5000, "First"}, {6000, "end"}, {7, "tail text"}}),
         {{5001, u"Second", std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto changes = kv::textdb::rewriteChanges(c.before, c.after, 10);
        // Ends the test on a different count, because the loop below uses one index for both
        // lists. Comparing by position also fixes the order of the changes.
        ASSERT_EQ(changes.size(), c.expected.size());
        for (std::size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].id, c.expected[i].id);
            EXPECT_EQ(changes[i].oldText, c.expected[i].oldText);
            EXPECT_EQ(changes[i].newText, c.expected[i].newText);
        }
    }
}

TEST(RewriteChanges, AnInsertionIsTheOneNewEntry)
{
    const Bytes db = buildDb(Database);
    const std::string text = "Inserted";
    // The span covers the 8 characters of the string and no ending zero.
    const auto after = kv::textdb::insertTextBytes(db, std::as_bytes(std::span(text)));
    ASSERT_TRUE(after);
    const auto changes = kv::textdb::rewriteChanges(db, *after, 10);
    ASSERT_EQ(changes.size(), 1u);
    // The new id is one above 5001, not one above the largest id, 6000.
    EXPECT_EQ(changes[0].id, 5002);
    EXPECT_FALSE(changes[0].oldText);
    EXPECT_EQ(changes[0].newText, std::u16string(u"Inserted"));
}
