// SPDX-License-Identifier: MIT
#include "plan_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kolvex {
namespace {

using kv::klz::PlanView;

constexpr double Margin = 8;
constexpr double TitleHeight = 18;
constexpr double Gap = 6;
constexpr double TopShare = 0.64; // of the height both views share
constexpr double FitFill = 0.9;   // of a view that a fitted extent takes
// Zoom reaches this far from the fitted scale either way; the pixels stay within what a double
// and the painter carry exactly.
constexpr double ZoomRange = 1e6;

constexpr std::array<PlanView, 2> Views = {PlanView::Top, PlanView::Side};

} // namespace

void PlanLayout::setSize(QSizeF size)
{
    size_ = size;
    const double width = std::max(1.0, size.width() - 2 * Margin);
    const double shared = std::max(2.0, size.height() - 2 * Margin - 2 * TitleHeight - Gap);
    const double topHeight = std::floor(shared * TopShare);
    rects_[index(PlanView::Top)] = QRectF(Margin, Margin + TitleHeight, width, topHeight);
    rects_[index(PlanView::Side)] =
        QRectF(Margin, Margin + 2 * TitleHeight + topHeight + Gap, width, std::max(1.0, shared - topHeight));
    updateOrigins();
}

std::optional<PlanView> PlanLayout::viewAt(QPointF pixel) const noexcept
{
    for (PlanView view : Views)
        if (rects_[index(view)].contains(pixel))
            return view;
    return std::nullopt;
}

void PlanLayout::updateOrigins() noexcept
{
    originX_ = rects_[0].center().x() - centreU_ * scale_;
    for (std::size_t v = 0; v < 2; ++v)
        originY_[v] = rects_[v].center().y() + centreV_[v] * scale_;
}

kv::klz::PlanPoint PlanLayout::toWorld(PlanView view, QPointF pixel) const noexcept
{
    const QPointF centre = rects_[index(view)].center();
    return {centreU_ + (pixel.x() - centre.x()) / scale_, centreV_[index(view)] - (pixel.y() - centre.y()) / scale_};
}

void PlanLayout::fit(const kv::klz::PlanExtent& top, const kv::klz::PlanExtent& side)
{
    double minU = std::numeric_limits<double>::infinity(), maxU = -minU;
    for (const kv::klz::PlanExtent* e : {&top, &side})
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
    const QRectF topRect = viewRect(PlanView::Top), sideRect = viewRect(PlanView::Side);
    if (minU <= maxU)
        constrain(maxU - minU, topRect.width());
    if (top.hasV)
        constrain(top.maxV - top.minV, topRect.height());
    if (side.hasV)
        constrain(side.maxV - side.minV, sideRect.height());
    // Nothing with a size (no shapes, or points only): one world unit takes a tenth of the view.
    if (!std::isfinite(fitted))
        fitted = std::min(topRect.width(), topRect.height()) / 10;
    scale_ = fitScale_ = std::max(fitted, std::numeric_limits<double>::min() * 1e10);
    centreU_ = minU <= maxU ? minU / 2 + maxU / 2 : 0;
    centreV_[index(PlanView::Top)] = top.hasV ? top.minV / 2 + top.maxV / 2 : 0;
    centreV_[index(PlanView::Side)] = side.hasV ? side.minV / 2 + side.maxV / 2 : 0;
    updateOrigins();
}

void PlanLayout::zoomAt(PlanView view, QPointF pixel, double factor)
{
    const kv::klz::PlanPoint before = toWorld(view, pixel);
    scale_ *= factor;
    clampScale();
    // The pointed-at world point stays under the pointer; the other view keeps its centre's V.
    const QPointF centre = rects_[index(view)].center();
    centreU_ = before.u - (pixel.x() - centre.x()) / scale_;
    centreV_[index(view)] = before.v + (pixel.y() - centre.y()) / scale_;
    updateOrigins();
}

void PlanLayout::panBy(PlanView view, QPointF delta)
{
    centreU_ -= delta.x() / scale_;
    centreV_[index(view)] += delta.y() / scale_;
    updateOrigins();
}

void PlanLayout::setView(double scale, double centreU, double centreTopV, double centreSideV)
{
    scale_ = fitScale_ = scale;
    centreU_ = centreU;
    centreV_[index(PlanView::Top)] = centreTopV;
    centreV_[index(PlanView::Side)] = centreSideV;
    updateOrigins();
}

void PlanLayout::clampScale()
{
    scale_ = std::clamp(scale_, fitScale_ / ZoomRange, fitScale_ * ZoomRange);
}

} // namespace kolvex
