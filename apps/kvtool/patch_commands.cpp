// SPDX-License-Identifier: MIT
#include "patch_commands.h"

#include "write_step.h"

namespace kvtool {

namespace {

// Builds the apply and revert subcommands on the group a caller passes in. The values CLI11 parses
// land in a shared struct, which the callback reads later, once parsing has filled it. Apply is
// finished here: its callback turns the texts into paths and calls the caller's function. Revert
// is left open: the caller gets the command and its struct, and sets the callback.
struct ApplyArguments {
    std::string file;
    std::vector<std::string> patches;
    bool dryRun = false;
    bool force = false;
    bool noBackup = false;
};

} // namespace

void addApplyCommand(CLI::App& group, Console& console, const std::string& file, const std::string& fileHelp,
                     const std::string& description, ApplyPatches apply)
{
    // The options keep references to these fields and parsing happens after this function has
    // returned, so the struct is shared and the callback's copy of the pointer keeps it alive.
    auto arguments = std::make_shared<ApplyArguments>();
    CLI::App* command = group.add_subcommand("apply", description);
    command->add_option(file, arguments->file, fileHelp)->required();
    command->add_option("PATCH", arguments->patches, "the patches (JSON), applied together")->required();
    command->add_flag("--dry-run", arguments->dryRun, "check the patches and list the changes, write nothing");
    command->add_flag("--force", arguments->force, "write over conflicts (the later patch wins) and list what was\noverwritten");
    command->add_flag("--no-backup", arguments->noBackup, "write without first copying the file to " + file + ".bak");
    command->footer(std::string(ReplacedWhole) + WriteExitStatuses);
    command->callback([&console, arguments, apply = std::move(apply)] {
        std::vector<std::filesystem::path> patches;
        for (const std::string& patch : arguments->patches)
            patches.push_back(pathFromUtf8(patch));
        // The last flag is turned round: --no-backup absent gives true, a backup is wanted.
        apply(console, pathFromUtf8(arguments->file), patches,
              ApplyOptions{arguments->dryRun, arguments->force, !arguments->noBackup});
    });
}

RevertCommand addRevertCommand(CLI::App& group, const std::string& file, const std::string& fileHelp,
                               const std::string& originalHelp, const std::string& description)
{
    // The options point into this struct, so the caller's callback must keep a copy of the
    // pointer.
    RevertCommand revert{group.add_subcommand("revert", description), std::make_shared<RevertArguments>()};
    revert.command->add_option(file, revert.arguments->file, fileHelp)->required();
    revert.command->add_option("ORIGINAL", revert.arguments->original, originalHelp)->required();
    revert.command->add_flag("--dry-run", revert.arguments->dryRun, "list the changes, write nothing");
    revert.command->footer(std::string(ReplacedWhole) + WriteExitStatuses);
    return revert;
}

} // namespace kvtool
