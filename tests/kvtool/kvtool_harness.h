// SPDX-License-Identifier: MIT
#pragma once
// Runs kvtool in-process: its exit status and what it wrote to each stream.
#include <string>
#include <vector>

namespace kvtest {

struct KvtoolRun {
    int status = 0;
    std::string out;
    std::string err;
};

KvtoolRun runKvtool(const std::vector<std::string>& arguments);

} // namespace kvtest
