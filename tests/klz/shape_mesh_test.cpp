// SPDX-License-Identifier: MIT
// The shapes' meshes from literal field values: where each kind's mesh lies in the world against
// the plan's figures, that every mesh is closed the right way round (outward winding, unit
// normals that agree with it), what is not meshed and why, and the cylinders' height.
#include "klz/field_tables.h"
#include "klz/shape_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using kv::FieldValue;
using kv::klz::CylinderSpan;
using kv::klz::MeshVector;
using kv::klz::NotDrawnReason;
using kv::klz::ObjectPlan;
using kv::klz::PlanEntry;
using kv::klz::PlanView;
using kv::klz::PrimitiveKind;
using kv::klz::ShapeMesh;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float Big = std::numeric_limits<float>::max();

// A record's entry from its singles in table order (the property byte first).
PlanEntry entry(PrimitiveKind kind, std::vector<float> singles)
{
    std::vector<FieldValue> values{FieldValue::fromU8(1)};
    for (float v : singles)
        values.push_back(FieldValue::fromF32(v));
    values.resize(kv::klz::fieldTableOf(kind).size(), FieldValue::fromF32(0));
    return kv::klz::planEntry(kind, 0, values);
}

// Rotated box rows: minX, minZ, minY, maxX, maxY, maxZ, six offsets, boxCentre.
std::vector<float> rotatedBox(std::array<float, 6> bounds, std::array<float, 3> centre)
{
    std::vector<float> v(bounds.begin(), bounds.end());
    v.insert(v.end(), 6, 9.0f); // offsets: not read for the shape
    v.insert(v.end(), centre.begin(), centre.end());
    return v;
}

struct Bounds {
    std::array<double, 3> low, high;
};

Bounds worldBounds(const ShapeMesh& mesh)
{
    Bounds b{};
    for (std::size_t i = 0; i < 3; ++i) {
        b.low[i] = mesh.origin[i] + mesh.min[i];
        b.high[i] = mesh.origin[i] + mesh.max[i];
    }
    return b;
}

MeshVector minus(const MeshVector& a, const MeshVector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
MeshVector cross(const MeshVector& a, const MeshVector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const MeshVector& a, const MeshVector& b) { return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]; }

// Every index in range, every normal of unit length, min and max exactly those of the
// positions, and each triangle that has an area turned so that its corners' normals and the
// direction away from inside (the middle of its bounds, or +Y for the flat mark) agree with it.
void expectSoundMesh(const ShapeMesh& mesh, const std::string& what)
{
    ASSERT_EQ(mesh.positions.size(), mesh.normals.size()) << what;
    ASSERT_FALSE(mesh.indices.empty()) << what;
    ASSERT_EQ(mesh.indices.size() % 3, 0u) << what;
    MeshVector low = mesh.positions.front(), high = low;
    for (const MeshVector& p : mesh.positions)
        for (std::size_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(std::isfinite(p[i])) << what;
            low[i] = std::min(low[i], p[i]);
            high[i] = std::max(high[i], p[i]);
        }
    EXPECT_EQ(mesh.min, low) << what;
    EXPECT_EQ(mesh.max, high) << what;
    for (const MeshVector& n : mesh.normals)
        ASSERT_NEAR(std::sqrt(dot(n, n)), 1.0, 1e-6) << what;
    std::size_t withArea = 0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const auto a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        ASSERT_LT(std::max({a, b, c}), mesh.positions.size()) << what;
        const MeshVector& pa = mesh.positions[a];
        const MeshVector face = cross(minus(mesh.positions[b], pa), minus(mesh.positions[c], pa));
        if (dot(face, face) == 0)
            continue;
        ++withArea;
        MeshVector away{};
        for (std::size_t i = 0; i < 3; ++i)
            away[i] = (pa[i] + mesh.positions[b][i] + mesh.positions[c][i]) / 3 - (low[i] / 2 + high[i] / 2);
        const MeshVector outward = mesh.twoSided ? MeshVector{0, 1, 0} : away;
        EXPECT_GT(dot(face, outward), 0) << what << ": triangle " << t / 3 << " turned inwards";
        for (auto corner : {a, b, c})
            EXPECT_GT(dot(face, mesh.normals[corner]), 0) << what << ": normal against triangle " << t / 3;
    }
    EXPECT_GT(withArea, 0u) << what;
}

