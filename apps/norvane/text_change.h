// SPDX-License-Identifier: MIT
#pragma once
// Changing a listed mission's text from the window: reads its stored text, opens the dialog, and on
// OK warns about characters that Windows-1251 lacks, writes the database through the window's write
// and reports the result.
#include "database_write.h"
#include "textdb/change_text.h"

#include <QString>

#include <functional>

class QWidget;

namespace kvapp {
class Dialogs;
}

namespace norvane {

// Opens the dialog for the mission ref, window-modal on window. A failure to read the text is
// told at once through write and no dialog opens. After a change was written, the dialog closes, changed runs
// (the window reloads its list) and "Text changed." is shown. A failed write is told through write
// and the dialog stays open with the typed text, unless the user takes the offer to show a database
// changed outside again: the dialog then closes. OK on an unchanged text closes the dialog and
// writes nothing.
void editMissionText(QWidget* window, kvapp::Dialogs& dialogs, const QString& databasePath,
                     kv::textdb::EntryRef ref, std::function<void()> changed, DatabaseWrite write);

} // namespace norvane
