// SPDX-License-Identifier: MIT
#include "textdb_commands.h"

namespace kvtool {

void addTextDbCommands(CLI::App& app, Console& /*console*/)
{
    CLI::App* group = app.add_subcommand("textdb", "Commands for the text database (textdb_XX.def)");
    group->require_subcommand(1);
}

} // namespace kvtool
