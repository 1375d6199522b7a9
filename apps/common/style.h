// SPDX-License-Identifier: MIT
#pragma once
// Look helpers shared by the windows: flat colours, fonts.
#include <QColor>
#include <QFont>
#include <QString>

class QWidget;
class QPushButton;

namespace kvapp {

// Fills a widget's background with a colour from its palette (labels, frames, rectangles).
void setBackground(QWidget* widget, const QColor& colour);
void setTextColour(QWidget* widget, const QColor& colour);
// A push button with an exact flat face colour that still looks pressed when pressed.
void setButtonFace(QPushButton* button, const QColor& colour);

// The one font of everything the programs show: the sans-serif family compiled into the programs
// (Cyrillic included), registered on first use; needs the application object.
QString bundledFontFamily();
// That family at a size, bold unless told otherwise.
QFont windowFont(double pointSize, bool bold = true);

// The size of the application's default font: dialogs, message boxes, lists and the plan.
inline constexpr double DefaultPoints = 9;
// Makes the bundled family, regular at DefaultPoints, the application's default font, so that
// every window, dialog and message box uses it.
void useBundledFont();

} // namespace kvapp
