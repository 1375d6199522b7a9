// SPDX-License-Identifier: MIT
// The plan's geometry from literal field values: what each kind places in the view from above
// (X, Z) and from the side (X, Y), which records are not drawn, the extent of a view and the
// round steps of its grid.
#include "klz/field_tables.h"
#include "klz/plan_grid.h"
#include "klz/plan_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using kv::FieldValue;
using kv::klz::PlanFigure;
using kv::klz::PlanOutline;
using kv::klz::PlanShape;
using kv::klz::PlanStatus;
using kv::klz::PlanView;
using kv::klz::PrimitiveKind;
using kv::klz::planShape;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Field values in table order: the property byte, then the singles as given.
std::vector<FieldValue> fields(PrimitiveKind kind, std::initializer_list<float> singles)
{
    // The property byte takes row 0, so the first single is row 1 and a sphere's radius, its
    // fourth single, is row 4.
    std::vector<FieldValue> out{FieldValue::fromU8(7)};
    for (float v : singles)
        out.push_back(FieldValue::fromF32(v));
    // Catches a literal list of the wrong length here, before a test judges a shape made from
    // misplaced or absent values.
    EXPECT_EQ(out.size(), kv::klz::fieldTableOf(kind).size());
    return out;
}

// U is X in both views. V is Z in the view from above and Y in the view from the side.
void expectRect(const PlanFigure& f, PlanOutline outline, double minU, double minV, double maxU, double maxV)
{
    EXPECT_EQ(f.outline, outline);
    EXPECT_DOUBLE_EQ(f.minU, minU);
    EXPECT_DOUBLE_EQ(f.minV, minV);
    EXPECT_DOUBLE_EQ(f.maxU, maxU);
    // A band has no height of its own, so the maxV passed for it is only a placeholder and is not
    // compared.
    if (outline != PlanOutline::Band) {
        EXPECT_DOUBLE_EQ(f.maxV, maxV);
    }
}

TEST(PlanShape, BoxIsTheRectangleBetweenItsCornersInBothViews)
{
    // Point 1 larger than point 2 along X: the rectangle is the same.
    const PlanShape s = planShape(PrimitiveKind::Box, fields(PrimitiveKind::Box, {4, -1, 2, 1, 3, 6}));
    // The corners are (4, -1, 2) and (1, 3, 6). X is sorted to 1..4, Z gives 2..6 from above and Y
    // gives -1..3 from the side.
    ASSERT_EQ(s.status, PlanStatus::Drawn);
    EXPECT_FALSE(s.dashed);
    expectRect(s.in(PlanView::Top), PlanOutline::Rectangle, 1, 2, 4, 6);
    expectRect(s.in(PlanView::Side), PlanOutline::Rectangle, 1, -1, 4, 3);
    EXPECT_FALSE(s.in(PlanView::Top).hasCentre);
}

TEST(PlanShape, RotatedBoxIsItsDashedBoundsWithItsCentreMarked)
{
    // Rows: minX, minZ, minY, maxX, maxY, maxZ, six offsets, centre X Y Z and a fourth, four more.
    const PlanShape s =
        planShape(PrimitiveKind::RotatedBox, fields(PrimitiveKind::RotatedBox, {-2, 10, 1, 2, 5, 14, 9, 9, 9, 9, 9, 9,
                                                                                 0.5f, 3, 12, 99, 99, 99, 99, 99}));
    // The minima are stored as X, Z, Y but the maxima as X, Y, Z. Reading both in one order would
    // swap 10 and 1 in the lower edges of the two views. The 9s and 99s fill rows that must not
    // reach the shape.
    ASSERT_EQ(s.status, PlanStatus::Drawn);
    EXPECT_TRUE(s.dashed);
    expectRect(s.in(PlanView::Top), PlanOutline::Rectangle, -2, 10, 2, 14);
    expectRect(s.in(PlanView::Side), PlanOutline::Rectangle, -2, 1, 2, 5);
    // The centre comes from its own rows, not from the bounds: its X is 0.5, while the middle of
    // -2..2 is 0.
    ASSERT_TRUE(s.in(PlanView::Top).hasCentre);
    EXPECT_DOUBLE_EQ(s.in(PlanView::Top).centre.u, 0.5);
    EXPECT_DOUBLE_EQ(s.in(PlanView::Top).centre.v, 12);
    EXPECT_DOUBLE_EQ(s.in(PlanView::Side).centre.v, 3);
}

