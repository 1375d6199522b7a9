// SPDX-License-Identifier: MIT
#pragma once
// Placing a named control at its fixed rectangle, given in twips (kolvex) or in the window's
// client pixels (rovint, norvane), relative to its parent.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace kvapp {

// Twips (1/1440 inch) to pixels at 96 dpi, 15 twips a pixel, rounded to the nearest pixel
// (160 twips are 11 px). No twips value lies halfway between two pixels.
constexpr int twips(int t) { return t >= 0 ? (t + 7) / 15 : -((7 - t) / 15); }
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

// Names the control (an empty name leaves it unnamed) and places it at a rectangle in twips
// relative to its parent.
template <class W>
W* placeTwips(W* widget, const QString& name, int left, int top, int width, int height)
{
    if (!name.isEmpty())
        widget->setObjectName(name);
    widget->setGeometry(twipsRect(left, top, width, height));
    return widget;
}

// Names the control and places it at a rectangle given in the window's client pixels, relative
// to a parent whose top left corner lies at parentOrigin in the client area.
template <class W>
W* placePixels(W* widget, const QString& name, const QRect& clientRect, QPoint parentOrigin)
{
    if (!name.isEmpty())
        widget->setObjectName(name);
    widget->setGeometry(clientRect.translated(-parentOrigin));
    return widget;
}

// The same, with the parent's origin taken from where the parent already stands.
template <class W>
W* placePixels(W* widget, const QString& name, const QRect& clientRect)
{
    QWidget* parent = widget->parentWidget();
    return placePixels(widget, name, clientRect,
                       parent ? parent->mapTo(widget->window(), QPoint(0, 0)) : QPoint());
}

} // namespace kvapp
