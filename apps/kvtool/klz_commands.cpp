// SPDX-License-Identifier: MIT
#include "klz_commands.h"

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
    std::vector<std::string> patches;
    std::int32_t object = -1;
    std::string kind;
    std::int64_t record = -1;
    std::string field;
    bool force = false;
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
        "apply",
        "Write the field values of one or more JSON patches into the tree, in place. A patch is a dump\n"
        "({\"objects\": ...}) or a list of changes, as 'klz diff --format patch' writes it:\n"
        "  {\"changes\": [{\"object\": 0, \"kind\": \"Face\", \"record\": 3, \"field\": \"vertex1\",\n"
        "                \"from\": 1, \"to\": 2}]}\n"
        "(\"value\" for \"to\" and no \"from\": written wherever it differs). Every field is checked first: one\n"
        "that holds \"from\" is written, one that holds \"to\" is already applied, any other value is a\n"
        "conflict; two patches that set one field differently conflict. On a conflict or a refused entry\n"
        "nothing is written (exit 1). A patch may be at most 32 times the tree's size (64 MB at least).\n"
        "The original is kept as TREE.bak (once).");
    apply->add_option("TREE", arguments->tree, "the collision tree to change")->required();
    apply->add_option("PATCH", arguments->patches, "the patches (JSON), applied together")->required();
    apply->add_flag("--dry-run", arguments->dryRun, "check the patches and list the changes, write nothing");
    apply->add_flag("--force", arguments->force, "write over conflicts (the later patch wins) and list what was\noverwritten");
    apply->callback([&console, arguments] {
        std::vector<std::filesystem::path> patches;
        for (const std::string& patch : arguments->patches)
            patches.push_back(pathFromUtf8(patch));
        applyKlzPatches(console, pathFromUtf8(arguments->tree), patches, ApplyOptions{arguments->dryRun, arguments->force});
    });

    CLI::App* revert = group->add_subcommand(
        "revert", "Write the original's values back into the tree for the part named (all of it by default).\n"
                  "ORIGINAL is typically TREE.bak.");
    revert->add_option("TREE", arguments->tree, "the collision tree to change")->required();
    revert->add_option("ORIGINAL", arguments->other, "the tree whose values are taken")->required();
    CLI::Option* revertObject = revert->add_option("--object", arguments->object, "only this object (its index)");
    CLI::Option* revertKind = revert->add_option("--kind", arguments->kind, "only this kind of the object's records")
                                  ->needs(revertObject)
                                  ->check(CLI::IsMember(kindWords()));
    CLI::Option* revertRecord =
        revert->add_option("--record", arguments->record, "only this record of the kind (its number)")->needs(revertKind);
    CLI::Option* revertField = revert->add_option("--field", arguments->field, "only this field of the record")->needs(revertRecord);
    revert->add_flag("--dry-run", arguments->dryRun, "list the changes, write nothing");
    revert->callback([&console, arguments, revertObject, revertKind, revertRecord, revertField] {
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
                console.fail(Exit::Unusable, pathFromUtf8(arguments->tree), "",
                             "--field: " + arguments->kind + " has no field " + quotedCut(arguments->field));
                return;
            }
        }
        revertKlz(console, pathFromUtf8(arguments->tree), pathFromUtf8(arguments->other), part, arguments->dryRun);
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
    diff->callback([&console, arguments] {
        const DiffFormat format = arguments->format == "patch" ? DiffFormat::Patch
                                  : arguments->format == "text" ? DiffFormat::Text
                                                                : DiffFormat::Json;
        diffKlz(console, pathFromUtf8(arguments->tree), pathFromUtf8(arguments->other), format);
    });
    addKlzGltfCommand(*group, console);
}

} // namespace kvtool
