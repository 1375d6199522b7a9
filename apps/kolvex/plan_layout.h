// SPDX-License-Identifier: MIT
#pragma once
// Where the plan's two views lie in the canvas and how world coordinates map to pixels: one
// scale for both views, X shared along the width, Z (from above) and Y (from the side) up the
// screen. Fit, zoom about a point and pan change only this mapping.
#include "klz/plan_shapes.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>

namespace kolvex {

class PlanLayout {
public:
    static constexpr double ZoomStep = 1.25;

    // Lays out the views in a canvas of this size, keeping the world point at each view's centre.
    void setSize(QSizeF size);
    QSizeF size() const noexcept { return size_; }

    QRectF viewRect(kv::klz::PlanView view) const noexcept { return rects_[index(view)]; }
    // The view whose rectangle holds the pixel, if any.
    std::optional<kv::klz::PlanView> viewAt(QPointF pixel) const noexcept;

    double scale() const noexcept { return scale_; } // pixels per world unit
    QPointF toPixel(kv::klz::PlanView view, double u, double v) const noexcept
    {
        return {originX_ + u * scale_, originY_[index(view)] - v * scale_};
    }
    kv::klz::PlanPoint toWorld(kv::klz::PlanView view, QPointF pixel) const noexcept;

    // The whole of both extents in view, at one scale, with a margin.
    void fit(const kv::klz::PlanExtent& top, const kv::klz::PlanExtent& side);
    // Multiplies the scale by factor, keeping the world point under pixel where it is.
    void zoomAt(kv::klz::PlanView view, QPointF pixel, double factor);
    // Moves the picture by delta pixels in the view (the other view follows along X).
    void panBy(kv::klz::PlanView view, QPointF delta);
    // A given scale and centre: u along X, v of each view (Z from above, Y from the side).
    void setView(double scale, double centreU, double centreTopV, double centreSideV);

private:
    static std::size_t index(kv::klz::PlanView view) noexcept { return static_cast<std::size_t>(view); }
    void clampScale();
    void updateOrigins() noexcept; // after any change of size, scale or centre

    // The pixel of world (0, 0) in each view, kept for toPixel.
    double originX_ = 0;
    std::array<double, 2> originY_{};

    QSizeF size_;
    std::array<QRectF, 2> rects_{};
    double scale_ = 1;
    double fitScale_ = 1;
    double centreU_ = 0;
    std::array<double, 2> centreV_{};
};

} // namespace kolvex
