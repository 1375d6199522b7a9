// SPDX-License-Identifier: MIT
#pragma once
// The plan's picture: both views of the selected object's shapes, with fit (Home), zoom about
// the pointer (wheel, + and -), pan (drag, arrow keys), a hover and a click on a shape. The
// arithmetic is the core's viewport; this widget paints and turns events into its calls.
#include "klz/object_plan.h"
#include "plan_drawing.h"
#include "plan_layout.h"

#include <QWidget>

#include <optional>

namespace kolvex {

class PlanCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PlanCanvas(QWidget* parent = nullptr);

    // The plan to draw (null: none); refit resets the view to the whole object.
    void setPlan(const kv::klz::ObjectPlan* plan, bool refit);
    void setHighlight(std::optional<PlanRecordRef> record);
    // The title line above the views: the object and the file it is read from.
    void setTitle(const QString& title);
    const QString& title() const noexcept { return title_; }
    std::optional<PlanRecordRef> highlight() const noexcept { return highlight_; }
    void fitToPlan();

    const PlanLayout& layout() const noexcept { return layout_; }
    PlanLayout& layout() noexcept { return layout_; }

    // The picture at the canvas's size, as on screen.
    std::vector<PlanLayer> layers() const;
    QImage image() const;

signals:
    void shapeClicked(PlanRecordRef record);
    void shapeHovered(std::optional<PlanRecordRef> record);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void zoomAbout(QPointF pixel, double factor);
    void hoverAt(QPointF pixel);

    const kv::klz::ObjectPlan* plan_ = nullptr;
    PlanLayout layout_;
    std::optional<PlanRecordRef> highlight_;
    QString title_;
    std::optional<PlanRecordRef> hovered_;
    std::optional<QPointF> pressAt_;
    QPointF lastDrag_;
    bool dragging_ = false;
    bool fitPending_ = true;
};

} // namespace kolvex
