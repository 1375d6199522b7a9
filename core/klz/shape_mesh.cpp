// SPDX-License-Identifier: MIT
#include "klz/shape_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kv::klz {

namespace {

constexpr double FloatMax = std::numeric_limits<float>::max();

// A length kept inside the single range, so that every mesh value stays finite.
float single(double value) noexcept { return static_cast<float>(std::clamp(value, -FloatMax, FloatMax)); }

class MeshBuilder {
public:
    explicit MeshBuilder(std::array<double, 3> origin) { mesh_.origin = origin; }

    std::uint16_t vertex(double x, double y, double z, double nx, double ny, double nz)
    {
        const MeshVector p{single(x), single(y), single(z)};
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        mesh_.positions.push_back(p);
        mesh_.normals.push_back({static_cast<float>(nx / length), static_cast<float>(ny / length),
                                 static_cast<float>(nz / length)});
        for (std::size_t i = 0; i < 3; ++i) {
            mesh_.min[i] = mesh_.positions.size() == 1 ? p[i] : std::min(mesh_.min[i], p[i]);
            mesh_.max[i] = mesh_.positions.size() == 1 ? p[i] : std::max(mesh_.max[i], p[i]);
        }
        return static_cast<std::uint16_t>(mesh_.positions.size() - 1);
    }

    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
    }

    ShapeMesh take(bool twoSided = false)
    {
        mesh_.twoSided = twoSided;
        return std::move(mesh_);
    }

private:
    ShapeMesh mesh_;
};

// A box of the given half sizes around the origin: four vertices of its own on each face, so
// that each face has its flat normal.
ShapeMesh boxMesh(std::array<double, 3> origin, std::array<double, 3> half)
{
    MeshBuilder b(origin);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // u, v, axis are right-handed: corners counter-clockwise around +axis.
        const std::size_t u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (double sign : {1.0, -1.0}) {
            std::array<std::uint16_t, 4> corner{};
            constexpr std::array<std::array<double, 2>, 4> Around = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
            for (std::size_t k = 0; k < 4; ++k) {
                // Around -axis the same corners run the other way.
                const auto& uv = Around[sign > 0 ? k : 3 - k];
                std::array<double, 3> p{}, n{};
                p[axis] = sign * half[axis];
                p[u] = uv[0] * half[u];
                p[v] = uv[1] * half[v];
                n[axis] = sign;
                corner[k] = b.vertex(p[0], p[1], p[2], n[0], n[1], n[2]);
            }
            b.triangle(corner[0], corner[1], corner[2]);
            b.triangle(corner[0], corner[2], corner[3]);
        }
    }
    return b.take();
}

// The angle of segment j around Y, running from +X towards −Z, so that with Y up the segments
// turn counter-clockwise seen from above.
double around(int j) noexcept { return 2 * std::numbers::pi * j / MeshSegments; }

ShapeMesh sphereMesh(std::array<double, 3> origin, double radius)
{
    MeshBuilder b(origin);
    std::vector<std::uint16_t> grid;
    for (int i = 0; i <= MeshRings; ++i) {
        const double polar = std::numbers::pi * i / MeshRings;
        for (int j = 0; j <= MeshSegments; ++j) {
            const double nx = std::sin(polar) * std::cos(around(j)), ny = std::cos(polar),
                         nz = -std::sin(polar) * std::sin(around(j));
            grid.push_back(b.vertex(radius * nx, radius * ny, radius * nz, nx, ny, nz));
        }
    }
    const auto at = [&](int i, int j) { return grid[static_cast<std::size_t>(i * (MeshSegments + 1) + j)]; };
    for (int i = 0; i < MeshRings; ++i)
        for (int j = 0; j < MeshSegments; ++j) {
            // Seen from outside: row i above row i + 1, segment j + 1 to the right of j.
            if (i > 0)
                b.triangle(at(i, j), at(i + 1, j), at(i, j + 1));
            if (i + 1 < MeshRings)
                b.triangle(at(i, j + 1), at(i + 1, j), at(i + 1, j + 1));
        }
    return b.take();
}

ShapeMesh cylinderMesh(std::array<double, 3> origin, double radius, double halfHeight)
{
    MeshBuilder b(origin);
    std::vector<std::uint16_t> low, high;
    for (int j = 0; j <= MeshSegments; ++j) {
        const double c = std::cos(around(j)), s = -std::sin(around(j));
        low.push_back(b.vertex(radius * c, -halfHeight, radius * s, c, 0, s));
        high.push_back(b.vertex(radius * c, halfHeight, radius * s, c, 0, s));
    }
    for (std::size_t j = 0; j < static_cast<std::size_t>(MeshSegments); ++j) {
        b.triangle(high[j], low[j], low[j + 1]);
        b.triangle(high[j], low[j + 1], high[j + 1]);
    }
    // The two ends, each a fan around its centre with its own flat normal.
    for (double sign : {1.0, -1.0}) {
        const std::uint16_t centre = b.vertex(0, sign * halfHeight, 0, 0, sign, 0);
        std::vector<std::uint16_t> rim;
        for (int j = 0; j <= MeshSegments; ++j)
            rim.push_back(b.vertex(radius * std::cos(around(j)), sign * halfHeight, -radius * std::sin(around(j)), 0,
                                   sign, 0));
        for (std::size_t j = 0; j < static_cast<std::size_t>(MeshSegments); ++j) {
            if (sign > 0)
                b.triangle(centre, rim[j], rim[j + 1]);
            else
                b.triangle(centre, rim[j + 1], rim[j]);
        }
    }
    return b.take();
}

