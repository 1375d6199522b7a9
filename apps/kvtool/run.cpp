// SPDX-License-Identifier: MIT
#include "run.h"

#include "carindex_commands.h"
#include "console.h"
#include "klz_commands.h"
#include "textdb_commands.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <new>

namespace kvtool {

// Builds the command tree, checks the leading command names, then lets CLI11 parse and run the
// chosen command's callback. Callbacks return nothing: they leave their result in console.status,
// which becomes the exit status unless an exception sets it.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // Declared before app, since the callbacks hold references to it.
    Console console{out, err};
    CLI::App app{"kvtool: dump, change, compare, export and import the collision tree (tree.klz), the car\n"
                 "index (carindex.def) and the text databases (textdb_XX.def).\n"
                 "Exit status: 0 done or identical, 1 refused or different, 2 usage error or unreadable input.",
                 "kvtool"};
    // Options start with - or -- on every system: "/data/db.def" is a path.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("kvtool ") + KV_VERSION);
    app.require_subcommand(1);
    addKlzCommands(app, console);
    addCarIndexCommands(app, console);
    addTextDbCommands(app, console);

    // A command name CLI11 does not know would be told as a missing one.
    CLI::App* level = &app;
    // Walks down one level per name and stops at the first option or at a command without
    // subcommands. For "textdb export a.def b.po" it goes to textdb, then export, and leaves a.def
    // to CLI11.
    for (const std::string& argument : arguments) {
        if (argument.starts_with("-") || level->get_subcommands({}).empty())
            break;
        CLI::App* next = nullptr;
        // The empty filter gives the defined subcommands; without an argument the call would give
        // the parsed ones.
        for (CLI::App* command : level->get_subcommands({}))
            if (command->get_name() == argument)
                next = command;
        if (!next) {
            std::string names;
            for (const CLI::App* command : level->get_subcommands({}))
                names += (names.empty() ? "" : ", ") + command->get_name();
            err << "kvtool: unknown command " << quotedCut(argument) << " (commands here: " << names << ")\n"
                << "Run with --help for more information.\n";
            return static_cast<int>(Exit::Unusable);
        }
        level = next;
    }

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        // Runs the callbacks too, so the handlers below also catch what a command throws.
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // --help and --version arrive here as well, with code 0. CLI11's own error codes are
        // folded into one status.
        const int code = app.exit(error, out, err);
        return code == 0 ? 0 : static_cast<int>(Exit::Unusable);
    } catch (const std::bad_alloc&) {
        err << "kvtool: out of memory\n";
        return static_cast<int>(Exit::Unusable);
    } catch (const std::exception& error) {
        err << "kvtool: " << error.what() << '\n';
        return static_cast<int>(Exit::Unusable);
    }
    return static_cast<int>(console.status);
}

} // namespace kvtool
