// SPDX-License-Identifier: MIT
#pragma once
// Round numbers for the plan's grid and scale bar.
namespace kv::klz {

// The smallest of 1, 2 and 5 times a power of ten that is at least wanted; 1 for a wanted value
// that is not a positive finite number.
double roundStep(double wanted) noexcept;

} // namespace kv::klz