struct Case {
    const char* what;
    PrimitiveKind kind;
    std::vector<float> singles;
    Bounds world; // where the mesh lies in the world
    std::array<double, 3> origin;
};

TEST(ShapeMesh, EachKindLiesWhereThePlanPlacesItAndIsClosedOutwards)
{
    const std::vector<Case> cases = {
        // Point 1 larger than point 2 along X: the box is the same.
        {"box", PrimitiveKind::Box, {4, -1, 2, 1, 3, 6}, {{1, -1, 2}, {4, 3, 6}}, {2.5, 1, 4}},
        // Bounds rows in table order: minX, minZ, minY, maxX, maxY, maxZ; centre (0, 1, 2).
        {"rotated box", PrimitiveKind::RotatedBox, rotatedBox({-2, -3, -4, 2, 5, 6}, {0, 1, 2}),
         {{-2, -4, -3}, {2, 5, 6}}, {0, 1, 2}},
        // A centre outside its own bounds is still the mesh's origin.
        {"rotated box, centre outside", PrimitiveKind::RotatedBox, rotatedBox({0, 0, 0, 1, 1, 1}, {10, 20, 30}),
         {{0, 0, 0}, {1, 1, 1}}, {10, 20, 30}},
        {"sphere", PrimitiveKind::Sphere, {40, 2, 10, 3}, {{37, -1, 7}, {43, 5, 13}}, {40, 2, 10}},
        {"plane", PrimitiveKind::Plane, {-1, -2, -3, 1, 2, 3, 9, 8, 7}, {{8.5, 8, 6.5}, {9.5, 8, 7.5}}, {9, 8, 7}},
    };
    for (const Case& c : cases) {
        const auto mesh = kv::klz::shapeMesh(entry(c.kind, c.singles), {});
        ASSERT_TRUE(mesh) << c.what;
        expectSoundMesh(*mesh, c.what);
        const Bounds world = worldBounds(*mesh);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(world.low[i], c.world.low[i]) << c.what << " axis " << i;
            EXPECT_DOUBLE_EQ(world.high[i], c.world.high[i]) << c.what << " axis " << i;
            EXPECT_DOUBLE_EQ(mesh->origin[i], c.origin[i]) << c.what << " axis " << i;
        }
        EXPECT_EQ(mesh->twoSided, c.kind == PrimitiveKind::Plane) << c.what;
    }
}

TEST(ShapeMesh, ACylinderSpansTheYRangeOfTheObjectsOtherShapes)
{
    ObjectPlan plan;
    plan.entries = {entry(PrimitiveKind::Box, {0, -1, 0, 1, 3, 1}), entry(PrimitiveKind::Sphere, {0, 10, 0, 2}),
                    entry(PrimitiveKind::Cylinder, {5, 6, 2}),
                    // Not drawn: its values take no part in the span.
                    entry(PrimitiveKind::Sphere, {0, 1000, 0, -1})};
    const CylinderSpan span = kv::klz::cylinderSpan(plan);
    ASSERT_TRUE(span.known);
    EXPECT_EQ(span.minY, -1);
    EXPECT_EQ(span.maxY, 12);

    const auto mesh = kv::klz::shapeMesh(plan.entries[2], span);
    ASSERT_TRUE(mesh);
    expectSoundMesh(*mesh, "cylinder");
    const Bounds world = worldBounds(*mesh);
    EXPECT_DOUBLE_EQ(world.low[0], 3);
    EXPECT_DOUBLE_EQ(world.high[0], 7);
    EXPECT_DOUBLE_EQ(world.low[1], -1);
    EXPECT_DOUBLE_EQ(world.high[1], 12);
    EXPECT_NEAR(world.low[2], 4, 1e-6); // the circle's Z extent lies between segment corners
    EXPECT_NEAR(world.high[2], 8, 1e-6);

    // Alone, or with others all at one height: as high as it is wide, around that height (or 0).
    for (const auto& [others, centre] : std::vector<std::pair<std::vector<PlanEntry>, double>>{
             {{}, 0}, {{entry(PrimitiveKind::Plane, {0, 0, 0, 0, 0, 0, 1, 4, 1})}, 4}}) {
        ObjectPlan alone;
        alone.entries = others;
        alone.entries.push_back(entry(PrimitiveKind::Cylinder, {5, 6, 2}));
        const auto lone = kv::klz::shapeMesh(alone.entries.back(), kv::klz::cylinderSpan(alone));
        ASSERT_TRUE(lone);
        EXPECT_DOUBLE_EQ(worldBounds(*lone).low[1], centre - 2);
        EXPECT_DOUBLE_EQ(worldBounds(*lone).high[1], centre + 2);
    }
}

