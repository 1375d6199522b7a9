// SPDX-License-Identifier: MIT
#pragma once
// How the window's dialogs write the database: through the window's commit step, checked against
// the database as the window shows it, and with the window telling a failed write.
#include "textdb/insert_text.h"

#include <QString>

#include <functional>

class QWidget;

namespace norvane {

struct DatabaseWrite {
    kv::textdb::CommitStep commit;
    // Tells failure on parent. A write refused because the database was changed or replaced
    // outside since it was shown (found by the write step, or by the caller: changedSinceShown) is
    // told with the offer to show it again: true when the user took it and the window shows the
    // database as it is now (the dialog that wrote then closes).
    std::function<bool(QWidget* parent, const QString& failure, bool changedSinceShown)> tell;
};

} // namespace norvane
