// SPDX-License-Identifier: MIT
#include "klz_commands.h"

#include "klz_gltf_command.h"

namespace kvtool {

void addKlzCommands(CLI::App& app, Console& console)
{
    CLI::App* group = app.add_subcommand("klz", "Commands for the collision tree (tree.klz)");
    group->require_subcommand(1);
    addKlzGltfCommand(*group, console);
}

} // namespace kvtool
