// SPDX-License-Identifier: MIT
#pragma once
// The mission text tool window, Form1: the mission list of a text database, the box and button
// that insert a new text, the selected mission's image name and ID, the database path and the
// about pane. A double-click on a mission, Return or Enter on it, or the list's context menu item
// "Edit text…" opens the dialog that changes the mission's text.
// The list's context menu items "Export texts…" (Ctrl+E) and "Import texts…" (Ctrl+I) translate the
// whole database through a PO or CSV file.
#include "history/file_write.h"
#include "textdb/insert_text.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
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

    void tb_Click();
    void ooo_Click();
    void List1_Click(int row);
    void List1_DblClick(int row);
    void EditText_Click();
    void ExportTexts_Click();
    void ImportTexts_Click();
    void Command1_Click();
    void Command2_Click();

    void OpenTextDb();
    // Returns false after a failed load ("ERROR!").
    bool LoadMissionList();
    void EditMissionText(int row);
    void setInsertionEnabled(bool enabled);
    // Undo, redo, the history window and the commit step that records every write as a step
    // (main_window_history.cpp).
    void buildHistory();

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
    void readShown();
    kv::Expected<kv::history::Written, kv::textdb::CommitError> writeDatabase(std::span<const std::byte> bytes, bool backup);
};

} // namespace norvane
