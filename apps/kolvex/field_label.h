// SPDX-License-Identifier: MIT
#pragma once
// The caption beside a field's box. A caption wider than its room (the window's font may be wider
// than the one the layout was drawn for) is drawn shortened in the middle, so that both ends,
// which tell "-смещ. … X" from "+смещ. … Z", stay in view; text() and the tooltip keep it whole.
#include <QLabel>

namespace kolvex {

class FieldLabel : public QLabel {
    Q_OBJECT
public:
    FieldLabel(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool tooWide() const;
};

} // namespace kolvex
