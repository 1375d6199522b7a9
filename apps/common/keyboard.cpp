// SPDX-License-Identifier: MIT
#include "common/keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace kvapp {

namespace {

class ReturnKey final : public QObject {
public:
    ReturnKey(QWidget* widget, std::function<bool()> action) : QObject(widget), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isReturnKey(*key))
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        return action_();
    }

private:
    std::function<bool()> action_;
};

} // namespace

bool isReturnKey(const QKeyEvent& key) { return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter; }

void onReturnKey(QWidget* widget, std::function<bool()> action)
{
    widget->installEventFilter(new ReturnKey(widget, std::move(action)));
}

void pressFocusedButtonOnEnter(QWidget* window)
{
    for (QPushButton* button : window->findChildren<QPushButton*>())
        onReturnKey(button, [button] {
            if (!button->isEnabled() || !button->isVisible())
                return false;
            button->click();
            return true;
        });
}

} // namespace kvapp
