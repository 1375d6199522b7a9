// SPDX-License-Identifier: MIT
#include "text_change.h"

#include "atomic_commit.h"
#include "messages.h"
#include "common/dialogs.h"
#include "common/qt_text.h"
#include "edit_text_dialog.h"
#include "lost_characters.h"

#include <filesystem>

namespace norvane {

// Carries one edit from reading the stored text to the final message. The function returns once
// the dialog is open; the rest runs in the confirmed handler, again for each OK until one
// succeeds. The handler works on copies of path, ref, changed and commit but holds dialogs by
// reference, so dialogs must outlive the dialog.
void editMissionText(QWidget* window, kvapp::Dialogs& dialogs, const QString& databasePath,
                     kv::textdb::EntryRef ref, std::function<void()> changed, kv::textdb::CommitStep commit)
{
    const auto path = kvapp::toPath(databasePath);
    const auto stored = kv::textdb::readMissionText(path, ref);
    if (!stored) {
        dialogs.message(window, QString(), changeFailureText(ref.id, stored.error()), kvapp::MessageIcon::Exclamation);
        return;
    }
    auto* dialog = new EditTextDialog(ref.id, *stored, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &EditTextDialog::confirmed, dialog, [=, &dialogs] {
        const std::u16string text = dialog->text();
        if (!acceptLostCharacters(dialog, dialogs, text))
            return;
        const auto done = kv::textdb::changeMissionText(path, ref, text, commit);
        if (!done) {
            dialogs.message(dialog, QString(), changeFailureText(ref.id, done.error()), kvapp::MessageIcon::Exclamation);
            return;
        }
        // Closing marks the dialog for deletion, but Qt deletes it only when control is back in
        // the event loop, so the handler's captures can still be used below.
        dialog->accept();
        if (*done == kv::textdb::ChangeOutcome::Unchanged)
            return;
        changed();
        dialogs.message(window, QString(), QStringLiteral("Text changed."), kvapp::MessageIcon::Information);
    });
    dialog->open();
}

} // namespace norvane
