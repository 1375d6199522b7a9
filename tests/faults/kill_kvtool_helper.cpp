// SPDX-License-Identifier: MIT
// One kvtool command for the kill test: kill_kvtool_helper <kvtool's arguments>. Writes one byte
// to standard output right before the command starts, so that the parent can time its kill from
// there; the command's own output is kept, not printed. Exits with the command's status.
#include "kvtool/run.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::fputc('R', stdout);
    std::fflush(stdout);
    std::ostringstream out;
    std::ostringstream err;
    return kvtool::run(arguments, out, err);
}
