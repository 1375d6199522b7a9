// SPDX-License-Identifier: MIT
#pragma once
// An object's collision shapes as triangle meshes, placed where the plan places them and in the
// file's own coordinates and units. Each mesh lies around its own origin, which the plan's
// figures place in the world:
// - a box: the box between its corner points, around its middle;
// - a rotated box: the box of its smallest and largest X, Y and Z, around its stored centre; its
//   rotation is not among the fields the layout states, so the mesh bounds the shape;
// - a sphere: a sphere of its radius around its centre;
// - a cylinder: a vertical cylinder around its X–Z position; its record gives no height, so it
//   spans the Y range of the object's other shapes, as the plan's side view draws it across the
//   whole view (without any, it is as high as it is wide, around Y = 0);
// - a two-sided plane: a small horizontal square at its clip centre, a mark as in the plan (its
//   extents carry no stated sign).
// Faces are left out: their vertices lie in the scene model.
#include "klz/object_plan.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kv::klz {

using MeshVector = std::array<float, 3>;

struct ShapeMesh {
    std::array<double, 3> origin{};     // where the mesh's (0, 0, 0) lies, in file coordinates
    std::vector<MeshVector> positions;  // relative to origin
    std::vector<MeshVector> normals;    // of unit length, one per position
    std::vector<std::uint16_t> indices; // triangles, counter-clockwise seen from outside
    MeshVector min{};                   // of positions, component by component
    MeshVector max{};
    bool twoSided = false;              // a flat mark seen from both sides
};

// Around a sphere or a cylinder, and from pole to pole of a sphere.
inline constexpr int MeshSegments = 24;
inline constexpr int MeshRings = 12;
// The side of a two-sided plane's mark.
inline constexpr double PlaneMarkSide = 1.0;

// The Y range a cylinder spans: the side view's extent of the object's other drawn shapes.
struct CylinderSpan {
    bool known = false;
    double minY = 0;
    double maxY = 0;
};
CylinderSpan cylinderSpan(const ObjectPlan& plan) noexcept;

// The mesh of one drawn record; nothing for a face or a record that is not drawn.
std::optional<ShapeMesh> shapeMesh(const PlanEntry& entry, const CylinderSpan& span);

// Why a record is not drawn.
enum class NotDrawnReason : std::uint8_t {
    OutsideFile,    // the record does not lie wholly inside the file
    NotFinite,      // a value that places it is not a finite number
    NegativeRadius, // a sphere's or a cylinder's radius is negative
};
NotDrawnReason notDrawnReason(const PlanEntry& entry) noexcept;

} // namespace kv::klz
