// SPDX-License-Identifier: MIT
// Undo and redo of every rewrite of the database, and the history window: opened with Ctrl+H and
// from the mission list's context menu. Every write goes through the window's commit step, which
// makes the backup first and records the whole rewrite (the file before and after) as one step.
#include "main_window.h"

#include "atomic_commit.h"
#include "common/dialogs.h"
#include "common/history_texts.h"
#include "common/history_window.h"
#include "common/qt_text.h"
#include "history/file_target.h"
#include "textdb/rewrite_changes.h"

#include <QAction>
#include <QListWidget>

namespace norvane {

// The database read whole, as the list shows it; every write is checked against it.
void MainWindow::readShown()
{
    auto read = readDatabase(kvapp::toPath(DatabasePath));
    shown_ = read ? std::optional<kv::history::ReadFile>(std::move(*read)) : std::nullopt;
}

kv::Expected<kv::history::Written, kv::textdb::CommitError> MainWindow::writeDatabase(std::span<const std::byte> bytes,
                                                                                    bool newWrite)
{
    if (newWrite)
        refused_.reset();
    // Without the bytes the list was made from there is nothing to check the write against: a
    // read now would take whatever changed since for what was shown.
    if (!shown_) {
        const kv::history::WriteError error{kv::history::WriteErrorKind::ChangedOutside, kvapp::toPath(DatabasePath), {}, 0};
        if (newWrite)
            refused_ = error.kind;
        return kv::unexpected(kv::textdb::CommitError{writeFailureText(error)});
    }
    auto done = commitChecked(*shown_, bytes, newWrite ? history_->backupStep() : kv::history::BackupStep());
    if (!done) {
        if (newWrite)
            refused_ = done.error().kind;
        if (done.error().kind == kv::history::WriteErrorKind::BackupFailed && !done.error().system)
            return kv::unexpected(kv::textdb::CommitError{u"no copy of the database could be made before its first change"});
        return kv::unexpected(kv::textdb::CommitError{writeFailureText(done.error())});
    }
    if (newWrite) {
        kv::textdb::describeRewrite(done->step, shown_->bytes, bytes);
        history_->recorded(std::move(done->step));
    }
    shown_ = kv::history::ReadFile{done->now, std::vector<std::byte>(bytes.begin(), bytes.end())};
    return std::move(*done);
}

void MainWindow::buildHistory()
{
    history_ = new kvapp::SessionHistory(
        this, dialogs_, kvapp::englishHistoryTexts(),
        [this]() -> std::unique_ptr<kv::history::HistoryFile> {
            if (DatabasePath.isEmpty())
                return nullptr;
            return std::make_unique<kv::history::ReplacedFile>(
                kvapp::toPath(DatabasePath),
                [this](const std::filesystem::path&, std::span<const std::byte> bytes) -> kv::Expected<void, std::u16string> {
                    auto done = writeDatabase(bytes, false);
                    if (!done)
                        return kv::unexpected(done.error().reason);
                    return {};
                });
        },
        // The list as after a write, with the mission that was selected still selected.
        [this](std::span<const kv::history::WriteStep>) { listKeepingSelection(); });

    // The step's bytes before are the ones shown, held since they were read: the file is not read again.
    commit_ = [this](const std::filesystem::path&,
                     std::span<const std::byte> bytes) -> kv::Expected<void, kv::textdb::CommitError> {
        auto done = writeDatabase(bytes, true);
        if (!done)
            return kv::unexpected(done.error());
        return {};
    };

    List1->addAction(history_->historyAction());
}

} // namespace norvane
