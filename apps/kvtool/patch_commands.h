// SPDX-License-Identifier: MIT
#pragma once
// The apply and revert commands every file kind has: the file to change with the patches or the
// original, --dry-run (and for apply --force and --no-backup), and the footer of a write.
#include "console.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvtool {

using ApplyPatches = std::function<void(Console&, const std::filesystem::path& file,
                                        const std::vector<std::filesystem::path>& patches, ApplyOptions)>;

// "apply FILE PATCH...", where file names the file (TREE, CARINDEX, DATABASE) in the usage and
// in --no-backup's FILE.bak.
void addApplyCommand(CLI::App& group, Console& console, const std::string& file, const std::string& fileHelp,
                     const std::string& description, ApplyPatches apply);

struct RevertArguments {
    std::string file;
    std::string original;
    bool dryRun = false;
};

struct RevertCommand {
    CLI::App* command = nullptr;
    std::shared_ptr<RevertArguments> arguments;
};

// "revert FILE ORIGINAL [--dry-run]"; the caller adds the options of the part it takes back and
// the callback.
RevertCommand addRevertCommand(CLI::App& group, const std::string& file, const std::string& fileHelp,
                               const std::string& originalHelp, const std::string& description);

} // namespace kvtool
