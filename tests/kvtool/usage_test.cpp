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

TEST(KvtoolUsage, VersionAndUnknownCommandsAreTold)
{
    const auto version = runKvtool({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_TRUE(version.out.starts_with("kvtool ")) << version.out;

    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"bogus"}, "unknown command \"bogus\" (commands here: klz, carindex, textdb)"},
        {{"klz", "bogus", "tree.klz"}, "unknown command \"bogus\" (commands here: dump, apply, revert, diff, gltf)"},
    };
    for (const auto& [arguments, told] : cases) {
        const auto run = runKvtool(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
    }
}

TEST(KvtoolUsage, ApplyHelpShowsThePatchFormsAndTheSizeCap)
{
    const auto run = runKvtool({"klz", "apply", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("{\"changes\": [{\"object\": 0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("at most 32 times the tree's size"), std::string::npos) << run.out;
    // Every line of every command's description (what comes before its usage line) fits a terminal.
    for (const char* command : {"dump", "apply", "revert", "diff", "gltf"}) {
        const auto help = runKvtool({"klz", command, "--help"});
        const std::string description = help.out.substr(0, help.out.find("Usage:"));
        std::size_t start = 0;
        for (std::size_t end; (end = description.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 100u) << command << ": " << description.substr(start, end - start);
    }
}

} // namespace