TEST(PlanShape, SphereCylinderAndPlane)
{
    // Centre (10, 2, -4) with radius 3: X spans 7..13 in both views, Z spans -7..-1 from above and
    // Y spans -1..5 from the side.
    const PlanShape sphere = planShape(PrimitiveKind::Sphere, fields(PrimitiveKind::Sphere, {10, 2, -4, 3}));
    expectRect(sphere.in(PlanView::Top), PlanOutline::Circle, 7, -7, 13, -1);
    expectRect(sphere.in(PlanView::Side), PlanOutline::Circle, 7, -1, 13, 5);

    // A cylinder's singles are X, Z and radius, with no Y. From above it is a circle, but from the
    // side only its X range 3.5..6.5 is known, which makes it a band.
    const PlanShape cylinder = planShape(PrimitiveKind::Cylinder, fields(PrimitiveKind::Cylinder, {5, -6, 1.5f}));
    expectRect(cylinder.in(PlanView::Top), PlanOutline::Circle, 3.5, -7.5, 6.5, -4.5);
    expectRect(cylinder.in(PlanView::Side), PlanOutline::Band, 3.5, 0, 6.5, 0);

    // Extents are not drawn; only the clip centre (X, Y, Z at rows 7 to 9) is marked.
    const PlanShape plane =
        planShape(PrimitiveKind::Plane, fields(PrimitiveKind::Plane, {-50, -50, -50, 50, 50, 50, 1, 2, 3, 4, 9, 9, 9, 9}));
    ASSERT_EQ(plane.status, PlanStatus::Drawn);
    // X places the mark across both views. The coordinates 1, 2 and 3 all differ, so a mix-up of Y
    // and Z shows in the two checks after the loop.
    for (PlanView view : {PlanView::Top, PlanView::Side}) {
        EXPECT_EQ(plane.in(view).outline, PlanOutline::None);
        EXPECT_TRUE(plane.in(view).hasCentre);
        EXPECT_DOUBLE_EQ(plane.in(view).centre.u, 1);
    }
    EXPECT_DOUBLE_EQ(plane.in(PlanView::Top).centre.v, 3);
    EXPECT_DOUBLE_EQ(plane.in(PlanView::Side).centre.v, 2);
}

// The singles leave out the property byte, which the test puts in front of them.
struct NotDrawnCase {
    const char* what;
    PrimitiveKind kind;
    std::vector<float> singles;
    PlanStatus status;
};

TEST(PlanShape, NonFiniteValuesAndNegativeRadiiAreNotDrawn)
{
    // Only values that place a figure can stop it from being drawn. The NaNs in the rotated box's
    // offsets and in the field after its centre change nothing, nor does one in a plane's extent.
    // A zero radius is still drawn, and 3e38 is just below the largest finite float, so it counts
    // as finite.
    const NotDrawnCase cases[] = {
        {"box NaN corner", PrimitiveKind::Box, {0, 0, 0, 1, NaN, 1}, PlanStatus::NotDrawn},
        {"rotated box infinite centre", PrimitiveKind::RotatedBox,
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, Inf, 0, 0, 0, 0, 0, 0}, PlanStatus::NotDrawn},
        {"rotated box NaN in an unread field", PrimitiveKind::RotatedBox,
         {0, 0, 0, 1, 1, 1, NaN, 0, 0, 0, 0, 0, 0, 0, 0, NaN, 0, 0, 0, 0}, PlanStatus::Drawn},
        {"sphere negative radius", PrimitiveKind::Sphere, {0, 0, 0, -1}, PlanStatus::NotDrawn},
        {"sphere zero radius", PrimitiveKind::Sphere, {0, 0, 0, 0}, PlanStatus::Drawn},
        {"sphere huge radius", PrimitiveKind::Sphere, {0, 0, 0, 3e38f}, PlanStatus::Drawn},
        {"cylinder negative radius", PrimitiveKind::Cylinder, {0, 0, -0.5f}, PlanStatus::NotDrawn},
        {"cylinder NaN x", PrimitiveKind::Cylinder, {NaN, 0, 1}, PlanStatus::NotDrawn},
        {"plane NaN clip centre", PrimitiveKind::Plane, {0, 0, 0, 0, 0, 0, 0, 0, -Inf, 0, 0, 0, 0, 0},
         PlanStatus::NotDrawn},
        {"plane NaN extent", PrimitiveKind::Plane, {NaN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, PlanStatus::Drawn},
    };
    for (const NotDrawnCase& c : cases) {
        // Built without fields(), so the length of these lists is not checked against the field
        // table.
        std::vector<FieldValue> values{FieldValue::fromU8(0)};
        for (float v : c.singles)
            values.push_back(FieldValue::fromF32(v));
        EXPECT_EQ(planShape(c.kind, values).status, c.status) << c.what;
    }
    // A face names model vertices: it is counted, never placed; a short value list is not drawn.
    EXPECT_EQ(planShape(PrimitiveKind::Face, std::vector<FieldValue>(8)).status, PlanStatus::Unplaced);
    // A box has seven values, the property byte and six singles. Three cannot hold both corners,
    // and the result must be a status rather than a read past the list.
    EXPECT_EQ(planShape(PrimitiveKind::Box, std::vector<FieldValue>(3)).status, PlanStatus::NotDrawn);
}

