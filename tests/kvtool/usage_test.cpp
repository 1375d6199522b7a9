// SPDX-License-Identifier: MIT
// The program's usage: help on every level, usage errors with status 2.
#include "kvtool_harness.h"

#include <gtest/gtest.h>

namespace {

using kvtest::runKvtool;

TEST(KvtoolUsage, HelpNamesEveryFileKind)
{
    const auto run = runKvtool({"--help"});
    EXPECT_EQ(run.status, 0);
    // Only the group names are looked for, so the help's wording may change freely.
    for (const char* group : {"klz", "carindex", "textdb"})
        EXPECT_NE(run.out.find(group), std::string::npos) << group;
}

TEST(KvtoolUsage, UsageErrorsExitWithTwo)
{
    // The rows are no arguments at all, an unknown command, a group without its command, and an
    // unknown option inside a group.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"no-such-command"},
        {"klz"},
        {"textdb", "--no-such-option"},
    };
    for (const auto& arguments : cases) {
        const auto run = runKvtool(arguments);
        // front() on an empty vector is undefined, so the row without arguments gets a label of
        // its own.
        EXPECT_EQ(run.status, 2) << (arguments.empty() ? "(none)" : arguments.front());
        EXPECT_FALSE(run.err.empty());
    }
}

TEST(KvtoolUsage, VersionAndUnknownCommandsAreTold)
{
    const auto version = runKvtool({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_TRUE(version.out.starts_with("kvtool ")) << version.out;

    // The message lists the commands of the level where the unknown one stood: the groups at the
    // top, the tree's own commands after klz.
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
        // If a command's help had no usage line, find would give npos and substr would take the
        // whole text, so every line of it would be measured.
        const std::string description = help.out.substr(0, help.out.find("Usage:"));
        std::size_t start = 0;
        // The loop steps from one line break to the next, and end - start leaves the break itself
        // out: a line of 100 bytes passes, one of 101 fails.
        for (std::size_t end; (end = description.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 100u) << command << ": " << description.substr(start, end - start);
    }
}

} // namespace
