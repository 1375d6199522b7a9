// SPDX-License-Identifier: MIT
#pragma once
// Start-up of the car index editor: the window exists only once its file is open.
#include <QString>

#include <functional>
#include <memory>

namespace kvapp { class Dialogs; }

namespace rovint {

class MainWindow;

// Opens "carindex.def" in directory and returns the loaded window (not yet shown). When the file
// cannot be opened for reading and writing, reports why through dialogs and returns null; when it
// was missing and has been created empty, says so before the window exists.
std::unique_ptr<MainWindow> startRovint(const QString& directory, kvapp::Dialogs& dialogs);

// The program's run: starts, shows the window and returns what exec returns (the event loop's
// status); a non-zero status, without running exec, when the window cannot start.
int runRovint(const QString& directory, kvapp::Dialogs& dialogs, const std::function<int()>& exec);

} // namespace rovint
