// SPDX-License-Identifier: MIT
#include "klz/plan_shapes.h"

#include "klz/field_tables.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kv::klz {

namespace {

// The table row of a named field; a name that is not in the table does not compile.
constexpr int rowOf(PrimitiveKind kind, std::string_view name)
{
    // The returned textBoxIndex also serves as the index into a record's values, so the values
    // must be in that same order.
    for (const FieldSpec& field : fieldTableOf(kind))
        if (field.name == name)
            return field.textBoxIndex;
    throw "no such field";
}

// Holds row indexes, not coordinates; boxShape looks the coordinates up for each record.
struct Corners {
    int minX, minY, minZ, maxX, maxY, maxZ;
};

constexpr Corners cornersOf(PrimitiveKind kind)
{
    return {rowOf(kind, "minX"), rowOf(kind, "minY"), rowOf(kind, "minZ"),
            rowOf(kind, "maxX"), rowOf(kind, "maxY"), rowOf(kind, "maxZ")};
}

constexpr Corners BoxCorners = cornersOf(PrimitiveKind::Box);
constexpr Corners RotatedBoxCorners = cornersOf(PrimitiveKind::RotatedBox);
constexpr std::array<int, 3> RotatedBoxCentre = {rowOf(PrimitiveKind::RotatedBox, "boxCentre[0]"),
                                                 rowOf(PrimitiveKind::RotatedBox, "boxCentre[1]"),
                                                 rowOf(PrimitiveKind::RotatedBox, "boxCentre[2]")};
// Read by position in planShape: x, y, z, then the radius at index 3.
constexpr std::array<int, 4> SphereRows = {rowOf(PrimitiveKind::Sphere, "centreX"),
                                           rowOf(PrimitiveKind::Sphere, "centreY"),
                                           rowOf(PrimitiveKind::Sphere, "centreZ"),
                                           rowOf(PrimitiveKind::Sphere, "radius")};
// No y row is used for a cylinder, which is why its side view is a band without limits in v.
constexpr std::array<int, 3> CylinderRows = {rowOf(PrimitiveKind::Cylinder, "x"), rowOf(PrimitiveKind::Cylinder, "z"),
                                             rowOf(PrimitiveKind::Cylinder, "radius")};
constexpr std::array<int, 3> PlaneCentre = {rowOf(PrimitiveKind::Plane, "clipCentre[0]"),
                                            rowOf(PrimitiveKind::Plane, "clipCentre[1]"),
                                            rowOf(PrimitiveKind::Plane, "clipCentre[2]")};

// The rows of the named fields, in table order: the values a hover lists beside the shape.
template <std::size_t N>
constexpr std::array<int, N> rowsOf(PrimitiveKind kind, const std::array<std::string_view, N>& names)
{
    std::array<int, N> rows{};
    for (std::size_t i = 0; i < N; ++i)
        rows[i] = rowOf(kind, names[i]);
    // After sorting, an index no longer tells which field it stands for. Geometry therefore uses
    // the unsorted row arrays above, and the sorted ones serve for listing and for finiteness
    // checks.
    std::sort(rows.begin(), rows.end());
    return rows;
}

constexpr std::array<std::string_view, 6> CornerNames = {"minX", "minY", "minZ", "maxX", "maxY", "maxZ"};

constexpr auto BoxPlacing = rowsOf(PrimitiveKind::Box, CornerNames);
constexpr auto RotatedBoxPlacing =
    rowsOf(PrimitiveKind::RotatedBox, std::array<std::string_view, 9>{"minX", "minY", "minZ", "maxX", "maxY", "maxZ",
                                                                     "boxCentre[0]", "boxCentre[1]", "boxCentre[2]"});
constexpr auto SpherePlacing =
    rowsOf(PrimitiveKind::Sphere, std::array<std::string_view, 4>{"centreX", "centreY", "centreZ", "radius"});
constexpr auto CylinderPlacing = rowsOf(PrimitiveKind::Cylinder, std::array<std::string_view, 3>{"x", "z", "radius"});
// The plane's extents are listed beside its mark, though they place nothing.
constexpr auto PlanePlacing = rowsOf(
    PrimitiveKind::Plane, std::array<std::string_view, 9>{"negOffsetX", "negOffsetZ", "negOffsetY", "posOffsetX",
                                                         "posOffsetZ", "posOffsetY", "clipCentre[0]", "clipCentre[1]",
                                                         "clipCentre[2]"});

// A view over one record's values that reads them by table row. It owns nothing, so the values
// must outlive it.
class Values {
public:
    explicit Values(std::span<const FieldValue> values) : values_(values) {}
    // There is no range check; planShape first makes sure that the value count equals the size of
    // the kind's field table.
    double operator[](int row) const noexcept { return values_[static_cast<std::size_t>(row)].asF32(); }

