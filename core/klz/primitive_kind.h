// SPDX-License-Identifier: MIT
#pragma once
// The six kinds of collision primitive, in the file's section order, with their record layouts,
// their captions and their words.
#include <array>
#include <cstdint>
#include <optional>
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

// The kind as the main window's kind button, the plan window and the glTF export name it.
constexpr std::u16string_view kindCaption(PrimitiveKind kind) noexcept
{
    switch (kind) {
    case PrimitiveKind::Face: return u"Из scene.4ds";
    case PrimitiveKind::Box: return u"Куб";
    case PrimitiveKind::RotatedBox: return u"Рот. куб";
    case PrimitiveKind::Cylinder: return u"Цилиндр";
    case PrimitiveKind::Plane: return u"Плоскость";
    case PrimitiveKind::Sphere: return u"Сфера";
    }
    return {};
}

// The kind as one English word: kvtool's dumps, diffs and patches and the glTF record address.
constexpr std::string_view kindWord(PrimitiveKind kind) noexcept
{
    switch (kind) {
    case PrimitiveKind::Face: return "Face";
    case PrimitiveKind::Box: return "Box";
    case PrimitiveKind::RotatedBox: return "RotatedBox";
    case PrimitiveKind::Cylinder: return "Cylinder";
    case PrimitiveKind::Plane: return "Plane";
    case PrimitiveKind::Sphere: return "Sphere";
    }
    return {};
}

// The kind a word names (exactly, case included), or none.
constexpr std::optional<PrimitiveKind> kindOfWord(std::string_view word) noexcept
{
    for (PrimitiveKind kind : AllKinds)
        if (word == kindWord(kind))
            return kind;
    return std::nullopt;
}

} // namespace kv::klz
