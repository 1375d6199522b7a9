// SPDX-License-Identifier: MIT
#pragma once
// The plan's layers drawn into an image (screen and PNG) or written as SVG text.
#include "plan_drawing.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QSizeF>

#include <vector>

namespace kolvex {

// The picture at size logical pixels, ratio device pixels to each.
QImage renderPlan(const std::vector<PlanLayer>& layers, QSizeF size, double ratio, const QFont& font);

// A standalone SVG document of the same figures, pixel for pixel, written with Qt's XML writer;
// title, when given, is also the document's title element.
QByteArray planSvg(const std::vector<PlanLayer>& layers, QSizeF size, const QString& title = {});

} // namespace kolvex
