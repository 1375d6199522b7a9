// SPDX-License-Identifier: MIT
#pragma once
// The about pane, Frame1: covers the whole client area when shown; its OK button hides it.
#include <QFrame>

class QIcon;
class QPushButton;

namespace norvane {

class AboutPane : public QFrame {
    Q_OBJECT
public:
    AboutPane(const QIcon& icon, QWidget* client);

    QPushButton* okButton() const { return ok_; }

private:
    QPushButton* ok_;
};

} // namespace norvane
