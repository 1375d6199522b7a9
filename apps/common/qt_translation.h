// SPDX-License-Identifier: MIT
#pragma once
// Qt's own texts (the buttons of message boxes, the file dialogs' labels) in a window's language.
#include "common/file_errors.h"

namespace kvapp {

// Installs Qt's translation for the language, replacing the one installed before; English is
// Qt's own. The Russian one is qtbase_ru.qm: built into the program where it was built with it
// (the static Windows programs), else from Qt's translations folder (Debian's
// qt6-translations-l10n). Returns false when that file was not found: Qt's texts stay English.
bool useQtTranslation(Language language);

} // namespace kvapp