ShapeMesh planeMark(std::array<double, 3> origin)
{
    MeshBuilder b(origin);
    const double h = PlaneMarkSide / 2;
    // Counter-clockwise seen from above (+Y).
    const std::uint16_t a = b.vertex(-h, 0, -h, 0, 1, 0), c = b.vertex(-h, 0, h, 0, 1, 0),
                        d = b.vertex(h, 0, h, 0, 1, 0), e = b.vertex(h, 0, -h, 0, 1, 0);
    b.triangle(a, c, d);
    b.triangle(a, d, e);
    return b.take(true);
}

double middle(double low, double high) noexcept { return low / 2 + high / 2; }
double halfOf(double low, double high) noexcept { return high / 2 - low / 2; }

} // namespace

CylinderSpan cylinderSpan(const ObjectPlan& plan) noexcept
{
    PlanExtent side;
    for (const PlanEntry& entry : plan.entries)
        if (entry.shape.status == PlanStatus::Drawn && entry.kind != PrimitiveKind::Cylinder)
            side.include(entry.shape.in(PlanView::Side));
    return {side.hasV, side.minV, side.maxV};
}

std::optional<ShapeMesh> shapeMesh(const PlanEntry& entry, const CylinderSpan& span)
{
    if (entry.shape.status != PlanStatus::Drawn)
        return std::nullopt;
    const PlanFigure& top = entry.shape.in(PlanView::Top);   // u: X, v: Z
    const PlanFigure& side = entry.shape.in(PlanView::Side); // u: X, v: Y
    switch (entry.kind) {
    case PrimitiveKind::Face: break;
    case PrimitiveKind::Box:
        return boxMesh({middle(top.minU, top.maxU), middle(side.minV, side.maxV), middle(top.minV, top.maxV)},
                       {halfOf(top.minU, top.maxU), halfOf(side.minV, side.maxV), halfOf(top.minV, top.maxV)});
    case PrimitiveKind::RotatedBox: {
        // The bounds, around the stored centre; the centre need not lie inside them.
        const std::array<double, 3> centre{top.centre.u, side.centre.v, top.centre.v};
        const std::array<double, 3> low{top.minU, side.minV, top.minV}, high{top.maxU, side.maxV, top.maxV};
        ShapeMesh mesh = boxMesh({0, 0, 0}, {halfOf(low[0], high[0]), halfOf(low[1], high[1]), halfOf(low[2], high[2])});
        // The box built around its middle, moved to lie around the centre instead.
        for (MeshVector& p : mesh.positions)
            for (std::size_t i = 0; i < 3; ++i)
                p[i] = single((p[i] > 0 ? high[i] : low[i]) - centre[i]);
        for (std::size_t i = 0; i < 3; ++i) {
            mesh.min[i] = single(low[i] - centre[i]);
            mesh.max[i] = single(high[i] - centre[i]);
        }
        mesh.origin = centre;
        return mesh;
    }
    case PrimitiveKind::Sphere:
        return sphereMesh({middle(top.minU, top.maxU), middle(side.minV, side.maxV), middle(top.minV, top.maxV)},
                          halfOf(top.minU, top.maxU));
    case PrimitiveKind::Cylinder: {
        const double radius = halfOf(top.minU, top.maxU);
        const bool spans = span.known && span.maxY > span.minY;
        const double y = spans ? middle(span.minY, span.maxY) : (span.known ? span.minY : 0);
        return cylinderMesh({middle(top.minU, top.maxU), y, middle(top.minV, top.maxV)}, radius,
                            spans ? halfOf(span.minY, span.maxY) : radius);
    }
    case PrimitiveKind::Plane:
        return planeMark({top.centre.u, side.centre.v, top.centre.v});
    }
    return std::nullopt;
}

NotDrawnReason notDrawnReason(const PlanEntry& entry) noexcept
{
    if (!entry.inFile)
        return NotDrawnReason::OutsideFile;
    const std::size_t rows = std::min(planFieldRows(entry.kind).size(), MaxPlanRows);
    // The plane's extents do not place it: only its clip centre, the last three rows.
    const std::size_t first = entry.kind == PrimitiveKind::Plane ? rows - 3 : 0;
    for (std::size_t i = first; i < rows; ++i)
        if (!std::isfinite(entry.placing[i].asF32()))
            return NotDrawnReason::NotFinite;
    return NotDrawnReason::NegativeRadius;
}

} // namespace kv::klz
