// SPDX-License-Identifier: MIT
#pragma once
// Undo, redo and the history of a session's writes for one window: the shortcuts (Ctrl+Z,
// Ctrl+Y and Ctrl+Shift+Z, which leave a text box's own typing to the box first), the history
// window that lists the steps, the backup before the first write, and the messages of a refused
// or failed undo. The history itself is core data (kv::history::WriteHistory); the window only
// shows it and gives it the file to write through.
#include "common/file_errors.h"
#include "history/file_write.h"
#include "history/write_history.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <span>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;

namespace kvapp {

class Dialogs;

// The words of one tool, in its language.
struct HistoryTexts {
    QString windowTitle;      // the history window's title
    QString asOpened;         // its first row: the file as it was opened
    QString goTo;             // its button
    QString undo;             // action names
    QString redo;
    QString showHistory;
    QString messageTitle;     // title of the boxes below
    QString changedOutside;   // the file does not hold what this session wrote
    QString cannotRead;       // %1 the path, %2 the reason
    QString cannotWrite;      // %1 the path, %2 the reason; nothing changed
    QString leftMixed;        // %1 the path, %2 the reason, %3 the backup: a step could not be restored
    QString noBackup;         // %1 the backup's path, %2 the reason; asks to write without one
    QString dropped;          // %1 how many of the oldest steps were dropped
    QString nothingWritten;   // ends the message of a write the write step refused
    Language language = Language::Russian; // of the failure causes
    QString arrow = QStringLiteral(" \u2192 ");
    // The system's reason in the tool's language.
    std::function<QString(const std::error_code&)> reason;
};

// The non-modal list of the steps, newest last; choosing a row brings the file to the state
// after that step (the first row: as opened).
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    HistoryWindow(const HistoryTexts& texts, QWidget* parent);

    void showSteps(const kv::history::WriteHistory& history);
    void open();
    QListWidget* list() const noexcept { return list_; }

signals:
    // The number of steps that should stand in the file.
    void stateChosen(std::size_t applied);

private:
    void choose();

    HistoryTexts texts_;
    QListWidget* list_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* goTo_ = nullptr;
};

// The history of the file open in one window.
class SessionHistory : public QObject {
    Q_OBJECT
public:
    using Reload = std::function<void(std::span<const kv::history::WriteStep> moved)>;
    // file gives the file the history writes to (the one open now), or null when none is; reload
    // shows the state after an undo or redo (moved: the steps written) as the window shows it
    // after a write.
    SessionHistory(QWidget* window, Dialogs& dialogs, HistoryTexts texts,
                   std::function<std::unique_ptr<kv::history::HistoryFile>()> file, Reload reload);

    // Makes the backup before a write to path, when none is there. When it cannot be made, asks
    // whether to write without one; false: the write must not happen.
    bool beforeWrite(const std::filesystem::path& path);
    // beforeWrite as the write step's backup: BackupFailed (told already) when the write must not happen.
    kv::history::BackupStep backupStep();
    // A write succeeded: it becomes the newest step.
    void recorded(kv::history::WriteStep step);
    // Another file is opened: the history ends, without asking.
    void reset();

    void undo();
    void redo();
    void goTo(std::size_t applied);
    void openWindow();

    const kv::history::WriteHistory& history() const noexcept { return history_; }
    QAction* historyAction() const noexcept { return show_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void report(const kv::history::HistoryError& error);

    QWidget* owner_;
    Dialogs& dialogs_;
    HistoryTexts texts_;
    std::function<std::unique_ptr<kv::history::HistoryFile>()> file_;
    Reload reload_;
    kv::history::WriteHistory history_;
    std::set<std::filesystem::path> withoutBackup_;  // the user chose to write these without one
    bool toldDropped_ = false;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* show_ = nullptr;
    HistoryWindow* window_ = nullptr;
};

} // namespace kvapp