TEST(PlanShape, FieldRowsThatPlaceEachKindAreItsSingles)
{
    // These rows index the same table as the values given to planShape, so each must lie inside it
    // and name a single. Row 0, the property byte, can therefore not be among them.
    for (PrimitiveKind kind : kv::klz::AllKinds) {
        const auto table = kv::klz::fieldTableOf(kind);
        for (int row : kv::klz::planFieldRows(kind)) {
            ASSERT_LT(row, static_cast<int>(table.size()));
            EXPECT_EQ(table[static_cast<std::size_t>(row)].type, kv::FieldType::F32);
        }
    }
    EXPECT_TRUE(kv::klz::planFieldRows(PrimitiveKind::Face).empty());
    EXPECT_EQ(kv::klz::planFieldRows(PrimitiveKind::Sphere).size(), 4u);
}

TEST(PlanExtent, HoldsEveryFigureAndBandsWidenOnlyAlongX)
{
    kv::klz::PlanExtent extent;
    // The cylinder spans X 99..101 and gives no V, so the extent has a width but no height until
    // the box is included.
    extent.include(planShape(PrimitiveKind::Cylinder, fields(PrimitiveKind::Cylinder, {100, 0, 1})).in(PlanView::Side));
    EXPECT_TRUE(extent.hasU);
    EXPECT_FALSE(extent.hasV);
    extent.include(planShape(PrimitiveKind::Box, fields(PrimitiveKind::Box, {0, 0, 0, 1, 2, 3})).in(PlanView::Side));
    extent.include(
        planShape(PrimitiveKind::Plane, fields(PrimitiveKind::Plane, {0, 0, 0, 0, 0, 0, -5, 9, 0, 0, 0, 0, 0, 0}))
            .in(PlanView::Side));
    // The least X comes from the plane's mark at (-5, 9) and the greatest from the cylinder at 100
    // + 1. The box gives the lowest Y, 0, and the mark the highest, 9. A figure without an outline
    // thus still widens the extent by its centre.
    EXPECT_DOUBLE_EQ(extent.minU, -5);
    EXPECT_DOUBLE_EQ(extent.maxU, 101);
    EXPECT_DOUBLE_EQ(extent.minV, 0);
    EXPECT_DOUBLE_EQ(extent.maxV, 9);
}

TEST(PlanGrid, RoundStepIsOneTwoOrFiveTimesAPowerOfTen)
{
    // The step is the smallest of 1, 2 or 5 times a power of ten that is not below the wanted one:
    // 1.01 goes up to 2 and 7 to 10, while 2 stays 2.
    const std::pair<double, double> cases[] = {
        {1, 1}, {1.01, 2}, {2, 2}, {2.5, 5}, {7, 10}, {10, 10}, {0.003, 0.005}, {0.3, 0.5},
        {150, 200}, {999, 1000}, {1e35, 1e35}, {3e37, 5e37},
    };
    // The tolerance grows with the step, so the same relative error is allowed at 0.005 as at
    // 1e35.
    for (const auto& [wanted, step] : cases)
        EXPECT_NEAR(kv::klz::roundStep(wanted), step, step * 1e-12) << wanted;
    // None of these has a power of ten to start from, so the step falls back to 1 and a grid drawn
    // with it still advances.
    for (double bad : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(kv::klz::roundStep(bad), 1);
}

} // namespace
