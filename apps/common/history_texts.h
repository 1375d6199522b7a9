// SPDX-License-Identifier: MIT
#pragma once
// The words of the history window and of undo and redo, in the two languages of the windows.
#include "history_window.h"

namespace kvapp {

HistoryTexts russianHistoryTexts();  // kolvex, rovint
HistoryTexts englishHistoryTexts();  // norvane

} // namespace kvapp
