// SPDX-License-Identifier: MIT
#pragma once
// kvtool's commands for the text database (textdb_XX.def).
#include "console.h"

#include <CLI/CLI.hpp>

namespace kvtool {

// Adds "textdb" and its commands to app; each command's callback runs it on console.
void addTextDbCommands(CLI::App& app, Console& console);

// "textdb export DATABASE OUT" and "textdb import DATABASE IN [--dry-run] [--skip-problems] [--by-key]",
// added to the group.
void addTextDbExportCommand(CLI::App& group, Console& console);
void addTextDbImportCommand(CLI::App& group, Console& console);

} // namespace kvtool
