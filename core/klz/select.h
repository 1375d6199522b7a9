// SPDX-License-Identifier: MIT
#pragma once
// Selecting an object: the six section scans that give its records of every kind.
#include "io/byte_source.h"
#include "io/expected.h"
#include "klz/document.h"
#include "klz/klz_error.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kv::klz {

// The kinds in the order in which a selection scans their sections and fills their lists.
inline constexpr std::array<PrimitiveKind, 6> SelectionScanOrder = {
    PrimitiveKind::RotatedBox, PrimitiveKind::Face, PrimitiveKind::Box,
    PrimitiveKind::Sphere, PrimitiveKind::Plane, PrimitiveKind::Cylinder,
};

// An object's record positions, one list per kind, indexed by kindIndex, each in file order.
using ObjectPositions = std::array<std::vector<std::int32_t>, 6>;

// Runs collectPrimitives for every kind in SelectionScanOrder. A scan that fails fails the whole
// selection: its error says which kind's scan failed and where, and no list is returned.
Expected<ObjectPositions, KlzError> selectObject(const KlzDocument& document, ByteSource& source,
                                                 std::int32_t objectIndex);

// Opens document.Path for reading, selects as above, closes it, and replaces the document's six
// position lists with the result. After a failure all six lists are empty: a kind's list is
// either complete or empty, never the part of a scan that ran before the failure.
Expected<void, KlzError> selectObject(KlzDocument& document, std::int32_t objectIndex);

} // namespace kv::klz
