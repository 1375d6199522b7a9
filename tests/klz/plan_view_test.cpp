// SPDX-License-Identifier: MIT
// The plan's picture arithmetic from literal numbers: the canvas layout with its legend rows,
// fit, zoom about a point and pan, culling, the visible arc of a huge circle, and which record a
// pixel picks.
#include "klz/plan_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using kv::klz::ObjectPlan;
using kv::klz::PlanExtent;
using kv::klz::PlanFigure;
using kv::klz::PlanOutline;
using kv::klz::PlanPixel;
using kv::klz::PlanRect;
using kv::klz::PlanView;
using kv::klz::PlanViewport;
using kv::klz::PrimitiveKind;

// A viewport has no layout to ask about until it has a size, so each test starts from one already
// set, with no legend and no view chosen.
PlanViewport viewport(double width = 600, double height = 500)
{
    PlanViewport v;
    v.setSize(width, height);
    return v;
}

// Made by including a rectangle, so the extent counts as having U and V even when its sides are
// zero. That keeps extent(5, 5, 5, 5), a single point, apart from PlanExtent{}, which holds
// nothing.
PlanExtent extent(double minU, double minV, double maxU, double maxV)
{
    PlanExtent e;
    e.include({PlanOutline::Rectangle, minU, minV, maxU, maxV, false, {}});
    return e;
}

TEST(PlanViewport, TheViewsShareTheWidthAndKeepTheTitleAndLegendOutside)
{
    PlanViewport v = viewport();
    const PlanRect top = v.viewRect(PlanView::Top), side = v.viewRect(PlanView::Side);
    EXPECT_DOUBLE_EQ(top.left, side.left);
    EXPECT_DOUBLE_EQ(top.width, side.width);
    EXPECT_GT(side.top, top.bottom());
    EXPECT_LT(v.titleAt().y, top.top - PlanViewport::TitleHeight) << "the title line stands above the view's title";
    EXPECT_TRUE(v.legend().empty());
    // The height of both views without a legend, kept to measure how much the legend's rows take
    // from them.
    const double bare = side.height + top.height;

    // Three kinds whose texts fit one row, then texts so wide that each takes a row of its own.
    const std::vector<PrimitiveKind> kinds = {PrimitiveKind::Box, PrimitiveKind::Sphere, PrimitiveKind::Plane};
    // The canvas is 600 wide: three texts of 40 fit side by side, but two of 400 do not.
    for (double textWidth : {40.0, 400.0}) {
        SCOPED_TRACE(textWidth);
        const std::vector<double> widths(kinds.size(), textWidth);
        // The second pass sets a legend on the same viewport again, so the size check also shows
        // that new entries replace the old ones.
        v.setLegend(kinds, widths);
        ASSERT_EQ(v.legend().size(), kinds.size());
        const std::size_t rows = textWidth < 100 ? 1 : 3;
        // Asked for again after setLegend, because the legend moves the views and the rectangles
        // taken before it no longer hold.
        const PlanRect below = v.viewRect(PlanView::Side);
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const auto& entry = v.legend()[i];
            EXPECT_EQ(entry.kind, kinds[i]);
            EXPECT_FALSE(v.viewAt(entry.at)) << "a legend entry lies in no view";
            // An entry's y is the middle of its row, so half a row height each way gives the edges
            // that must stay below the side view and above the bottom margin.
            EXPECT_GT(entry.at.y - PlanViewport::LegendRowHeight / 2, below.bottom());
            EXPECT_LE(entry.at.y + PlanViewport::LegendRowHeight / 2, v.height() - PlanViewport::Margin + 1e-9);
            if (i > 0 && rows == 1) {
                EXPECT_DOUBLE_EQ(entry.at.y, v.legend()[0].at.y);
                // The next entry starts beyond the sample and the text of the one before it, so
                // neighbours in a row do not overlap.
                EXPECT_GT(entry.at.x, v.legend()[i - 1].at.x + PlanViewport::LegendSample + textWidth);
            }
            if (i > 0 && rows == 3) {
                EXPECT_DOUBLE_EQ(entry.at.x, PlanViewport::Margin);
                EXPECT_DOUBLE_EQ(entry.at.y, v.legend()[i - 1].at.y + PlanViewport::LegendRowHeight);
            }
        }
        // The legend's rows come out of the views' height.
        EXPECT_NEAR(bare - (below.height + v.viewRect(PlanView::Top).height),
                    6 + static_cast<double>(rows) * PlanViewport::LegendRowHeight, 1.0);
    }
}

