// SPDX-License-Identifier: MIT
#pragma once
// Return and Enter: the one key check, pressing the focused button as a dialog does, and a widget's
// own command such as opening the item chosen in a list.
#include <functional>

class QKeyEvent;
class QWidget;

namespace kvapp {

// Return, or Enter on the keypad, whatever the modifiers.
bool isReturnKey(const QKeyEvent& key);

// Runs action when Return or Enter (the keypad's too), without another modifier and not repeated,
// is pressed in widget. When action returns true the key is used up; when it returns false (nothing
// to do) the key goes on as before.
void onReturnKey(QWidget* widget, std::function<bool()> action);

// Makes Return and Enter press whichever push button of window has the keyboard focus, as Space
// does (outside a dialog a push button ignores them). Covers the buttons that exist when it is called.
void pressFocusedButtonOnEnter(QWidget* window);

} // namespace kvapp
