// SPDX-License-Identifier: MIT
#pragma once
// Controls placed at fixed rectangles in twips, relative to their container, and named for the
// window's code and its tests; an empty name leaves a control unnamed.
#include "common/placement.h"
#include "common/style.h"

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace kolvex {

class PictureLabel;

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height);
QLabel* label(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width, int height);
QFrame* frame(QWidget* parent, const QString& name, int left, int top, int width, int height);

// An overlay pane: light background, a coloured title strip with a white title, a strip along
// the bottom. Hidden until a toolbar button opens it.
QFrame* overlayPane(QWidget* parent, const QString& name, int width, int height, const QString& title);

// The close picture near an overlay pane's top right corner.
PictureLabel* closePicture(QWidget* pane, const QString& name, int left, int top, const QString& toolTip);

} // namespace kolvex
