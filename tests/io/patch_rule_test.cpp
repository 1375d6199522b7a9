// SPDX-License-Identifier: MIT
// The one field rule of every patch, over the cases that decide it: the value now against each
// change's from and to, several patches agreeing or not, one patch giving a field twice, force.
#include "io/patch_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Outcome = kv::FieldVerdict::Outcome;

struct Change {
    std::optional<int> from;
    int to = 0;
    std::size_t patch = 0;
};

struct Case {
    const char* name;
    std::vector<Change> changes;
    int current;
    bool force;
    Outcome outcome;
    std::size_t taken;
    bool overStored;
    std::size_t between; // pairs of patches that set the field differently
};

TEST(PatchRule, DecidesEachFieldFromItsValueNowAndEveryPatch)
{
    const Case cases[] = {
        {"holds from", {{1, 2, 0}}, 1, false, Outcome::Write, 0, false, 0},
        {"holds to", {{1, 2, 0}}, 2, false, Outcome::AlreadyApplied, 0, false, 0},
        {"third value", {{1, 2, 0}}, 3, false, Outcome::Conflict, 0, true, 0},
        {"third value forced", {{1, 2, 0}}, 3, true, Outcome::Write, 0, true, 0},
        {"no from, differs", {{{}, 2, 0}}, 3, false, Outcome::Write, 0, false, 0},
        {"no from, holds to", {{{}, 2, 0}}, 2, false, Outcome::NothingToDo, 0, false, 0},
        {"two patches agree", {{1, 2, 0}, {1, 2, 1}}, 1, false, Outcome::Write, 0, false, 0},
        {"agree on to, one knew the value now", {{5, 2, 0}, {1, 2, 1}}, 1, false, Outcome::Write, 0, false, 0},
        {"two patches differ", {{1, 2, 0}, {1, 3, 1}}, 1, false, Outcome::Between, 0, false, 1},
        {"differ, forced: the later wins", {{1, 2, 0}, {1, 3, 1}}, 1, true, Outcome::Write, 1, false, 1},
        {"three patches, the last differs", {{1, 2, 0}, {1, 2, 1}, {1, 4, 2}}, 1, false, Outcome::Between, 0, false, 1},
        {"given twice by one patch", {{1, 2, 0}, {1, 2, 0}}, 1, false, Outcome::GivenTwice, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const Change*> group;
        for (const Change& change : c.changes)
            group.push_back(&change);
        const kv::FieldVerdict verdict = kv::judgeField<Change>(group, c.current, c.force);
        EXPECT_EQ(verdict.outcome, c.outcome);
        EXPECT_EQ(verdict.taken, c.taken);
        EXPECT_EQ(verdict.overStored, c.overStored);
        EXPECT_EQ(verdict.between.size(), c.between);
    }
}

} // namespace
