// SPDX-License-Identifier: MIT
#pragma once
// The mission text tool window, Form1: the mission list of a text database, the box and button
// that insert a new text, the selected mission's image name and ID, the database path and the
// about pane. A double-click on a mission, Return or Enter on it, or the list's context menu item
// "Edit text…" opens the dialog that changes the mission's text.
// The list's context menu items "Export texts…" (Ctrl+E) and "Import texts…" (Ctrl+I) translate the
// whole database through a PO or CSV file; "Сравнить с оригиналом…" marks what differs from NAME.bak.
#include "common/compare_marks.h"
#include "database_write.h"
#include "history/file_write.h"
#include "textdb/insert_text.h"
#include "textdb/text_diff.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kvapp {
class Dialogs;
class ListClick;
class SessionHistory;
} // namespace kvapp

namespace norvane {

class AboutPane;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(kvapp::Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

private:
    void buildMenus();
    void buildControls(QWidget* client);

    // The handlers keep the layout's names: control and event.
    // Open > "textdb_XX.def": asks for a database and lists its missions.
    void tb_Click();
    // "Help...": shows the about pane.
    void ooo_Click();
    // A mission chosen in the list: shows its number and image name.
    void List1_Click(int row);
    // A double-click on a mission: edits its text.
    void List1_DblClick(int row);
    // The list's context menu item and Return: edits the selected mission's text.
    void EditText_Click();
    // Exports every text to a translation file.
    void ExportTexts_Click();
    // Imports a translation file's texts.
    void ImportTexts_Click();
    // "Insert": adds the typed text as a new entry before the end marker.
    void Command1_Click();
    // The about pane's "OK": hides it and gives the keyboard back.
    void Command2_Click();

    void OpenTextDb();
    // Returns false after a failed load ("ERROR!").
    bool LoadMissionList();
    void EditMissionText(int row);
    void setInsertionEnabled(bool enabled);
    // Undo, redo, the history window and the commit step that records every write as a step
    // (main_window_history.cpp).
    void buildHistory();
    // "Compare with the original" (main_window_compare.cpp): the list's marks of the missions that
    // differ from the original, F8 and Shift+F8 between them, taking a text back, and the patch.
    void buildComparison();
    void compareWith(const std::filesystem::path& original);
    // With NAME.bak, or with a file chosen in the open dialog.
    void Compare_Click(bool chooseFile);
    void RevertOriginal_Click();
    void SavePatch_Click();
    void endComparison();
    // Reads the database anew and marks what differs now; after every load of the list. Another
    // database opened ends the comparison.
    void refreshComparison();

    kvapp::Dialogs& dialogs_;
    QString DatabasePath;
    std::vector<std::int32_t> MissionIds;
    std::vector<std::uint32_t> MissionEntries;  // the index entry number of each listed mission

    QListWidget* List1 = nullptr;
    QAction* EditText = nullptr;
    QAction* ExportTexts = nullptr;
    QAction* ImportTexts = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    AboutPane* Frame1 = nullptr;
    kvapp::ListClick* List1Click = nullptr;
    QPointer<QWidget> lastFocus_;  // the control outside the about pane that had the keyboard last
    kvapp::SessionHistory* history_ = nullptr;
    kv::textdb::CommitStep commit_;  // every write of the database goes through it
    std::optional<kv::history::ReadFile> shown_;  // the database as last read or written
    // Why the last new write was refused, until the refusal is told.
    std::optional<kv::history::WriteErrorKind> refused_;
    void readShown();
    // The write the dialogs use, and how it tells a failure (a database changed outside is offered
    // to be shown again: the list read anew, the mission selected before still selected).
    DatabaseWrite databaseWrite();
    bool tellWriteFailure(QWidget* parent, const QString& failure, bool changedSinceShown);
    void listKeepingSelection();
    // Every write of the database through the write step over shown_. A new write (not an undo or
    // redo) keeps the backup first and becomes the history's newest step.
    kv::Expected<kv::history::Written, kv::textdb::CommitError> writeDatabase(std::span<const std::byte> bytes, bool newWrite);

    struct Comparison {
        std::filesystem::path database; // the database compared
        std::filesystem::path original;
        std::vector<kv::textdb::ExportedText> texts; // the original's
        std::vector<kv::textdb::TextDiff> diffs;     // what the database changed, from the original
    };
    std::optional<Comparison> comparison_;
    kvapp::CompareActions compareActions_;
};

} // namespace norvane
