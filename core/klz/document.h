// SPDX-License-Identifier: MIT
#pragma once
// KlzDocument: the state of one opened collision-tree file, and the arithmetic over it.
#include "klz/primitive_kind.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::klz {

struct KlzDocument {
    std::filesystem::path Path;

    std::int32_t CollisionBase = 0;
    std::int32_t ObjectCount = 0;
    std::int32_t TableCountA = 0;
    std::int32_t TableCountB = 0;

    std::int32_t FaceCount = 0;
    std::int32_t RotatedBoxCount = 0;
    std::int32_t BoxCount = 0;
    std::int32_t SphereCount = 0;
    std::int32_t PlaneCount = 0;
    std::int32_t CylinderCount = 0;

    // 1-based positions of each section's first record.
    std::int32_t FaceStart = 0;
    std::int32_t BoxStart = 0;
    std::int32_t RotatedBoxStart = 0;
    std::int32_t CylinderStart = 0;
    std::int32_t PlaneStart = 0;
    std::int32_t SphereStart = 0;

    std::vector<std::int32_t> ObjectOffsets;
    std::vector<std::u16string> ObjectNames; // 30 characters each, taken whole

    // Record positions of the selected object's records, in file order.
    std::vector<std::int32_t> FacePositions;
    std::vector<std::int32_t> BoxPositions;
    std::vector<std::int32_t> RotatedBoxPositions;
    std::vector<std::int32_t> CylinderPositions;
    std::vector<std::int32_t> PlanePositions;
    std::vector<std::int32_t> SpherePositions;
};

std::int32_t recordCount(const KlzDocument& document, PrimitiveKind kind) noexcept;
std::int32_t sectionStart(const KlzDocument& document, PrimitiveKind kind) noexcept;
// sectionStart + recordSize·j, in 64 bits so that no caller can overflow.
std::int64_t recordPosition(const KlzDocument& document, PrimitiveKind kind, std::int64_t j) noexcept;
std::vector<std::int32_t>& positions(KlzDocument& document, PrimitiveKind kind) noexcept;
const std::vector<std::int32_t>& positions(const KlzDocument& document, PrimitiveKind kind) noexcept;

// The members that hold a kind's count and start, for the code that fills them.
std::int32_t& countField(KlzDocument& document, PrimitiveKind kind) noexcept;
std::int32_t& startField(KlzDocument& document, PrimitiveKind kind) noexcept;

} // namespace kv::klz
