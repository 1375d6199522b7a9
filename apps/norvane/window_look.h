// SPDX-License-Identifier: MIT
#pragma once
// Look of the mission tool's controls.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

class QFrame;
class QLineEdit;
class QWidget;

namespace norvane {

inline const QColor WindowGrey(224, 224, 224);
constexpr double SmallPoints = 8.25;
constexpr double LargePoints = 9.75;

// A grey frame without caption.
QFrame* makeFrame(QWidget* parent);
// A grey single-line text box with a coloured bold text.
QLineEdit* makeTextBox(QWidget* parent, const QColor& text, double points);

} // namespace norvane
