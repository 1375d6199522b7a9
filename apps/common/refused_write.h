// SPDX-License-Identifier: MIT
#pragma once
// How a window tells a save that the write step refused, in the window's own words.
#include "history/file_write.h"

#include <QString>

#include <functional>

class QWidget;

namespace kvapp {

class Dialogs;

struct RefusedSaveTexts {
    QString title;
    QString changedOutside; // the file changed or replaced outside, with the question whether to show it again
    QString refused;        // any other refusal
};

// A file changed or replaced outside since it was shown is offered to be shown again (reload runs
// when the user takes the offer); a failed backup was asked about already and is told no more; any
// other refusal is a message.
void tellRefusedSave(Dialogs& dialogs, QWidget* parent, const kv::history::WriteError& error, const RefusedSaveTexts& texts,
                     const std::function<void()>& reload);

} // namespace kvapp