    // One NaN or infinity among the rows rejects the shape, which keeps such values out of the
    // minima and maxima of PlanExtent.
    bool finite(std::span<const int> rows) const noexcept
    {
        return std::all_of(rows.begin(), rows.end(), [this](int row) { return std::isfinite((*this)[row]); });
    }

private:
    std::span<const FieldValue> values_;
};

// The corners may come in either order: u0 = 5 and u1 = -2 give minU = -2 and maxU = 5.
PlanFigure rectangle(double u0, double v0, double u1, double v1) noexcept
{
    return {PlanOutline::Rectangle, std::min(u0, u1), std::min(v0, v1), std::max(u0, u1), std::max(v0, v1), false, {}};
}

// Stored as its bounding square: centre (10, 4) with radius 3 gives 7 to 13 in u and 1 to 7 in v.
// A negative radius would swap the bounds, so callers rule it out first.
PlanFigure circle(double u, double v, double radius) noexcept
{
    return {PlanOutline::Circle, u - radius, v - radius, u + radius, v + radius, false, {}};
}

// The zeros for v are fillers, not a position; PlanExtent::include leaves them out.
PlanFigure band(double u, double radius) noexcept
{
    return {PlanOutline::Band, u - radius, 0, u + radius, 0, false, {}};
}

// Only the centre counts here. The outline is None, so the zero bounds never reach the extent.
PlanFigure mark(double u, double v) noexcept { return {PlanOutline::None, 0, 0, 0, 0, true, {u, v}}; }

PlanShape drawn(PlanFigure top, PlanFigure side, bool dashed = false) noexcept
{
    return {PlanStatus::Drawn, dashed, {top, side}};
}

// Both views share x as u; the top view takes z as v and the side view takes y.
PlanShape boxShape(const Values& v, const Corners& c) noexcept
{
    return drawn(rectangle(v[c.minX], v[c.minZ], v[c.maxX], v[c.maxZ]),
                 rectangle(v[c.minX], v[c.minY], v[c.maxX], v[c.maxY]));
}

// No rotation is applied: the outline comes straight from the stored extents, and the dashes set
// it apart from a plain box. The centre is a stored value too, not the middle of those extents, so
// it may lie elsewhere.
PlanShape rotatedBoxShape(const Values& v) noexcept
{
    PlanShape shape = boxShape(v, RotatedBoxCorners);
    shape.dashed = true;
    const double x = v[RotatedBoxCentre[0]], y = v[RotatedBoxCentre[1]], z = v[RotatedBoxCentre[2]];
    shape.figures[0].hasCentre = shape.figures[1].hasCentre = true;
    shape.figures[0].centre = {x, z};
    shape.figures[1].centre = {x, y};
    return shape;
}

PlanShape notDrawn() noexcept { return {PlanStatus::NotDrawn, false, {}}; }

} // namespace

std::span<const int> planFieldRows(PrimitiveKind kind) noexcept
{
    switch (kind) {
    // With no rows, planEntry leaves all of a face's placing values at their defaults.
    case PrimitiveKind::Face: return {};
    case PrimitiveKind::Box: return BoxPlacing;
    case PrimitiveKind::RotatedBox: return RotatedBoxPlacing;
    case PrimitiveKind::Cylinder: return CylinderPlacing;
    case PrimitiveKind::Plane: return PlanePlacing;
    case PrimitiveKind::Sphere: return SpherePlacing;
    }
    return {};
}

PlanShape planShape(PrimitiveKind kind, std::span<const FieldValue> values) noexcept
{
    if (kind == PrimitiveKind::Face)
        return {};
    // This also catches an empty span, and it must come before any row is read through Values.
    if (values.size() != fieldTableOf(kind).size())
        return notDrawn();
    const Values v(values);
    switch (kind) {
    case PrimitiveKind::Face: break;
    case PrimitiveKind::Box:
        return v.finite(BoxPlacing) ? boxShape(v, BoxCorners) : notDrawn();
    case PrimitiveKind::RotatedBox:
        return v.finite(RotatedBoxPlacing) ? rotatedBoxShape(v) : notDrawn();
    case PrimitiveKind::Sphere: {
        const double r = v[SphereRows[3]];
        // The finiteness check is needed beside the sign check, because a NaN radius is not less
        // than 0. A radius of exactly 0 is accepted.
        if (!v.finite(SpherePlacing) || r < 0)
            return notDrawn();
        const double x = v[SphereRows[0]], y = v[SphereRows[1]], z = v[SphereRows[2]];
        return drawn(circle(x, z, r), circle(x, y, r));
    }
    case PrimitiveKind::Cylinder: {
        const double r = v[CylinderRows[2]];
        if (!v.finite(CylinderPlacing) || r < 0)
            return notDrawn();
        const double x = v[CylinderRows[0]], z = v[CylinderRows[1]];
        return drawn(circle(x, z, r), band(x, r));
    }
    case PrimitiveKind::Plane: {
        // Only the centre is checked, not all of PlanePlacing: a plane with a non-finite extent
        // still gets its mark.
        if (!v.finite(PlaneCentre))
            return notDrawn();
        const double x = v[PlaneCentre[0]], y = v[PlaneCentre[1]], z = v[PlaneCentre[2]];
        return drawn(mark(x, z), mark(x, y));
    }
    }
    return {};
}

// The first range is taken whole, so the initial bounds never count. Ranges 5 to 9 and then 2 to 6
// give 2 to 9, with no pull towards 0.
void PlanExtent::widenU(double low, double high) noexcept
{
    minU = hasU ? std::min(minU, low) : low;
    maxU = hasU ? std::max(maxU, high) : high;
    hasU = true;
}

// Kept apart from hasU because a band widens u alone; with nothing but bands, hasV stays false and
// minV and maxV hold no range.
void PlanExtent::widenV(double low, double high) noexcept
{
    minV = hasV ? std::min(minV, low) : low;
    maxV = hasV ? std::max(maxV, high) : high;
    hasV = true;
}

void PlanExtent::include(const PlanFigure& figure) noexcept
{
    if (figure.outline != PlanOutline::None) {
        widenU(figure.minU, figure.maxU);
        if (figure.outline != PlanOutline::Band)
            widenV(figure.minV, figure.maxV);
    }
    // Tested separately from the outline since a rotated box has both, and its centre may widen
    // the extent beyond its rectangle.
    if (figure.hasCentre) {
        widenU(figure.centre.u, figure.centre.u);
        widenV(figure.centre.v, figure.centre.v);
    }
}

} // namespace kv::klz
