// SPDX-License-Identifier: MIT
#pragma once
// The plan as a list of pixel figures grouped in layers of one pen each: grid, axes, the shapes
// of each kind, the highlighted record, the title line, the views' titles, legend and scale bar. The screen, the PNG and the
// SVG are all drawn from it, so they show the same picture.
#include "klz/object_plan.h"
#include "plan_layout.h"

#include <QColor>
#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace kolvex {

struct PlanText {
    QPointF at;
    QString text;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignBottom; // of the text against `at`
};

struct PlanLayer {
    QColor colour;
    double width = 1;
    bool dashed = false;
    bool filled = false; // rectangles filled with the colour (legend swatches, backgrounds)
    QRectF clip;         // empty: the whole canvas
    std::vector<QRectF> rects;
    std::vector<QRectF> ellipses;
    std::vector<QLineF> lines;
    std::vector<QPolygonF> polylines;
    std::vector<QPointF> points;
    std::vector<PlanText> texts;
};

using PlanRecordRef = kv::klz::PlanRecordRef;

// The colour of a kind's shapes, and of the highlighted record.
QColor planKindColour(kv::klz::PrimitiveKind kind);
QColor planHighlightColour();
QColor planBackgroundColour();

// The picture of the plan (null: no object) at the layout's scale and position, with the title
// line above the views (none when empty) and the layout's legend below them.
std::vector<PlanLayer> drawPlan(const kv::klz::ObjectPlan* plan, const PlanLayout& layout,
                                std::optional<PlanRecordRef> highlight, char16_t decimalSeparator,
                                const QString& title = {});

// The record whose shape lies under the pixel (the core's pick in the layout's pixels).
std::optional<PlanRecordRef> planShapeAt(const kv::klz::ObjectPlan& plan, const PlanLayout& layout, QPointF pixel);

} // namespace kolvex
