#pragma once
// Placement and look of the mission tool's controls.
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

// Names widget and places it at clientRect, given in client-area coordinates, inside a parent
// whose top-left corner lies at parentOrigin in the client area.
template <class W>
W* placed(W* widget, const QString& name, const QRect& clientRect, QPoint parentOrigin)
{
    widget->setObjectName(name);
    widget->setGeometry(clientRect.translated(-parentOrigin));
    return widget;
}

// A grey frame without caption.
QFrame* makeFrame(QWidget* parent);
// A grey single-line text box with a coloured bold text.
QLineEdit* makeTextBox(QWidget* parent, const QColor& text, double points);

} // namespace norvane
