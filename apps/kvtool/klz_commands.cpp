// SPDX-License-Identifier: MIT
#include "klz_commands.h"

#include "klz_diff.h"
#include "klz_dump.h"
#include "klz_gltf_command.h"
#include "klz_patch.h"

#include <memory>

namespace kvtool {

namespace {

struct KlzArguments {
    std::string tree;
    std::string other;
    std::string patch;
    std::int32_t object = -1;
    std::string format = "json";
    bool dryRun = false;
};

void addFormat(CLI::App& command, KlzArguments& arguments)
{
    command.add_option("--format", arguments.format, "json (the default) or text")
        ->check(CLI::IsMember({"json", "text"}));
}

} // namespace

void addKlzCommands(CLI::App& app, Console& console)
{
    CLI::App* group = app.add_subcommand("klz", "Commands for the collision tree (tree.klz)");
    group->require_subcommand(1);
    auto arguments = std::make_shared<KlzArguments>();

    CLI::App* dump = group->add_subcommand(
        "dump", "Print the header, the counts, every object and its records with every field the editor shows.\n"
                "The JSON form is itself a patch for 'klz apply'.");
    dump->add_option("TREE", arguments->tree, "the collision tree")->required();
    CLI::Option* object = dump->add_option("--object", arguments->object, "only this object's records (its index)");
    addFormat(*dump, *arguments);
    dump->callback([&console, arguments, object] {
        KlzDumpOptions options;
        if (object->count() > 0)
            options.object = arguments->object;
        options.json = arguments->format == "json";
        dumpKlz(console, pathFromUtf8(arguments->tree), options);
    });

    CLI::App* apply = group->add_subcommand(
        "apply", "Write the field values of a JSON patch (a dump, or only the fields to change) into the tree, in\n"
                 "place. Every entry is checked first; when one is refused, nothing is written.");
    apply->add_option("TREE", arguments->tree, "the collision tree to change")->required();
    apply->add_option("PATCH", arguments->patch, "the patch (JSON)")->required();
    apply->add_flag("--dry-run", arguments->dryRun, "check the patch and list the changes, write nothing");
    apply->callback([&console, arguments] {
        applyKlzPatch(console, pathFromUtf8(arguments->tree), pathFromUtf8(arguments->patch), arguments->dryRun);
    });

    CLI::App* diff = group->add_subcommand(
        "diff", "Compare two trees: the header and counts, objects by index, then their records and fields.\n"
                "Exit status 0 when nothing differs, 1 when something does.");
    diff->add_option("A", arguments->tree, "the first tree")->required();
    diff->add_option("B", arguments->other, "the second tree")->required();
    diff->add_option("--format", arguments->format,
                     "json (the default), text, or patch: a JSON patch that turns A into B, each changed field with\n"
                     "its value in A (\"from\") and in B (\"to\"), for 'klz apply'")
        ->check(CLI::IsMember({"json", "text", "patch"}));
    diff->callback([&console, arguments] {
        const DiffFormat format = arguments->format == "patch" ? DiffFormat::Patch
                                  : arguments->format == "text" ? DiffFormat::Text
                                                                : DiffFormat::Json;
        diffKlz(console, pathFromUtf8(arguments->tree), pathFromUtf8(arguments->other), format);
    });
    addKlzGltfCommand(*group, console);
}

} // namespace kvtool
