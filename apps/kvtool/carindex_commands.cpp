// SPDX-License-Identifier: MIT
#include "carindex_commands.h"

namespace kvtool {

void addCarIndexCommands(CLI::App& app, Console& /*console*/)
{
    CLI::App* group = app.add_subcommand("carindex", "Commands for the car index (carindex.def)");
    group->require_subcommand(1);
}

} // namespace kvtool
