// SPDX-License-Identifier: MIT
#include "common/keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace kvapp {

namespace {

// Outside a dialog a push button ignores Return and Enter; this filter clicks it instead.
class EnterPressesButton final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Keypad Enter arrives with KeypadModifier set, so that bit is masked out before the test;
        // Ctrl+Return still goes through unhandled. Auto-repeat is refused so that holding the key
        // clicks once.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void pressFocusedButtonOnEnter(QWidget* window)
{
    // One filter serves all the buttons, since watched tells eventFilter which one got the key.
    // The window owns it and deletes it.
    auto* filter = new EnterPressesButton(window);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

} // namespace kvapp
