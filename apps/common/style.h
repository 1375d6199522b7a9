// SPDX-License-Identifier: MIT
#pragma once
// Look helpers shared by the windows: flat colours, fonts.
#include <QColor>
#include <QFont>

class QWidget;
class QPushButton;

namespace kvapp {

// Fills a widget's background with a colour from its palette (labels, frames, rectangles).
void setBackground(QWidget* widget, const QColor& colour);
void setTextColour(QWidget* widget, const QColor& colour);
// A push button with an exact flat face colour that still looks pressed when pressed.
void setButtonFace(QPushButton* button, const QColor& colour);

// The bold sans-serif face with Cyrillic coverage used by the windows.
QFont windowFont(double pointSize, bool bold = true);

} // namespace kvapp
