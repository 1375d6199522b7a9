// SPDX-License-Identifier: MIT
#include "klz/plan_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kv::klz {

namespace {

// Lays out two stacked views and a legend in a canvas and maps world coordinates to pixels with
// one scale, then uses that mapping to find the record under a pixel. A size or legend change
// rebuilds the rectangles, while fit, zoom, pan and setView change the scale and the world
// centres. These paths all end in updateOrigins, which refreshes the origins toPixel reads.
// Fitting measures against the current rectangles, so the size and legend should be set before fit
// is called. Extents and picks pass over entries that are not Drawn.
constexpr double Gap = 6;
constexpr double TopShare = 0.64; // of the height both views share
constexpr double FitFill = 0.9;   // of a view that a fitted extent takes
constexpr double LegendEntryGap = 18;
// Zoom reaches this far from the fitted scale either way; the pixels stay within what a double
// and a painter carry exactly.
constexpr double ZoomRange = 1e6;
constexpr double MarkReach = 5; // a pick's reach around a marked point

constexpr std::array<PlanView, 2> Views = {PlanView::Top, PlanView::Side};

} // namespace

void PlanViewport::setLegend(std::span<const PrimitiveKind> kinds, std::span<const double> textWidths)
{
    legendKinds_.assign(kinds.begin(), kinds.end());
    legendWidths_.assign(textWidths.begin(), textWidths.end());
    // Pads missing widths with 0 and drops surplus ones, so layOut can index the widths by kind.
    legendWidths_.resize(legendKinds_.size(), 0);
    layOut();
}

void PlanViewport::setSize(double width, double height)
{
    width_ = width;
    height_ = height;
    layOut();
}

// The legend is wrapped first because its rows take height from the views; its y values wait until
// the side view's bottom is known. For a height of 600 and one legend row, 502 pixels are shared:
// the top view gets 321 from y 44, the side view 181 from y 389, and the legend row ends at 592,
// one margin above the canvas bottom.
void PlanViewport::layOut()
{
    const double width = std::max(1.0, width_ - 2 * Margin);
    // The legend's entries left to right, in as many rows as the width needs.
    legend_.clear();
    std::vector<std::size_t> rowOf;
    double x = Margin;
    std::size_t row = 0;
    for (std::size_t i = 0; i < legendKinds_.size(); ++i) {
        const double entry = LegendSample + LegendTextGap + legendWidths_[i];
        // The first entry of a row stays there even when it is wider than the canvas, so no row is
        // left empty. At a canvas width of 200 with texts of 60, the second entry would run from
        // 112 to 198, past the limit of 192, and wraps.
        if (x > Margin && x + entry > Margin + width) {
            x = Margin;
            ++row;
        }
        legend_.push_back({legendKinds_[i], {x, 0}});
        rowOf.push_back(row);
        x += entry + LegendEntryGap;
    }
    const double legendHeight = legend_.empty() ? 0 : Gap + static_cast<double>(row + 1) * LegendRowHeight;

    // The floor of 2 leaves each view at least one pixel high on a tiny canvas, so fit never
    // divides up a zero or negative height.
    const double shared = std::max(2.0, height_ - 2 * Margin - 3 * TitleHeight - Gap - legendHeight);
    const double topHeight = std::floor(shared * TopShare);
    rects_[index(PlanView::Top)] = {Margin, Margin + 2 * TitleHeight, width, topHeight};
    rects_[index(PlanView::Side)] = {Margin, Margin + 3 * TitleHeight + topHeight + Gap, width,
                                     std::max(1.0, shared - topHeight)};
    const double legendTop = rects_[index(PlanView::Side)].bottom() + Gap;
    for (std::size_t i = 0; i < legend_.size(); ++i)
        legend_[i].at.y = legendTop + (static_cast<double>(rowOf[i]) + 0.5) * LegendRowHeight;
    updateOrigins();
}

std::optional<PlanView> PlanViewport::viewAt(PlanPixel pixel) const noexcept
{
    for (PlanView view : Views)
        if (rects_[index(view)].contains(pixel))
            return view;
    return std::nullopt;
}

