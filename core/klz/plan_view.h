// SPDX-License-Identifier: MIT
#pragma once
// The plan's picture arithmetic, apart from any painting: where the title line, the two views
// and the legend lie in a canvas, how world coordinates map to pixels (one scale for both views,
// X shared along the width, Z from above and Y from the side up the screen), fit, zoom about a
// point and pan, which figures lie in a view (culling), and which record lies under a pixel.
#include "klz/object_plan.h"
#include "klz/plan_shapes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv::klz {

struct PlanPixel {
    double x = 0;
    double y = 0;
};

// A rectangle of the canvas in pixels; a pixel on its edge lies inside it.
struct PlanRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    double right() const noexcept { return left + width; }
    double bottom() const noexcept { return top + height; }
    PlanPixel centre() const noexcept { return {left + width / 2, top + height / 2}; }
    bool contains(PlanPixel p) const noexcept
    {
        return p.x >= left && p.x <= right() && p.y >= top && p.y <= bottom();
    }
};

// One record of the plan: its kind and its row in the kind's list.
struct PlanRecordRef {
    PrimitiveKind kind = PrimitiveKind::Box;
    std::int32_t item = 0;
    friend bool operator==(const PlanRecordRef&, const PlanRecordRef&) = default;
};

// One legend entry: its kind, and where its sample line starts (the text follows it).
struct PlanLegendEntry {
    PrimitiveKind kind = PrimitiveKind::Box;
    PlanPixel at; // left end of the sample line, on the entry's middle line
};

class PlanViewport {
public:
    static constexpr double ZoomStep = 1.25;
    static constexpr double LegendRowHeight = 16;
    static constexpr double LegendSample = 20; // the sample line's length
    static constexpr double LegendTextGap = 6; // between the sample line and its text

    // The legend's kinds and the width of each one's text: the canvas keeps rows for them under
    // the side view, outside both views. Lays the canvas out again.
    void setLegend(std::span<const PrimitiveKind> kinds, std::span<const double> textWidths);
    // Lays out the canvas at this size, keeping the world point at each view's centre.
    void setSize(double width, double height);
    double width() const noexcept { return width_; }
    double height() const noexcept { return height_; }

    PlanRect viewRect(PlanView view) const noexcept { return rects_[index(view)]; }
    // The view whose rectangle holds the pixel, if any.
    std::optional<PlanView> viewAt(PlanPixel pixel) const noexcept;
    // The left end of the title line's bottom, above the views' own titles.
    PlanPixel titleAt() const noexcept { return {Margin, Margin + TitleHeight - 3}; }
    const std::vector<PlanLegendEntry>& legend() const noexcept { return legend_; }

    double scale() const noexcept { return scale_; } // pixels per world unit
    PlanPixel toPixel(PlanView view, double u, double v) const noexcept
    {
        return {originX_ + u * scale_, originY_[index(view)] - v * scale_};
    }
    PlanPoint toWorld(PlanView view, PlanPixel pixel) const noexcept;

    // The whole of both extents in view, at one scale, with a margin.
    void fit(const PlanExtent& top, const PlanExtent& side);
    // Multiplies the scale by factor, keeping the world point under pixel where it is; the scale
    // stays within a million times the fitted one either way.
    void zoomAt(PlanView view, PlanPixel pixel, double factor);
    // Moves the picture by (dx, dy) pixels in the view (the other view follows along X).
    void panBy(PlanView view, double dx, double dy);
    // A given scale and centre: u along X, v of each view (Z from above, Y from the side).
    void setView(double scale, double centreU, double centreTopV, double centreSideV);

    static constexpr double Margin = 8;
    static constexpr double TitleHeight = 18;

private:
    static std::size_t index(PlanView view) noexcept { return static_cast<std::size_t>(view); }
    void layOut();
    void clampScale();
    void updateOrigins() noexcept; // after any change of size, scale or centre

    double width_ = 0;
    double height_ = 0;
    std::vector<PrimitiveKind> legendKinds_;
    std::vector<double> legendWidths_;
    std::vector<PlanLegendEntry> legend_;

    // The pixel of world (0, 0) in each view, kept for toPixel.
    double originX_ = 0;
    std::array<double, 2> originY_{};

    std::array<PlanRect, 2> rects_{};
    double scale_ = 1;
    double fitScale_ = 1;
    double centreU_ = 0;
    std::array<double, 2> centreV_{};
};

// The world rectangle of every drawn figure of one view.
PlanExtent planExtent(const ObjectPlan& plan, PlanView view) noexcept;

// The kinds the plan has records of, in drawing order (those a legend names).
std::vector<PrimitiveKind> planKinds(const ObjectPlan& plan);

// A figure's bounds in pixels (for a band, its U range; for a mark, nothing).
struct PlanPixelBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width() const noexcept { return right - left; }
    double height() const noexcept { return bottom - top; }
};

// How far outside a view a figure may reach and still be drawn, and how far a pick reaches.
inline constexpr double PlanSlack = 3;

inline PlanPixelBox planPixelBox(const PlanFigure& f, PlanView view, const PlanViewport& viewport) noexcept
{
    const PlanPixel a = viewport.toPixel(view, f.minU, f.maxV);
    const PlanPixel b = viewport.toPixel(view, f.maxU, f.minV);
    return {a.x, a.y, b.x, b.y};
}

// True when the box lies wholly outside the area (beyond the slack): it is not drawn.
inline bool planCulled(const PlanPixelBox& p, const PlanRect& area) noexcept
{
    return p.right < area.left - PlanSlack || p.left > area.right() + PlanSlack || p.bottom < area.top - PlanSlack ||
           p.top > area.bottom() + PlanSlack;
}

// The box cut to the area and its slack, so that no coordinate handed on lies far outside it.
inline PlanPixelBox planClipped(const PlanPixelBox& p, const PlanRect& area) noexcept
{
    return {p.left < area.left - PlanSlack ? area.left - PlanSlack : p.left,
            p.top < area.top - PlanSlack ? area.top - PlanSlack : p.top,
            p.right > area.right() + PlanSlack ? area.right() + PlanSlack : p.right,
            p.bottom > area.bottom() + PlanSlack ? area.bottom() + PlanSlack : p.bottom};
}

// True when a mark of half-arm `half` at the pixel reaches into the area.
inline bool planMarkVisible(PlanPixel at, double half, const PlanRect& area) noexcept
{
    return at.x >= area.left - half && at.x <= area.right() + half && at.y >= area.top - half &&
           at.y <= area.bottom() + half;
}

// The part of a circle's outline that can cross the area, as an arc from `from` through `span`
// radians (angles as atan2 of the screen's y and x); none when the area lies wholly inside or
// wholly outside the circle.
struct PlanArc {
    double from = 0;
    double span = 0;
};
std::optional<PlanArc> planVisibleArc(PlanPixel centre, double radius, const PlanRect& area) noexcept;

// The record whose shape lies under the pixel: of those there, a mark first, else the one of the
// smallest area on screen (the later one of equal areas).
std::optional<PlanRecordRef> planShapeAt(const ObjectPlan& plan, const PlanViewport& viewport, PlanPixel pixel);

} // namespace kv::klz
