// SPDX-License-Identifier: MIT
#pragma once
// kvtool's commands for the collision tree (tree.klz).
#include "console.h"

#include <CLI/CLI.hpp>

namespace kvtool {

// Adds "klz" and its commands to app; each command's callback runs it on console.
void addKlzCommands(CLI::App& app, Console& console);

} // namespace kvtool
