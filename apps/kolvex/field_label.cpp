// SPDX-License-Identifier: MIT
#include "field_label.h"

#include <QPainter>
#include <QStyle>

namespace kolvex {

// The full caption doubles as the tooltip, set once here; a later setText() leaves the tooltip
// unchanged.
FieldLabel::FieldLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    setToolTip(caption);
}

// Measured anew at each paint. A text exactly as wide as its room counts as fitting.
bool FieldLabel::tooWide() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }

void FieldLabel::paintEvent(QPaintEvent* event)
{
    if (!tooWide()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
    // Drawn through the style so that a disabled label greys as usual.
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace kolvex
