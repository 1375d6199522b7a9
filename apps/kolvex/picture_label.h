// SPDX-License-Identifier: MIT
#pragma once
// A picture that raises a click event: a label showing a pixmap, clicked when the left button is
// released over it.
#include <QLabel>

namespace kolvex {

class PictureLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace kolvex
