// SPDX-License-Identifier: MIT
#include "textdb_commands.h"

#include "textdb_dump.h"

#include <memory>

namespace kvtool {

namespace {

struct TextDbDumpArguments {
    std::string file;
    std::string other;
    std::string format = "json";
};

void addDumpAndDiff(CLI::App& group, Console& console)
{
    auto arguments = std::make_shared<TextDbDumpArguments>();
    CLI::App* dump = group.add_subcommand(
        "dump", "Print every index entry: its number, id, text offset, a mission's image name, and its whole text.");
    dump->add_option("DATABASE", arguments->file, "the text database")->required();
    dump->add_option("--format", arguments->format, "json (the default) or text")->check(CLI::IsMember({"json", "text"}));
    dump->callback([&console, arguments] {
        dumpTextDb(console, pathFromUtf8(arguments->file), arguments->format == "json");
    });

    CLI::App* diff = group.add_subcommand(
        "diff", "Compare the texts of two databases by id: changed, added and removed.\n"
                "Exit status 0 when nothing differs, 1 when something does.");
    diff->add_option("A", arguments->file, "the first database")->required();
    diff->add_option("B", arguments->other, "the second database")->required();
    diff->add_option("--format", arguments->format, "json (the default) or text")->check(CLI::IsMember({"json", "text"}));
    diff->callback([&console, arguments] {
        diffTextDb(console, pathFromUtf8(arguments->file), pathFromUtf8(arguments->other), arguments->format == "json");
    });
}

} // namespace

void addTextDbCommands(CLI::App& app, Console& console)
{
    CLI::App* group = app.add_subcommand("textdb", "Commands for the text database (textdb_XX.def)");
    group->require_subcommand(1);
    addDumpAndDiff(*group, console);
}

} // namespace kvtool
