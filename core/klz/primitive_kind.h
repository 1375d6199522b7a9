// SPDX-License-Identifier: MIT
#pragma once
// The six kinds of collision primitive, in the file's section order, with their record layouts.
#include <array>
#include <cstdint>
#include <string_view>

namespace kv::klz {

enum class PrimitiveKind : std::uint8_t { Face, Box, RotatedBox, Cylinder, Plane, Sphere };

// Section order: faces, boxes, rotated boxes, cylinders, planes, spheres.
inline constexpr std::array<PrimitiveKind, 6> AllKinds = {
    PrimitiveKind::Face, PrimitiveKind::Box, PrimitiveKind::RotatedBox,
    PrimitiveKind::Cylinder, PrimitiveKind::Plane, PrimitiveKind::Sphere,
};

struct LinkField {
    int offset; // record offset of the object link
    int width;  // bytes: 2 for faces, 4 for every other kind
};

constexpr int recordSize(PrimitiveKind kind) noexcept
{
    switch (kind) {
    case PrimitiveKind::Face: return 32;
    case PrimitiveKind::Box: return 32;
    case PrimitiveKind::RotatedBox: return 184;
    case PrimitiveKind::Cylinder: return 20;
    case PrimitiveKind::Plane: return 160;
    case PrimitiveKind::Sphere: return 24;
    }
    return 0;
}

constexpr LinkField linkField(PrimitiveKind kind) noexcept
{
    return kind == PrimitiveKind::Face ? LinkField{6, 2} : LinkField{4, 4};
}

// Offset of the kind's count field from CollisionBase (counts stand in the order faces,
// rotated boxes, boxes, spheres, planes, cylinders, 8 bytes apart).
constexpr int countFieldOffset(PrimitiveKind kind) noexcept
{
    switch (kind) {
    case PrimitiveKind::Face: return 48;
    case PrimitiveKind::RotatedBox: return 56;
    case PrimitiveKind::Box: return 64;
    case PrimitiveKind::Sphere: return 72;
    case PrimitiveKind::Plane: return 80;
    case PrimitiveKind::Cylinder: return 88;
    }
    return 0;
}

constexpr std::size_t kindIndex(PrimitiveKind kind) noexcept { return static_cast<std::size_t>(kind); }

} // namespace kv::klz
