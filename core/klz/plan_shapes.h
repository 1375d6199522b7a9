// SPDX-License-Identifier: MIT
#pragma once
// The plan of an object's collision primitives: what each record's fields place in the view from
// above (X to the right, Z up) and in the view from the side (X to the right, Y up). Only what the
// record layouts state is placed; nothing is guessed.
#include "klz/primitive_kind.h"
#include "text/field_text.h"

#include <array>
#include <cstdint>
#include <span>

namespace kv::klz {

enum class PlanView : std::uint8_t { Top, Side }; // Top: (X, Z); Side: (X, Y)

enum class PlanOutline : std::uint8_t {
    None,      // nothing but the marked centre, if any
    Rectangle, // [minU, maxU] x [minV, maxV]
    Circle,    // the circle inscribed in [minU, maxU] x [minV, maxV]
    Band,      // [minU, maxU] across the whole height of the view
};

struct PlanPoint {
    double u = 0;
    double v = 0;
};

// One shape in one view, in world coordinates: u along X, v along Z (top) or Y (side).
struct PlanFigure {
    PlanOutline outline = PlanOutline::None;
    double minU = 0;
    double minV = 0;
    double maxU = 0;
    double maxV = 0;
    bool hasCentre = false; // a marked point: the rotated box's centre, the plane's clip centre
    PlanPoint centre;
};

enum class PlanStatus : std::uint8_t {
    Drawn,    // placed in both views
    NotDrawn, // a value that places it is not finite, or its radius is negative
    Unplaced, // a face: it names vertices of a model that is not read
};

struct PlanShape {
    PlanStatus status = PlanStatus::Unplaced;
    bool dashed = false; // the outline bounds the shape (a rotated box whose rotation is not read)
    std::array<PlanFigure, 2> figures{}; // by PlanView

    const PlanFigure& in(PlanView view) const noexcept { return figures[static_cast<std::size_t>(view)]; }
};

// The shape of one record from its field values, in the order of the kind's field table (as
// readFields returns them). A box is the rectangle between its corner points; a rotated box the
// dashed rectangle of its smallest and largest X, Y and Z with its centre marked; a sphere a
// circle of its radius in both views; a cylinder a circle around its X–Z position from above
// and a band of its diameter from the side; a two-sided plane a mark at its clip centre (its
// extents carry no stated sign). A value count that does not match the table is NotDrawn.
PlanShape planShape(PrimitiveKind kind, std::span<const FieldValue> values) noexcept;

// The colour of the kind's shapes in the plan and in its glTF export: red, green and blue (sRGB).
constexpr std::array<std::uint8_t, 3> planKindRgb(PrimitiveKind kind) noexcept
{
    switch (kind) {
    case PrimitiveKind::Face: return {128, 128, 128};
    case PrimitiveKind::Box: return {30, 90, 220};
    case PrimitiveKind::RotatedBox: return {150, 50, 190};
    case PrimitiveKind::Cylinder: return {205, 120, 0};
    case PrimitiveKind::Plane: return {0, 140, 150};
    case PrimitiveKind::Sphere: return {20, 150, 60};
    }
    return {0, 0, 0};
}

// The field-table rows whose values place the kind's shape (the plane's extents included, shown
// beside its mark), in table order; empty for faces.
std::span<const int> planFieldRows(PrimitiveKind kind) noexcept;

// The world rectangle that holds every figure of one view; a band adds its U range only.
struct PlanExtent {
    bool hasU = false;
    bool hasV = false;
    double minU = 0;
    double minV = 0;
    double maxU = 0;
    double maxV = 0;

    void include(const PlanFigure& figure) noexcept;

private:
    void widenU(double low, double high) noexcept;
    void widenV(double low, double high) noexcept;
};

} // namespace kv::klz
