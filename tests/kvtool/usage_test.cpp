// SPDX-License-Identifier: MIT
// The program's usage: help on every level, usage errors with status 2.
#include "kvtool_harness.h"

#include <gtest/gtest.h>

namespace {

using kvtest::runKvtool;

// Calls kvtool with argument lists that need no files: help must exit with 0 and name the groups,
// a wrong or incomplete command with 2 and a message on the error stream.
TEST(KvtoolUsage, HelpNamesEveryFileKind)
{
    const auto run = runKvtool({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* group : {"klz", "carindex", "textdb"})
        EXPECT_NE(run.out.find(group), std::string::npos) << group;
}

TEST(KvtoolUsage, UsageErrorsExitWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"no-such-command"},
        {"klz"},
        {"textdb", "--no-such-option"},
    };
    for (const auto& arguments : cases) {
        const auto run = runKvtool(arguments);
        // The first case has no arguments, and front() on an empty vector is undefined.
        EXPECT_EQ(run.status, 2) << (arguments.empty() ? "(none)" : arguments.front());
        EXPECT_FALSE(run.err.empty());
    }
}

} // namespace
