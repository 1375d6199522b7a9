// SPDX-License-Identifier: MIT
#pragma once
// Keyboard conventions that Qt leaves to dialogs: Return and Enter press the focused button.
class QWidget;

namespace kvapp {

// Makes Return and Enter (the keypad's too) press whichever push button of window has the
// keyboard focus, as Space does. Covers the buttons that exist when it is called.
void pressFocusedButtonOnEnter(QWidget* window);

} // namespace kvapp
