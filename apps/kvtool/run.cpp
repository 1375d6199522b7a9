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

// Registers the commands of the three file types on one CLI11 app, parses the arguments and turns
// the outcome into an exit status, which a command that ran leaves in console.status.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    Console console{out, err};
    CLI::App app{"kvtool: dump, change, compare, export and import the collision tree (tree.klz), the car\n"
                 "index (carindex.def) and the text databases (textdb_XX.def).\n"
                 "Exit status: 0 done or identical, 1 refused or different, 2 usage error or unreadable input.",
                 "kvtool"};
    app.require_subcommand(1);
    addKlzCommands(app, console);
    addCarIndexCommands(app, console);
    addTextDbCommands(app, console);

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // The commands' callbacks run within this parse, so what they throw is caught here too and
    // becomes Exit::Unusable.
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // A request for help also arrives as a ParseError, but with code 0; CLI11's other codes
        // all become Exit::Unusable.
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
