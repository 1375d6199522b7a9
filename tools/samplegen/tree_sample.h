// SPDX-License-Identifier: MIT
#pragma once
// A synthetic collision tree ("tree.klz"): header, object table and records, collision header,
// intermediate table and the six primitive sections, each record tied to an existing object.
#include "byte_sink.h"

#include <array>
#include <cstdint>

namespace kvsamples {

struct TreeShape {
    std::int32_t objectCount = 0;
    std::int32_t tableCountA = 0;
    std::int32_t tableCountB = 0;
    // Record counts in section order: faces, boxes, rotated boxes, cylinders, planes, spheres.
    std::array<std::int32_t, 6> counts{};
    std::uint64_t seed = 1;
};

// A few dozen objects and a few primitives of every kind.
TreeShape smallTreeShape();
// 30 000 objects and 1 000 000 primitives.
TreeShape largeTreeShape();

Bytes buildTree(const TreeShape& shape);

} // namespace kvsamples
