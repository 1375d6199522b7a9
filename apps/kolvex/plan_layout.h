// SPDX-License-Identifier: MIT
#pragma once
// The plan's viewport in Qt's terms: the core's layout and mapping of the canvas, with points
// and rectangles as Qt's types for the painting and the events.
#include "klz/plan_view.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace kolvex {

// Lets painting and event code work in QPointF, QRectF and QSizeF while the state and arithmetic
// of the view stay in one PlanViewport of the core. The toQt and fromQt helpers convert field by
// field at that border, and the PlanLayout methods forward to the viewport with arguments and
// results converted. The layout keeps no copy of size, scale or position, so a change made through
// viewport() shows at once in viewRect, toPixel and toWorld.
inline QPointF toQt(kv::klz::PlanPixel p) noexcept { return {p.x, p.y}; }
inline QRectF toQt(const kv::klz::PlanRect& r) noexcept { return {r.left, r.top, r.width, r.height}; }
inline kv::klz::PlanPixel fromQt(QPointF p) noexcept { return {p.x(), p.y()}; }

class PlanLayout {
public:
    static constexpr double ZoomStep = kv::klz::PlanViewport::ZoomStep;

    void setSize(QSizeF size) { viewport_.setSize(size.width(), size.height()); }
    QSizeF size() const noexcept { return {viewport_.width(), viewport_.height()}; }

    QRectF viewRect(kv::klz::PlanView view) const noexcept { return toQt(viewport_.viewRect(view)); }
    std::optional<kv::klz::PlanView> viewAt(QPointF pixel) const noexcept { return viewport_.viewAt(fromQt(pixel)); }

    double scale() const noexcept { return viewport_.scale(); }
    QPointF toPixel(kv::klz::PlanView view, double u, double v) const noexcept
    {
        return toQt(viewport_.toPixel(view, u, v));
    }
    kv::klz::PlanPoint toWorld(kv::klz::PlanView view, QPointF pixel) const noexcept
    {
        return viewport_.toWorld(view, fromQt(pixel));
    }

    void fit(const kv::klz::PlanExtent& top, const kv::klz::PlanExtent& side) { viewport_.fit(top, side); }
    void zoomAt(kv::klz::PlanView view, QPointF pixel, double factor) { viewport_.zoomAt(view, fromQt(pixel), factor); }
    void panBy(kv::klz::PlanView view, QPointF delta) { viewport_.panBy(view, delta.x(), delta.y()); }
    void setView(double scale, double centreU, double centreTopV, double centreSideV)
    {
        viewport_.setView(scale, centreU, centreTopV, centreSideV);
    }

    // Both overloads give a reference into this layout, valid only as long as the layout lives;
    // the second one lets a caller change the scale and position directly.
    const kv::klz::PlanViewport& viewport() const noexcept { return viewport_; }
    kv::klz::PlanViewport& viewport() noexcept { return viewport_; }

private:
    kv::klz::PlanViewport viewport_;
};

} // namespace kolvex