// Solves toPixel for the origin, so that the world centre lands on the middle of the rectangle:
// with the middle at x 100, centreU_ 10 and scale 2, the origin is 80 and u = 10 maps back to 100.
// The V term is added because screen y grows downwards.
void PlanViewport::updateOrigins() noexcept
{
    originX_ = rects_[0].centre().x - centreU_ * scale_;
    for (std::size_t v = 0; v < 2; ++v)
        originY_[v] = rects_[v].centre().y + centreV_[v] * scale_;
}

PlanPoint PlanViewport::toWorld(PlanView view, PlanPixel pixel) const noexcept
{
    const PlanPixel centre = rects_[index(view)].centre();
    return {centreU_ + (pixel.x - centre.x) / scale_, centreV_[index(view)] - (pixel.y - centre.y) / scale_};
}

void PlanViewport::fit(const PlanExtent& top, const PlanExtent& side)
{
    // Starts as an inverted range, so minU <= maxU later also tells whether either extent had a U
    // range.
    double minU = std::numeric_limits<double>::infinity(), maxU = -minU;
    for (const PlanExtent* e : {&top, &side})
        if (e->hasU) {
            minU = std::min(minU, e->minU);
            maxU = std::max(maxU, e->maxU);
        }
    // The largest scale at which every span fits its view; a zero span constrains nothing.
    double fitted = std::numeric_limits<double>::infinity();
    const auto constrain = [&fitted](double span, double pixels) {
        if (span > 0 && std::isfinite(span))
            fitted = std::min(fitted, pixels * FitFill / span);
    };
    const PlanRect topRect = viewRect(PlanView::Top), sideRect = viewRect(PlanView::Side);
    // Both views have the same width, so the joint X range is measured against one of them only.
    if (minU <= maxU)
        constrain(maxU - minU, topRect.width);
    if (top.hasV)
        constrain(top.maxV - top.minV, topRect.height);
    if (side.hasV)
        constrain(side.maxV - side.minV, sideRect.height);
    // Nothing with a size (no shapes, or points only): one world unit takes a tenth of the view.
    if (!std::isfinite(fitted))
        fitted = std::min(topRect.width, topRect.height) / 10;
    // The lower bound keeps the scale above zero for the divisions by it, and leaves room for
    // clampScale to divide by ZoomRange.
    scale_ = fitScale_ = std::max(fitted, std::numeric_limits<double>::min() * 1e10);
    // Halving before adding keeps the midpoint of two very large bounds from overflowing.
    centreU_ = minU <= maxU ? minU / 2 + maxU / 2 : 0;
    centreV_[index(PlanView::Top)] = top.hasV ? top.minV / 2 + top.maxV / 2 : 0;
    centreV_[index(PlanView::Side)] = side.hasV ? side.minV / 2 + side.maxV / 2 : 0;
    updateOrigins();
}

// The world point is taken at the old scale, before anything changes. For a pixel 50 right of the
// middle, scale 2 and centreU_ 10, that point is 35; a factor of 1.25 gives scale 2.5 and centreU_
// 15, and 15 + 50 / 2.5 is 35 again. Since the centres are computed after clamping, the point also
// holds at the zoom limits.
void PlanViewport::zoomAt(PlanView view, PlanPixel pixel, double factor)
{
    const PlanPoint before = toWorld(view, pixel);
    scale_ *= factor;
    clampScale();
    // The pointed-at world point stays under the pointer; the other view keeps its centre's V.
    const PlanPixel centre = rects_[index(view)].centre();
    centreU_ = before.u - (pixel.x - centre.x) / scale_;
    centreV_[index(view)] = before.v + (pixel.y - centre.y) / scale_;
    updateOrigins();
}

// Dragging right moves the centre towards smaller u; dragging down moves it towards larger v,
// because V points up the screen.
void PlanViewport::panBy(PlanView view, double dx, double dy)
{
    centreU_ -= dx / scale_;
    centreV_[index(view)] += dy / scale_;
    updateOrigins();
}

