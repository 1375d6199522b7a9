#pragma once
// The plan's layers drawn with a painter (screen and PNG) or written as SVG text.
#include "plan_drawing.h"

#include <QByteArray>
#include <QSizeF>

#include <vector>

class QPainter;

namespace kolvex {

void paintPlan(QPainter& painter, const std::vector<PlanLayer>& layers, QSizeF size);

// A standalone SVG document of the same figures, pixel for pixel.
QByteArray planSvg(const std::vector<PlanLayer>& layers, QSizeF size);

} // namespace kolvex
