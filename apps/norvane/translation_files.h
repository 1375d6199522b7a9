// SPDX-License-Identifier: MIT
#pragma once
// Translating the whole database from the window: exporting every text to a PO or CSV file, and
// importing a translated one after showing its plan, written through the window's write.
#include "database_write.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace kvapp {
class Dialogs;
}

namespace norvane {

// Asks for the file (gettext PO or CSV by the chosen type, offered beside the database with its
// name, e.g. textdb_en.po) and writes every text to it. Reports the result or what failed.
void exportTranslation(QWidget* window, kvapp::Dialogs& dialogs, const QString& databasePath);

// Asks for a PO or CSV file, reads it and shows the plan, window-modal on window. On Import the
// changes are written in one atomic replacement, written(number of changed texts) runs (the window
// reloads its list) and a box says how many texts changed. The plan is made on shown, the
// database's bytes as the window shows them, and write commits only over those same bytes. A file
// that does not parse, a database that cannot be read, and a failed write are reported and nothing
// is changed; the plan stays open after a failed write unless the user takes the offer to show a
// database changed outside again.
void importTranslation(QWidget* window, kvapp::Dialogs& dialogs, const QString& databasePath,
                       std::shared_ptr<const std::vector<std::byte>> shown,
                       std::function<void(std::size_t changed)> written, DatabaseWrite write);

} // namespace norvane
