// SPDX-License-Identifier: MIT
#include "klz/plan_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv::klz {

double roundStep(double wanted) noexcept
{
    if (!(wanted > 0) || !std::isfinite(wanted))
        return 1;
    wanted = std::max(wanted, std::numeric_limits<double>::min());
    double power = std::pow(10.0, std::floor(std::log10(wanted)));
    // log10 and pow round: step back or on by one decade where they landed on the wrong side.
    if (power > wanted)
        power /= 10;
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= wanted * (1 - 1e-12))
            return factor * power;
    return 10 * power;
}

} // namespace kv::klz