void PlanViewport::setView(double scale, double centreU, double centreTopV, double centreSideV)
{
    // The given scale also becomes the middle of the zoom range. It must be positive, as later
    // conversions divide by it.
    scale_ = fitScale_ = scale;
    centreU_ = centreU;
    centreV_[index(PlanView::Top)] = centreTopV;
    centreV_[index(PlanView::Side)] = centreSideV;
    updateOrigins();
}

void PlanViewport::clampScale()
{
    scale_ = std::clamp(scale_, fitScale_ / ZoomRange, fitScale_ * ZoomRange);
}

PlanExtent planExtent(const ObjectPlan& plan, PlanView view) noexcept
{
    PlanExtent extent;
    for (const PlanEntry& entry : plan.entries)
        if (entry.shape.status == PlanStatus::Drawn)
            extent.include(entry.shape.in(view));
    return extent;
}

std::vector<PrimitiveKind> planKinds(const ObjectPlan& plan)
{
    std::vector<PrimitiveKind> kinds;
    for (PrimitiveKind kind : PlanDrawOrder)
        if (plan.find(kind, 0))
            kinds.push_back(kind);
    return kinds;
}

std::optional<PlanArc> planVisibleArc(PlanPixel centre, double radius, const PlanRect& area) noexcept
{
    const PlanPixel middle = area.centre();
    const double reach = std::hypot(area.width, area.height);
    const double distance = std::hypot(middle.x - centre.x, middle.y - centre.y);
    // reach is the full diagonal, twice the distance from the middle to a corner, so a near miss
    // may still return an arc but no crossing is lost.
    if (distance + reach < radius || distance - reach > radius)
        return std::nullopt;
    const double towards = std::atan2(middle.y - centre.y, middle.x - centre.x);
    const double half = std::min(std::numbers::pi, 2 * reach / radius);
    return PlanArc{towards - half, 2 * half};
}

std::optional<PlanRecordRef> planShapeAt(const ObjectPlan& plan, const PlanViewport& viewport, PlanPixel pixel)
{
    const std::optional<PlanView> view = viewport.viewAt(pixel);
    if (!view)
        return std::nullopt;
    const PlanRect area = viewport.viewRect(*view);
    std::optional<PlanRecordRef> best;
    double bestArea = std::numeric_limits<double>::infinity();
    const auto consider = [&](const PlanEntry& entry, double size) {
        // Equality lets a later entry replace an earlier one of the same size.
        if (size <= bestArea) {
            bestArea = size;
            best = PlanRecordRef{entry.kind, entry.item};
        }
    };
    const double x = pixel.x, y = pixel.y;
    for (const PlanEntry& entry : plan.entries) {
        if (entry.shape.status != PlanStatus::Drawn)
            continue;
        const PlanFigure& f = entry.shape.in(*view);
        const PlanPixelBox p = planPixelBox(f, *view, viewport);
        switch (f.outline) {
        case PlanOutline::None: break;
        case PlanOutline::Rectangle:
            if (x >= p.left - PlanSlack && x <= p.right + PlanSlack && y >= p.top - PlanSlack &&
                y <= p.bottom + PlanSlack)
                consider(entry, p.width() * p.height());
            break;
        case PlanOutline::Circle: {
            const double radius = p.width() / 2;
            if (std::hypot(x - (p.left + p.right) / 2, y - (p.top + p.bottom) / 2) <= radius + PlanSlack)
                consider(entry, std::numbers::pi * radius * radius);
            break;
        }
        case PlanOutline::Band:
            // Only X is tested: a band has no V range of its own, and viewAt has already placed
            // the pixel within the view's height.
            if (x >= p.left - PlanSlack && x <= p.right + PlanSlack)
                consider(entry, p.width() * area.height);
            break;
        }
        // Tested apart from the outline, so a rotated box can be picked by its rectangle or by its
        // mark. The mark counts as size 0 and so beats any outline with an area.
        if (f.hasCentre) {
            const PlanPixel c = viewport.toPixel(*view, f.centre.u, f.centre.v);
            if (std::hypot(x - c.x, y - c.y) <= MarkReach)
                consider(entry, 0);
        }
    }
    return best;
}

} // namespace kv::klz
