// SPDX-License-Identifier: MIT
// The program's usage: help on every level, usage errors with status 2.
#include "kvtool_harness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using kvtest::runKvtool;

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
        EXPECT_EQ(run.status, 2) << (arguments.empty() ? "(none)" : arguments.front());
        EXPECT_FALSE(run.err.empty());
    }
}

// Every command of every group says in its help what its exit statuses mean, 2 among them.
TEST(KvtoolUsage, EveryCommandsHelpStatesItsExitStatuses)
{
    std::size_t commands = 0;
    for (const char* group : {"klz", "carindex", "textdb"}) {
        const auto listed = runKvtool({group, "--help"});
        std::istringstream lines(listed.out);
        bool inList = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Subcommands:", 0) == 0 || line.rfind("SUBCOMMANDS:", 0) == 0) {
                inList = true;
                continue;
            }
            if (!inList || line.size() < 3 || line[0] != ' ' || line[1] != ' ' || line[2] < 'a' || line[2] > 'z')
                continue;
            const std::string command = line.substr(2, line.find(' ', 2) - 2);
            SCOPED_TRACE(std::string(group) + " " + command);
            const auto help = runKvtool({group, command, "--help"});
            EXPECT_NE(help.out.find("Exit status"), std::string::npos) << help.out;
            EXPECT_NE(help.out.find(" 2 "), std::string::npos) << help.out;
            ++commands;
        }
    }
    EXPECT_GT(commands, 0u) << "the groups list their commands";
}

} // namespace
