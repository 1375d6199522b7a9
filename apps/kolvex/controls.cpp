// SPDX-License-Identifier: MIT
#include "controls.h"

#include "picture_label.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace kolvex {
namespace {

// Builds plain Qt controls at positions given in twips. Each helper creates its widget with the
// given parent, so Qt's parent-child ownership frees it, then hands it to placeTwips with its name
// and rectangle. overlayPane puts its strips and title together from the same frame and label
// helpers.
const QColor OverlayColour(247, 247, 247);
const QColor OverlayStripColour(128, 128, 255);

} // namespace

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height)
{
    return kvapp::placeTwips(new QPushButton(caption, parent), name, left, top, width, height);
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width, int height)
{
    return kvapp::placeTwips(new QLabel(caption, parent), name, left, top, width, height);
}

QFrame* frame(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    return kvapp::placeTwips(new QFrame(parent), name, left, top, width, height);
}

QFrame* overlayPane(QWidget* parent, const QString& name, int width, int height, const QString& title)
{
    QFrame* pane = frame(parent, name, 0, 0, width, height);
    pane->setFrameStyle(QFrame::Box | QFrame::Plain);
    kvapp::setBackground(pane, OverlayColour);
    kvapp::setBackground(frame(pane, {}, 0, 0, width, 375), OverlayStripColour);
    // Positions are relative to the pane, so the strip ends at its lower edge: a height of 3000
    // puts its top at 2865.
    kvapp::setBackground(frame(pane, {}, 0, height - 135, width, 135), OverlayStripColour);
    // Created after the strip so that it stacks above it. From 120 and 600 narrower than the pane,
    // it leaves 480 twips free at the right.
    QLabel* caption = label(pane, {}, title, 120, 0, width - 600, 375);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    caption->setFont(kvapp::windowFont(12));
    kvapp::setTextColour(caption, Qt::white);
    // An explicit hide keeps the pane hidden when its parent is shown.
    pane->hide();
    return pane;
}

PictureLabel* closePicture(QWidget* pane, const QString& name, int left, int top, const QString& toolTip)
{
    auto* picture = kvapp::placeTwips(new PictureLabel(pane), name, left, top, 270, 270);
    // 18 pixels are 270 twips at 96 dpi (15 twips a pixel). The device pixel ratio keeps the icon
    // sharp on dense screens.
    picture->setPixmap(QIcon(QStringLiteral(":/kolvex/close.svg")).pixmap(QSize(18, 18), pane->devicePixelRatioF()));
    picture->setToolTip(toolTip);
    picture->setAccessibleName(QStringLiteral("Закрыть"));
    picture->setCursor(Qt::PointingHandCursor);
    return picture;
}

} // namespace kolvex
