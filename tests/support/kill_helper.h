// SPDX-License-Identifier: MIT
#pragma once
// Runs a helper program that writes one byte to its standard output right before the operation
// it was started for, and kills it (SIGKILL; on Windows TerminateProcess) a given time after that
// byte: the kill tests' one runner.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kvtest {

struct HelperRun {
    bool killed = false; // the kill ended the helper, not its own exit
    int exitCode = -1;
    std::chrono::microseconds afterStart{}; // from the start byte to the helper's end
};

// Starts helper with arguments, waits for its start byte, then, when kill, waits delay (spinning,
// for microsecond delays), kills it; reaps it in any case.
HelperRun runHelper(const std::filesystem::path& helper, const std::vector<std::string>& arguments,
                    std::chrono::microseconds delay, bool kill);

} // namespace kvtest
