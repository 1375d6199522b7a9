// SPDX-License-Identifier: MIT
#pragma once
// Translating the whole database from the window: exporting every text to a PO or CSV file, and
// importing a translated one after showing its plan, written through the window's atomic commit.
#include "textdb/insert_text.h"

#include <QString>

#include <cstddef>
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
// database's bytes as the window shows them, and commit writes only over those same bytes. A file
// that does not parse, a database that cannot be read or has changed since it was shown, and a
// failed write are reported and nothing is changed.
void importTranslation(QWidget* window, kvapp::Dialogs& dialogs, const QString& databasePath,
                       std::shared_ptr<const std::vector<std::byte>> shown,
                       std::function<void(std::size_t changed)> written, kv::textdb::CommitStep commit);

} // namespace norvane