TEST(PlanViewport, FitPutsBothExtentsInTheirViewsAtOneScale)
{
    struct Case {
        const char* name;
        PlanExtent top, side;
        double scale; // expected, pixels per unit
    };
    // One viewport serves all cases, so each fit must replace the scale and centres left by the
    // one before. The last case, with no extent at all, must not keep an old scale.
    PlanViewport v = viewport();
    const PlanRect top = v.viewRect(PlanView::Top), side = v.viewRect(PlanView::Side);
    // The scale is the smallest that any side asks for, with nine tenths of a view to fill. In the
    // second case X spans 1 and Z spans 1000, so the top view's height decides for both views. A
    // point has no span to divide by and takes the fixed scale instead.
    const Case cases[] = {
        {"the width decides", extent(0, 0, 1000, 1), extent(0, 0, 1000, 1), top.width * 0.9 / 1000},
        {"the top view's height decides", extent(0, 0, 1, 1000), extent(0, 0, 1, 1), top.height * 0.9 / 1000},
        {"the side view's height decides", extent(0, 0, 1, 1), extent(0, 0, 1, 1000), side.height * 0.9 / 1000},
        {"points only: a tenth of the view a unit", extent(5, 5, 5, 5), extent(5, 5, 5, 5),
         std::min(top.width, top.height) / 10},
        {"nothing", PlanExtent{}, PlanExtent{}, std::min(top.width, top.height) / 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.fit(c.top, c.side);
        EXPECT_DOUBLE_EQ(v.scale(), c.scale);
        // An empty extent has no middle, so only its scale is checked.
        if (c.top.hasU) {
            // The extents' middles at the views' centres.
            const PlanPixel t = v.toPixel(PlanView::Top, (c.top.minU + c.top.maxU) / 2, (c.top.minV + c.top.maxV) / 2);
            EXPECT_NEAR(t.x, top.centre().x, 1e-9);
            EXPECT_NEAR(t.y, top.centre().y, 1e-9);
            const PlanPixel s = v.toPixel(PlanView::Side, (c.side.minU + c.side.maxU) / 2, (c.side.minV + c.side.maxV) / 2);
            // Only y is compared here, since X is shared by the two views and was checked in the
            // top one.
            EXPECT_NEAR(s.y, side.centre().y, 1e-9);
        }
    }
}

TEST(PlanViewport, ZoomKeepsThePointUnderThePointerAndPanMovesWithIt)
{
    PlanViewport v = viewport();
    // The arguments are the scale, the shared centre X, the top view's centre Z and the side
    // view's centre Y.
    v.setView(8, 5, 10, 2.5);
    const PlanRect top = v.viewRect(PlanView::Top);
    EXPECT_NEAR(v.toPixel(PlanView::Top, 5, 10).x, top.centre().x, 1e-12);
    EXPECT_NEAR(v.toPixel(PlanView::Top, 6, 10).x - v.toPixel(PlanView::Top, 5, 10).x, 8, 1e-12);
    // Pixel y grows downwards while Z grows upwards, so one unit more of Z is eight pixels less.
    EXPECT_NEAR(v.toPixel(PlanView::Top, 5, 11).y - v.toPixel(PlanView::Top, 5, 10).y, -8, 1e-12) << "Z runs up";

    // Chosen away from the view's centre, because at the centre a zoom that ignored the pointer
    // would pass as well.
    const PlanPixel at{top.left + 50, top.top + 30};
    const kv::klz::PlanPoint world = v.toWorld(PlanView::Top, at);
    // The zooms add up: one step in, the same step back out to scale 8, then three times in to 24.
    // The world point is taken once before them, so it must stay under the pixel through all
    // three.
    for (double factor : {PlanViewport::ZoomStep, 1 / PlanViewport::ZoomStep, 3.0}) {
        SCOPED_TRACE(factor);
        const double before = v.scale();
        v.zoomAt(PlanView::Top, at, factor);
        EXPECT_DOUBLE_EQ(v.scale(), before * factor);
        const PlanPixel again = v.toPixel(PlanView::Top, world.u, world.v);
        EXPECT_NEAR(again.x, at.x, 1e-9);
        EXPECT_NEAR(again.y, at.y, 1e-9);
    }
    // The side view follows along X and keeps its own centre's Y.
    const double sideY = v.toPixel(PlanView::Side, 0, 2.5).y;
    EXPECT_NEAR(sideY, v.viewRect(PlanView::Side).centre().y, 1e-9);

    const PlanPixel before = v.toPixel(PlanView::Top, 1, 1);
    // The picture moves with the pointer, 30 pixels right and 20 up, so the same world point is
    // found at the shifted pixel.
    v.panBy(PlanView::Top, 30, -20);
    EXPECT_NEAR(v.toPixel(PlanView::Top, 1, 1).x, before.x + 30, 1e-9);
    EXPECT_NEAR(v.toPixel(PlanView::Top, 1, 1).y, before.y - 20, 1e-9);

    // Zoom stops a million times from the fitted scale either way.
    v.setView(1, 0, 0, 0);
    // Ten steps are enough to reach the limit from scale 1, as 4^10 is 1048576. The rest show that
    // the scale stays there.
    for (int i = 0; i < 200; ++i)
        v.zoomAt(PlanView::Top, at, 4);
    EXPECT_DOUBLE_EQ(v.scale(), 1e6);
    // The way down from 1e6 to 1e-6 is a factor of 1e12, which takes 20 steps of a quarter.
    for (int i = 0; i < 400; ++i)
        v.zoomAt(PlanView::Top, at, 0.25);
    EXPECT_DOUBLE_EQ(v.scale(), 1e-6);
}

TEST(PlanViewport, CullingKeepsWhatReachesIntoTheViewWithItsSlack)
{
    // Left, top, width and height, so the view ends at x 300 and y 200. With the slack of 3
    // pixels, what lies within 97..303 by 97..203 is kept.
    const PlanRect area{100, 100, 200, 100};
    struct Case {
        const char* name;
        kv::klz::PlanPixelBox box;
        bool culled;
    };
    // The boxes are left, top, right, bottom. A right edge at 97.5 still reaches the slack and one
    // at 96.5 does not. Below the view, a top edge at 202 is inside the limit of 203.
    const Case cases[] = {
        {"inside", {120, 120, 130, 130}, false},
        {"across the whole view", {-1e9, -1e9, 1e9, 1e9}, false},
        {"left, within the slack", {90, 120, 97.5, 130}, false},
        {"left, beyond the slack", {90, 120, 96.5, 130}, true},
        {"right, beyond", {303.5, 120, 310, 130}, true},
        {"above, beyond", {120, 80, 130, 96}, true},
        {"below, within", {120, 202, 130, 210}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::klz::planCulled(c.box, area), c.culled) << c.name;
    }
    // Sides beyond the slack are pulled in to it, which keeps huge coordinates out of the drawing.
    // The top and bottom already lie inside and stay as they are.
    const kv::klz::PlanPixelBox clipped = kv::klz::planClipped({-1e9, 150, 1e9, 160}, area);
    EXPECT_DOUBLE_EQ(clipped.left, 97);
    EXPECT_DOUBLE_EQ(clipped.right, 303);
    EXPECT_DOUBLE_EQ(clipped.top, 150);
    EXPECT_DOUBLE_EQ(clipped.bottom, 160);
    // With size 4, a mark 3 pixels left of the view still shows and one 5 pixels left does not.
    EXPECT_TRUE(kv::klz::planMarkVisible({97, 150}, 4, area));
    EXPECT_FALSE(kv::klz::planMarkVisible({95, 150}, 4, area));
}

TEST(PlanViewport, AHugeCircleIsDrawnAsTheArcThatCrossesTheView)
{
    const PlanRect area{0, 0, 200, 100};
    // Centre far below the view, the outline through its middle: an arc pointing up at it.
    const auto arc = kv::klz::planVisibleArc({100, 1e6 + 50}, 1e6, area);
    ASSERT_TRUE(arc);
    // Angles follow pixel axes, where y runs down, so -pi/2 points up from the centre to the
    // outline at y 50.
    const double middle = arc->from + arc->span / 2;
    EXPECT_NEAR(middle, -std::numbers::pi / 2, 1e-9);
    EXPECT_GT(arc->span, 0);
    // Half the view's width is 100 pixels, about 0.0001 radians at this radius, so the arc that
    // crosses the view is a tiny part of the circle.
    EXPECT_LT(arc->span, 0.01);
    // No outline passes through the view in either case: here it is about a million pixels away on
    // every side, and in the next its nearest point is at y 4000000.
    EXPECT_FALSE(kv::klz::planVisibleArc({100, 50}, 1e6, area)) << "the view wholly inside the circle";
    EXPECT_FALSE(kv::klz::planVisibleArc({100, 5e6}, 1e6, area)) << "the view wholly outside it";
}

TEST(PlanViewport, APixelPicksAMarkFirstThenTheSmallestShape)
{
    // From above at scale 1 around (0, 0): a large box, a small box inside it, a circle, a mark.
    ObjectPlan plan;
    // Fills only the first figure, the view from above, which is the one the cases point at.
    const auto entry = [](PrimitiveKind kind, std::int32_t item, PlanFigure top) {
        kv::klz::PlanEntry e;
        e.kind = kind;
        e.item = item;
        e.shape.status = kv::klz::PlanStatus::Drawn;
        e.shape.figures[0] = top;
        return e;
    };
    plan.entries = {
        entry(PrimitiveKind::Box, 0, {PlanOutline::Rectangle, -100, -100, 100, 100, false, {}}),
        entry(PrimitiveKind::Box, 1, {PlanOutline::Rectangle, 10, 10, 30, 30, false, {}}),
        entry(PrimitiveKind::Sphere, 0, {PlanOutline::Circle, -60, -60, -40, -40, false, {}}),
        entry(PrimitiveKind::Plane, 0, {PlanOutline::None, 0, 0, 0, 0, true, {-20, 20}}),
    };
    PlanViewport v = viewport();
    v.setView(1, 0, 0, 0);
    struct Case {
        const char* name;
        double u, v;
        std::optional<kv::klz::PlanRecordRef> picked;
    };
    // At (20, 20) both boxes hold the point and the one with sides of 20 wins over the one with
    // sides of 200. The mark at (-20, 20) also lies in the large box but comes first. The circle
    // has radius 10 around (-50, -50), and (-60, -60) is about 14.1 from there, so the pick goes
    // to the box around it.
    const Case cases[] = {
        {"inside the large box only", 50, -50, kv::klz::PlanRecordRef{PrimitiveKind::Box, 0}},
        {"inside the small box", 20, 20, kv::klz::PlanRecordRef{PrimitiveKind::Box, 1}},
        {"just outside the small box, within the slack", 32, 20, kv::klz::PlanRecordRef{PrimitiveKind::Box, 1}},
        {"inside the circle", -50, -50, kv::klz::PlanRecordRef{PrimitiveKind::Sphere, 0}},
        {"at the circle's bounds' corner, outside the circle and its slack", -60, -60, kv::klz::PlanRecordRef{PrimitiveKind::Box, 0}},
        {"on the mark", -19, 21, kv::klz::PlanRecordRef{PrimitiveKind::Plane, 0}},
        {"outside everything", 150, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // The points are given in plan units and turned into pixels by the viewport, so the cases
        // do not depend on where the layout puts the view.
        EXPECT_EQ(kv::klz::planShapeAt(plan, v, v.toPixel(PlanView::Top, c.u, c.v)), c.picked) << c.name;
    }
    EXPECT_FALSE(kv::klz::planShapeAt(plan, v, {1, 1})) << "a pixel in no view picks nothing";
    // Records that are not drawn are never picked; the legend lists only the kinds the plan has.
    plan.entries[1].shape.status = kv::klz::PlanStatus::NotDrawn;
    // With the small box no longer drawn, the same pixel falls through to the large box around it.
    EXPECT_EQ(kv::klz::planShapeAt(plan, v, v.toPixel(PlanView::Top, 20, 20)),
              (kv::klz::PlanRecordRef{PrimitiveKind::Box, 0}));
}

} // namespace
