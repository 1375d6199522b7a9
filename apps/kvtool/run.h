// SPDX-License-Identifier: MIT
#pragma once
// The whole program: parses the arguments (UTF-8, without the program's name) and runs the
// command they name. Returns the exit status.
#include <ostream>
#include <string>
#include <vector>

namespace kvtool {

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace kvtool
