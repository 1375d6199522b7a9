// SPDX-License-Identifier: MIT
#include "carindex_commands.h"

#include "patch_commands.h"
#include "write_step.h"

#include "carindex_diff.h"
#include "carindex_dump.h"
#include "carindex_patch.h"

#include <memory>

namespace kvtool {

namespace {

// Declares the "carindex" command group for CLI11 (dump, apply, revert and diff) and ties each
// command to the function that does its work. Parsing writes the options into shared storage, and
// the callbacks read them from there once the values are final. The callbacks hold the console by
// reference, so it must outlive the parsing of the app. Apply and revert take their common options
// from helpers shared with other patch commands, and revert adds its own record option on top.
struct CarArguments {
    std::string file;
    std::string other;
    std::string format = "json";
    std::int32_t record = 0;
};

} // namespace

void addCarIndexCommands(CLI::App& app, Console& console)
{
    CLI::App* group = app.add_subcommand("carindex", "Commands for the car index (carindex.def)");
    group->require_subcommand(1);
    // The options are bound to members of this object and the callbacks run after this function
    // has returned, so each callback holds a shared pointer that keeps it alive. Dump and diff can
    // bind the same members because the group takes exactly one command per run.
    auto arguments = std::make_shared<CarArguments>();

    CLI::App* dump = group->add_subcommand(
        "dump", "Print the 82 car records: each name as text, its stored bytes where the text does not give them back.\n"
                "The JSON form is itself a patch for 'carindex apply'.");
    dump->add_option("CARINDEX", arguments->file, "the car index file")->required();
    // Other words are turned away while parsing, so the callback can take whatever is not "json"
    // as text.
    dump->add_option("--format", arguments->format, "json (the default) or text")->check(CLI::IsMember({"json", "text"}));
    dump->footer(ReadExitStatuses);
    dump->callback([&console, arguments] {
        dumpCarIndex(console, pathFromUtf8(arguments->file), arguments->format == "json");
    });

    addApplyCommand(*group, console, "CARINDEX", "the car index file to change",
                    "Write the names of one or more JSON patches into the car index, record by record, in place. A patch\n"
        "is a dump ({\"records\": ...}: the names whose text differs are written) or a list of changes, as\n"
        "'carindex diff --format patch' writes it:\n"
        "  {\"changes\": [{\"record\": 2, \"field\": \"carName\", \"from\": {\"text\": \"Old\"},\n"
        "                \"to\": {\"text\": \"New\", \"bytes\": \"...\"}}]}\n"
        "Given bytes are written as they stand and must encode the text. Every field is checked first:\n"
        "one that holds \"from\" is written, one that holds \"to\" is already applied, any other value is a\n"
        "conflict; on a conflict or a refused entry nothing is written (exit 1). The file must be whole\n"
        "168-byte records, at most 82 (a shorter file grows as the editor grows it). A patch may be at\n"
        "most 4 MB. The original is kept as CARINDEX.bak (once).",
                    applyCarIndex);

    const RevertCommand revert =
        addRevertCommand(*group, "CARINDEX", "the car index file to change", "the car index whose fields are taken",
                         "Write the original's fields back into the car index (every record, or one). ORIGINAL is\n"
                         "typically CARINDEX.bak.");
    // Without the option the number stays 0, which revertCarIndex receives as it is. The range
    // starts at 2 because the write step refuses changes to record 1.
    revert.command->add_option("--record", arguments->record, "only this record (2 to 82)")->check(CLI::Range(2, 82));
    // The helper's arguments are captured by value under a name of their own, since revert is a
    // local that is gone when the callback runs.
    revert.command->callback([&console, arguments, index = revert.arguments] {
        revertCarIndex(console, pathFromUtf8(index->file), pathFromUtf8(index->original), arguments->record, index->dryRun);
    });

    CLI::App* diff = group->add_subcommand(
        "diff", "Compare two car indexes record by record. Exit status 0 when nothing differs, 1 when something does.");
    diff->add_option("A", arguments->file, "the first car index")->required();
    diff->add_option("B", arguments->other, "the second car index")->required();
    diff->add_option("--format", arguments->format,
                     "json (the default), text, or patch: a JSON patch that turns A into B,\n"
                     "each changed field with its value in A (\"from\") and in B (\"to\"), for\n"
                     "'carindex apply'")
        ->check(CLI::IsMember({"json", "text", "patch"}));
    diff->footer(CompareExitStatuses);
    diff->callback([&console, arguments] {
        // The check on --format lets three words through, so what is neither "patch" nor "text"
        // here is "json".
        const CarDiffFormat format = arguments->format == "patch" ? CarDiffFormat::Patch
                                     : arguments->format == "text" ? CarDiffFormat::Text
                                                                   : CarDiffFormat::Json;
        diffCarIndex(console, pathFromUtf8(arguments->file), pathFromUtf8(arguments->other), format);
    });
}

} // namespace kvtool
