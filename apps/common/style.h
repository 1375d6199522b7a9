#pragma once
// Look helpers shared by the windows: fixed geometry, flat colours, fonts.
#include <QColor>
#include <QFont>
#include <QRect>

class QWidget;
class QPushButton;

namespace kvapp {

// Twips (1/1440 inch) to pixels at 96 dpi: 15 twips a pixel.
constexpr int twips(int t) { return t / 15; }
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

// Fills a widget's background with a colour from its palette (labels, frames, rectangles).
void setBackground(QWidget* widget, const QColor& colour);
void setTextColour(QWidget* widget, const QColor& colour);
// A push button with an exact flat face colour that still looks pressed when pressed.
void setButtonFace(QPushButton* button, const QColor& colour);

// The bold sans-serif face with Cyrillic coverage used by the windows.
QFont windowFont(double pointSize, bool bold = true);

} // namespace kvapp
