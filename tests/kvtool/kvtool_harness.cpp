// SPDX-License-Identifier: MIT
#include "kvtool_harness.h"

#include "kvtool/run.h"

#include <sstream>

namespace kvtest {

// Hands kvtool string streams, so a test can compare output and messages as text beside the exit
// status.
KvtoolRun runKvtool(const std::vector<std::string>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = kvtool::run(arguments, out, err);
    return {status, out.str(), err.str()};
}

} // namespace kvtest
