// SPDX-License-Identifier: MIT
#include "text_change.h"

#include "messages.h"
#include "common/dialogs.h"
#include "common/qt_text.h"
#include "edit_text_dialog.h"
#include "lost_characters.h"

#include <filesystem>

namespace norvane {

namespace {

// The mission's entry no longer holds the mission listed: the database changed since.
bool changedSinceListed(const kv::textdb::TextDbError& error)
{
    // Only this kind counts as changed since listed; a failure of any other kind is told with
    // false.
    return error.kind == kv::textdb::TextDbErrorKind::EntryIdChanged;
}

} // namespace

void editMissionText(QWidget* window, kvapp::Dialogs& dialogs, const QString& databasePath,
                     kv::textdb::EntryRef ref, std::function<void()> changed, DatabaseWrite write)
{
    const auto path = kvapp::toPath(databasePath);
    const auto stored = kv::textdb::readMissionText(path, ref);
    if (!stored) {
        // The result of tell is not used here because no dialog exists yet that it could close.
        write.tell(window, changeFailureText(ref.id, stored.error()), changedSinceListed(stored.error()));
        return;
    }
    auto* dialog = new EditTextDialog(ref.id, *stored, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the context object, so the connection ends with it. The lambda outlives this
    // function and so copies what it uses; only dialogs is held by reference and must outlive the
    // dialog.
    QObject::connect(dialog, &EditTextDialog::confirmed, dialog, [=, &dialogs] {
        const std::u16string text = dialog->text();
        // Declining leaves the dialog open with the typed text and nothing written.
        if (!acceptLostCharacters(dialog, dialogs, text))
            return;
        const auto done = kv::textdb::changeMissionText(path, ref, text, write.commit);
        if (!done) {
            if (write.tell(dialog, changeFailureText(ref.id, done.error()), changedSinceListed(done.error())))
                dialog->reject();
            return;
        }
        dialog->accept();
        if (*done == kv::textdb::ChangeOutcome::Unchanged)
            return;
        // The caller's callback runs before the message, so it has finished by the time the user
        // reads "Text changed.".
        changed();
        dialogs.message(window, QString(), QStringLiteral("Text changed."), kvapp::MessageIcon::Information);
    });
    dialog->open();
}

} // namespace norvane
