// SPDX-License-Identifier: MIT
#include "klz_commands.h"

namespace kvtool {

void addKlzCommands(CLI::App& app, Console& /*console*/)
{
    CLI::App* group = app.add_subcommand("klz", "Commands for the collision tree (tree.klz)");
    group->require_subcommand(1);
}

} // namespace kvtool
