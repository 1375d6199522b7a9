// SPDX-License-Identifier: MIT
#pragma once
// The question before a text is stored with characters that Windows-1251 lacks: the insertion and
// the text change both ask it.
#include <string_view>

class QWidget;

namespace kvapp {
class Dialogs;
}

namespace norvane {

// True when text can be stored as it is, or the user chose OK when told which of its characters
// would be stored as "?"; false when the user cancelled.
bool acceptLostCharacters(QWidget* parent, kvapp::Dialogs& dialogs, std::u16string_view text);

} // namespace norvane
