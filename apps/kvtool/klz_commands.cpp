// SPDX-License-Identifier: MIT
#include "klz_commands.h"

#include "patch_commands.h"
#include "write_step.h"

#include "klz_diff.h"
#include "klz_dump.h"
#include "klz_gltf_command.h"
#include "klz_patch.h"
#include "klz_common.h"
#include "klz/field_tables.h"

#include <memory>

namespace kvtool {

namespace {

struct KlzArguments {
    std::string tree;
    std::string other;
    std::int32_t object = -1;
    std::string kind;
    std::int64_t record = -1;
    std::string field;
    std::string format = "json";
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
    dump->footer(ReadExitStatuses);
    dump->callback([&console, arguments, object] {
        KlzDumpOptions options;
        if (object->count() > 0)
            options.object = arguments->object;
        options.json = arguments->format == "json";
        dumpKlz(console, pathFromUtf8(arguments->tree), options);
    });

    addApplyCommand(*group, console, "TREE", "the collision tree to change",
                    "Write the field values of one or more JSON patches into the tree, in place. A patch is a dump\n"
        "({\"objects\": ...}) or a list of changes, as 'klz diff --format patch' writes it:\n"
        "  {\"changes\": [{\"object\": 0, \"kind\": \"Face\", \"record\": 3, \"field\": \"vertex1\",\n"
        "                \"from\": 1, \"to\": 2}]}\n"
        "(\"value\" for \"to\" and no \"from\": written wherever it differs). Every field is checked first: one\n"
        "that holds \"from\" is written, one that holds \"to\" is already applied, any other value is a\n"
        "conflict; two patches that set one field differently conflict. On a conflict or a refused entry\n"
        "nothing is written (exit 1). A patch may be at most 32 times the tree's size (64 MB at least).\n"
        "The original is kept as TREE.bak (once).",
                    applyKlzPatches);

    const RevertCommand revertTree =
        addRevertCommand(*group, "TREE", "the collision tree to change", "the tree whose values are taken",
                         "Write the original's values back into the tree for the part named (all of it by default).\n"
                         "ORIGINAL is typically TREE.bak.");
    CLI::App* revert = revertTree.command;
    CLI::Option* revertObject = revert->add_option("--object", arguments->object, "only this object (its index)");
    CLI::Option* revertKind = revert->add_option("--kind", arguments->kind, "only this kind of the object's records")
                                  ->needs(revertObject)
                                  ->check(CLI::IsMember(kindWords()));
    CLI::Option* revertRecord =
        revert->add_option("--record", arguments->record, "only this record of the kind (its number)")->needs(revertKind);
    CLI::Option* revertField = revert->add_option("--field", arguments->field, "only this field of the record")->needs(revertRecord);
    revert->callback([&console, arguments, tree = revertTree.arguments, revertObject, revertKind, revertRecord, revertField] {
        kv::klz::TreePart part;
        if (revertObject->count() > 0)
            part.object = arguments->object;
        if (revertKind->count() > 0)
            part.kind = kv::klz::kindOfWord(arguments->kind);
        if (revertRecord->count() > 0)
            part.record = arguments->record;
        if (revertField->count() > 0) {
            const auto table = kv::klz::fieldTable(*part.kind);
            for (std::size_t row = 0; row < table.size(); ++row)
                if (table[row].name == arguments->field)
                    part.row = row;
            if (!part.row) {
                console.fail(Exit::Unusable, pathFromUtf8(tree->file), "",
                             "--field: " + arguments->kind + " has no field " + quotedCut(arguments->field));
                return;
            }
        }
        revertKlz(console, pathFromUtf8(tree->file), pathFromUtf8(tree->original), part, tree->dryRun);
    });

    CLI::App* diff = group->add_subcommand(
        "diff", "Compare two trees: the header and counts, objects by index, then their records and fields.\n"
                "Exit status 0 when nothing differs, 1 when something does.");
    diff->add_option("A", arguments->tree, "the first tree")->required();
    diff->add_option("B", arguments->other, "the second tree")->required();
    diff->add_option("--format", arguments->format,
                     "json (the default), text, or patch: a JSON patch that turns A into B,\n"
                     "each changed field with its value in A (\"from\") and in B (\"to\"), for\n"
                     "'klz apply'")
        ->check(CLI::IsMember({"json", "text", "patch"}));
    diff->footer(CompareExitStatuses);
    diff->callback([&console, arguments] {
        const DiffFormat format = arguments->format == "patch" ? DiffFormat::Patch
                                  : arguments->format == "text" ? DiffFormat::Text
                                                                : DiffFormat::Json;
        diffKlz(console, pathFromUtf8(arguments->tree), pathFromUtf8(arguments->other), format);
    });
    addKlzGltfCommand(*group, console);
}

} // namespace kvtool
