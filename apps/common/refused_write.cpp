// SPDX-License-Identifier: MIT
#include "common/refused_write.h"

#include "common/dialogs.h"

namespace kvapp {

// Picks the dialog by the error's kind. The reload callback runs inside this call, and only once
// the user has accepted the offer, so a caller may find its record read anew when control returns.
void tellRefusedSave(Dialogs& dialogs, QWidget* parent, const kv::history::WriteError& error, const RefusedSaveTexts& texts,
                     const std::function<void()>& reload)
{
    using kv::history::WriteErrorKind;
    if (error.kind == WriteErrorKind::ChangedOutside) {
        if (dialogs.confirm(parent, texts.title, texts.changedOutside, MessageIcon::Exclamation))
            reload();
    } else if (error.kind != WriteErrorKind::BackupFailed) {
        dialogs.message(parent, texts.title, texts.refused, MessageIcon::Critical);
    }
}

} // namespace kvapp