TEST(ShapeMesh, RecordsThePlanDoesNotDrawGetNoMeshAndSayWhy)
{
    struct NotMeshed {
        const char* what;
        PlanEntry record;
        NotDrawnReason reason;
    };
    const std::vector<NotMeshed> cases = {
        {"box with a NaN corner", entry(PrimitiveKind::Box, {0, NaN, 0, 1, 1, 1}), NotDrawnReason::NotFinite},
        {"rotated box with an infinite centre", entry(PrimitiveKind::RotatedBox, rotatedBox({0, 0, 0, 1, 1, 1}, {0, Inf, 0})),
         NotDrawnReason::NotFinite},
        {"sphere of negative radius", entry(PrimitiveKind::Sphere, {0, 0, 0, -1}), NotDrawnReason::NegativeRadius},
        {"cylinder of NaN radius", entry(PrimitiveKind::Cylinder, {0, 0, NaN}), NotDrawnReason::NotFinite},
        {"cylinder of negative radius", entry(PrimitiveKind::Cylinder, {0, 0, -0.5f}), NotDrawnReason::NegativeRadius},
        {"plane with a NaN clip centre", entry(PrimitiveKind::Plane, {0, 0, 0, 0, 0, 0, 1, NaN, 1}),
         NotDrawnReason::NotFinite},
        {"record past the end", kv::klz::planEntry(PrimitiveKind::Sphere, 3, {}), NotDrawnReason::OutsideFile},
    };
    for (const NotMeshed& c : cases) {
        EXPECT_FALSE(kv::klz::shapeMesh(c.record, {})) << c.what;
        EXPECT_EQ(kv::klz::notDrawnReason(c.record), c.reason) << c.what;
    }
    // A face names vertices of the scene model; a plane's extents do not place it.
    EXPECT_FALSE(kv::klz::shapeMesh(kv::klz::planEntry(PrimitiveKind::Face, 0, std::vector<FieldValue>(8)), {}));
    EXPECT_TRUE(kv::klz::shapeMesh(entry(PrimitiveKind::Plane, {NaN, Inf, 0, 0, 0, 0, 1, 1, 1}), {}));
}

TEST(ShapeMesh, PointsAndValuesAtTheEndsOfTheSingleRangeStayFinite)
{
    const std::vector<std::pair<const char*, PlanEntry>> cases = {
        {"box across the whole range", entry(PrimitiveKind::Box, {-Big, -Big, -Big, Big, Big, Big})},
        {"rotated box far from its centre", entry(PrimitiveKind::RotatedBox, rotatedBox({-Big, -Big, -Big, Big, Big, Big}, {Big, -Big, Big}))},
        {"sphere of the largest radius at the edge", entry(PrimitiveKind::Sphere, {Big, Big, -Big, Big})},
        {"sphere of radius 0", entry(PrimitiveKind::Sphere, {1, 2, 3, 0})},
        {"box of no size", entry(PrimitiveKind::Box, {1, 1, 1, 1, 1, 1})},
    };
    for (const auto& [what, record] : cases) {
        const auto mesh = kv::klz::shapeMesh(record, {});
        ASSERT_TRUE(mesh) << what;
        for (const auto& list : {mesh->positions, mesh->normals})
            for (const MeshVector& p : list)
                for (float v : p)
                    ASSERT_TRUE(std::isfinite(v)) << what;
        for (double v : mesh->origin)
            EXPECT_TRUE(std::isfinite(v)) << what;
        for (const MeshVector& n : mesh->normals)
            ASSERT_NEAR(std::sqrt(dot(n, n)), 1.0, 1e-6) << what;
    }
    // A cylinder's span beyond the single range is cut to it.
    const CylinderSpan wide{true, -3.0 * Big, 3.0 * Big};
    const auto cylinder = kv::klz::shapeMesh(entry(PrimitiveKind::Cylinder, {0, 0, 1}), wide);
    ASSERT_TRUE(cylinder);
    EXPECT_EQ(cylinder->max[1], Big);
    EXPECT_EQ(cylinder->min[1], -Big);
}

} // namespace
