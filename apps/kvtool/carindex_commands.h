// SPDX-License-Identifier: MIT
#pragma once
// kvtool's commands for the car index (carindex.def).
#include "console.h"

#include <CLI/CLI.hpp>

namespace kvtool {

// Adds "carindex" and its commands to app; each command's callback runs it on console.
void addCarIndexCommands(CLI::App& app, Console& console);

} // namespace kvtool
