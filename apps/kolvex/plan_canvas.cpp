// SPDX-License-Identifier: MIT
#include "plan_canvas.h"

#include "common/qt_text.h"
#include "plan_paint.h"

#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace kolvex {
namespace {

using kv::klz::PlanView;

// Shows a plan and turns mouse, wheel and key events into pans and zooms of layout_, each followed
// by a repaint. Painting and image() both build their picture from layers(), so they show the same
// content. Clicks and hovers leave as signals, and the highlight changes only through
// setHighlight. A fit made while the widget is hidden stays pending in fitPending_ and is repeated
// once it is shown.
constexpr double DragThreshold = 4; // pixels a press may move and still be a click
constexpr double KeyPanShare = 0.1; // of the view's width or height per arrow key

} // namespace

PlanCanvas::PlanCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlanCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held and hovering would go unnoticed.
    setMouseTracking(true);
    setMinimumSize(320, 280);
    // Qt no longer clears the background, so paintEvent has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("План объекта: вид сверху и сбоку"));
    layout_.setSize(size());
}

void PlanCanvas::setPlan(const kv::klz::ObjectPlan* plan, bool refit)
{
    // Only the pointer is kept: the plan must outlive its use here, until another setPlan replaces
    // it.
    plan_ = plan;
    hovered_.reset();
    // The legend names the kinds the object has; its rows come out of the views' height.
    const std::vector<kv::klz::PrimitiveKind> kinds = plan ? kv::klz::planKinds(*plan) : std::vector<kv::klz::PrimitiveKind>{};
    const QFontMetricsF metrics(font());
    std::vector<double> widths;
    for (kv::klz::PrimitiveKind kind : kinds)
        widths.push_back(metrics.horizontalAdvance(kvapp::toQString(kv::klz::kindCaption(kind))));
    // Set before the fit, which depends on the height the legend leaves to the views.
    layout_.viewport().setLegend(kinds, widths);
    if (refit)
        fitToPlan();
    update();
}

void PlanCanvas::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void PlanCanvas::setHighlight(std::optional<PlanRecordRef> record)
{
    highlight_ = record;
    update();
}

void PlanCanvas::fitToPlan()
{
    layout_.setSize(size());
    if (plan_)
        layout_.fit(kv::klz::planExtent(*plan_, PlanView::Top), kv::klz::planExtent(*plan_, PlanView::Side));
    else
        layout_.fit({}, {});
    // A hidden widget may not have its final size yet, so the fit is done again on show or resize.
    fitPending_ = !isVisible();
    update();
}

std::vector<PlanLayer> PlanCanvas::layers() const
{
    return drawPlan(plan_, layout_, highlight_, kvapp::localeDecimalSeparator(), title_);
}

QImage PlanCanvas::image() const { return renderPlan(layers(), size(), 1, font()); }

void PlanCanvas::showEvent(QShowEvent*)
{
    if (fitPending_)
        fitToPlan();
}

void PlanCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), renderPlan(layers(), size(), devicePixelRatioF(), font()));
}

void PlanCanvas::resizeEvent(QResizeEvent*)
{
    layout_.setSize(size());
    // The first size on screen fits the object; later ones keep the scale and the centres.
    if (fitPending_)
        fitToPlan();
}

// A pixel outside both views zooms about the middle of the top view instead.
void PlanCanvas::zoomAbout(QPointF pixel, double factor)
{
    std::optional<PlanView> view = layout_.viewAt(pixel);
    if (!view) {
        pixel = layout_.viewRect(PlanView::Top).center();
        view = PlanView::Top;
    }
    layout_.zoomAt(*view, pixel, factor);
    update();
}

void PlanCanvas::wheelEvent(QWheelEvent* event)
{
    // Qt counts 120 per wheel notch. A half notch scales by the square root of ZoomStep, and one
    // notch back by its inverse.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0)
        zoomAbout(event->position(), std::pow(PlanLayout::ZoomStep, notches));
    event->accept();
}

void PlanCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressAt_ = event->position();
    lastDrag_ = event->position();
    dragging_ = false;
}

void PlanCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (pressAt_ && (event->buttons() & Qt::LeftButton)) {
        const QPointF moved = event->position() - *pressAt_;
        // Measured from the press: 3 pixels across and 2 down make 3.6, still a click; 4 across
        // start a drag.
        if (!dragging_ && std::hypot(moved.x(), moved.y()) >= DragThreshold)
            dragging_ = true;
        if (dragging_) {
            // The view under the press is panned for the whole drag, even when the pointer crosses
            // into the other one.
            layout_.panBy(layout_.viewAt(*pressAt_).value_or(PlanView::Top), event->position() - lastDrag_);
            lastDrag_ = event->position();
            update();
        }
        return;
    }
    hoverAt(event->position());
}

void PlanCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressAt_)
        return QWidget::mouseReleaseEvent(event);
    // Read before the reset below clears the flag.
    const bool click = !dragging_;
    pressAt_.reset();
    dragging_ = false;
    if (click && plan_)
        if (const auto record = planShapeAt(*plan_, layout_, event->position()))
            emit shapeClicked(*record);
}

void PlanCanvas::keyPressEvent(QKeyEvent* event)
{
    const QRectF top = layout_.viewRect(PlanView::Top);
    // A top view 400 pixels wide pans by 40 per key. The picture moves against the arrow, so Left
    // reveals what lies to the left.
    const double dx = top.width() * KeyPanShare, dy = top.height() * KeyPanShare;
    switch (event->key()) {
    case Qt::Key_Home: fitToPlan(); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomAbout(top.center(), PlanLayout::ZoomStep); break;
    case Qt::Key_Minus: zoomAbout(top.center(), 1 / PlanLayout::ZoomStep); break;
    case Qt::Key_Left: layout_.panBy(PlanView::Top, QPointF(dx, 0)); break;
    case Qt::Key_Right: layout_.panBy(PlanView::Top, QPointF(-dx, 0)); break;
    case Qt::Key_Up: layout_.panBy(PlanView::Top, QPointF(0, dy)); break;
    case Qt::Key_Down: layout_.panBy(PlanView::Top, QPointF(0, -dy)); break;
    // Other keys go to the base class, so that a parent can still handle them.
    default: return QWidget::keyPressEvent(event);
    }
    update();
}

void PlanCanvas::leaveEvent(QEvent*)
{
    if (hovered_) {
        hovered_.reset();
        emit shapeHovered(std::nullopt);
    }
}

void PlanCanvas::hoverAt(QPointF pixel)
{
    const std::optional<PlanRecordRef> record = plan_ ? planShapeAt(*plan_, layout_, pixel) : std::nullopt;
    // The signal goes out only when the shape under the pointer changes, not on every move.
    if (record == hovered_)
        return;
    hovered_ = record;
    emit shapeHovered(record);
}

} // namespace kolvex
