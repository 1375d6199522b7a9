// SPDX-License-Identifier: MIT
#include "picture_label.h"

#include <QMouseEvent>

namespace kolvex {

// Turns a left press and a following left release inside the label's rectangle into one clicked()
// signal, with pressed_ linking the two events.
void PictureLabel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void PictureLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}

} // namespace kolvex
