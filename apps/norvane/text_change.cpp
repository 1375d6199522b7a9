// SPDX-License-Identifier: MIT
#include "text_change.h"

#include "atomic_commit.h"
#include "messages.h"
#include "common/dialogs.h"
#include "common/qt_text.h"
#include "edit_text_dialog.h"
#include "text/cp1251.h"

#include <QStringList>

#include <filesystem>

namespace norvane {

namespace {

// Asks before characters are stored as "?"; true to go on.
bool acceptLostCharacters(QWidget* parent, kvapp::Dialogs& dialogs, const std::u16string& text)
{
    const auto lacking = kv::charactersOutsideCp1251(text);
    if (lacking.empty())
        return true;
    QStringList shown;
    for (const auto& c : lacking)
        shown << kvapp::toQString(c);
    const QString question =
        QStringLiteral("The text holds characters that Windows-1251 lacks: %1\nEach of them will be stored as \"?\".")
            .arg(shown.join(QStringLiteral(" ")));
    return dialogs.confirm(parent, QString(), question, kvapp::MessageIcon::Exclamation);
}

} // namespace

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
        dialog->accept();
        if (*done == kv::textdb::ChangeOutcome::Unchanged)
            return;
        changed();
        dialogs.message(window, QString(), QStringLiteral("Text changed."), kvapp::MessageIcon::Information);
    });
    dialog->open();
}

} // namespace norvane
