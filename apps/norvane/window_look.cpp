// SPDX-License-Identifier: MIT
#include "window_look.h"

#include "common/style.h"

#include <QFrame>
#include <QLineEdit>

namespace norvane {

// Both functions create a control on the window's grey and hand it to parent, which deletes it as
// Qt parents do; placing and filling it is left to the caller.
QFrame* makeFrame(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    kvapp::setBackground(frame, WindowGrey);
    return frame;
}

QLineEdit* makeTextBox(QWidget* parent, const QColor& text, double points)
{
    auto* box = new QLineEdit(parent);
    kvapp::setBackground(box, WindowGrey);
    kvapp::setTextColour(box, text);
    box->setFont(kvapp::windowFont(points));
    return box;
}

} // namespace norvane
