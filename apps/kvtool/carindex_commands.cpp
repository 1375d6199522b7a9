// SPDX-License-Identifier: MIT
#include "carindex_commands.h"

#include "carindex_tool.h"
#include "write_step.h"

#include <memory>

namespace kvtool {

namespace {

struct CarArguments {
    std::string file;
    std::string other;
    std::string patch;
    std::string format = "json";
    bool dryRun = false;
    bool noBackup = false;
};

} // namespace

void addCarIndexCommands(CLI::App& app, Console& console)
{
    CLI::App* group = app.add_subcommand("carindex", "Commands for the car index (carindex.def)");
    group->require_subcommand(1);
    auto arguments = std::make_shared<CarArguments>();

    CLI::App* dump = group->add_subcommand(
        "dump", "Print the 82 car records: each name as text, its stored bytes where the text does not give them back.\n"
                "The JSON form is itself a patch for 'carindex apply'.");
    dump->add_option("CARINDEX", arguments->file, "the car index file")->required();
    dump->add_option("--format", arguments->format, "json (the default) or text")->check(CLI::IsMember({"json", "text"}));
    dump->footer(ReadExitStatuses);
    dump->callback([&console, arguments] {
        dumpCarIndex(console, pathFromUtf8(arguments->file), arguments->format == "json");
    });

    CLI::App* apply = group->add_subcommand(
        "apply", "Write the names of a JSON patch into the car index, record by record, only where a name's text\n"
                 "differs from the stored one. Every entry is checked first; when one is refused, nothing is written.");
    apply->add_option("CARINDEX", arguments->file, "the car index file to change")->required();
    apply->add_option("PATCH", arguments->patch, "the patch (JSON)")->required();
    apply->add_flag("--dry-run", arguments->dryRun, "check the patch and list the changes, write nothing");
    apply->add_flag("--no-backup", arguments->noBackup, "write without first copying the file to CARINDEX.bak");
    apply->footer(std::string("The file is replaced whole, so a killed apply leaves it wholly old or wholly new; before the\n"
                              "first change CARINDEX.bak is made when there is none.\n") +
                  WriteExitStatuses);
    apply->callback([&console, arguments] {
        applyCarIndex(console, pathFromUtf8(arguments->file), pathFromUtf8(arguments->patch), arguments->dryRun,
                      !arguments->noBackup);
    });

    CLI::App* diff = group->add_subcommand(
        "diff", "Compare two car indexes record by record. Exit status 0 when nothing differs, 1 when something does.");
    diff->add_option("A", arguments->file, "the first car index")->required();
    diff->add_option("B", arguments->other, "the second car index")->required();
    diff->add_option("--format", arguments->format, "json (the default) or text")->check(CLI::IsMember({"json", "text"}));
    diff->footer(CompareExitStatuses);
    diff->callback([&console, arguments] {
        diffCarIndex(console, pathFromUtf8(arguments->file), pathFromUtf8(arguments->other), arguments->format == "json");
    });
}

} // namespace kvtool
