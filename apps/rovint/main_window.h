// SPDX-License-Identifier: MIT
#pragma once
// The car index editor window, Form1: the cars of records 2 to 82 in a list, the selected car's
// four names in four boxes, and one button that saves them into the car's record.
#include "history/file_write.h"
#include "carindex/car_diff.h"
#include "carindex/car_history.h"
#include "carindex/car_index_file.h"
#include "carindex/car_index_record.h"

#include "common/compare_marks.h"

#include <QWidget>

#include <optional>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kvapp {
class Dialogs;
class ListClick;
class SessionHistory;
}

namespace rovint {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Takes the opened car index, kept open for the window's life, and loads it.
    MainWindow(kvapp::Dialogs& dialogs, kv::carindex::CarIndex index, QWidget* parent = nullptr);
    ~MainWindow() override;

private:
    void buildControls();
    // The handlers keep the layout's names: control and event.
    // Start-up: lists the cars and shows the first.
    void Form_Load();
    // A car chosen in the list: shows its four names.
    void List1_Click(int row);
    // "Сохранить изменения": writes the four boxes into the shown car's record.
    void Command2_Click();
    // Tells the user and returns true when the file was opened for reading alone.
    bool refuseReadOnly();
    // Writes record as record CurrentRecord, as one step of the history, and shows what was stored
    // in the boxes and the list; a refusal or failure is told and gives false.
    bool writeCar(const kv::carindex::CarIndexRecord& record);
    // A save the write step refused, told; a file changed outside is offered to be shown again.
    void tellRefused(const kv::history::WriteError& error);
    // Undo, redo and the history window (main_window_history.cpp).
    void buildHistory();
    // "Compare with the original" (main_window_compare.cpp): the list's marks of the cars that
    // differ from the original, F8 and Shift+F8 between them, taking a car back, and the patch.
    void buildComparison();
    void compareWith(const std::filesystem::path& original);
    // With NAME.bak, or with a file chosen in the open dialog.
    void Compare_Click(bool chooseFile);
    void RevertOriginal_Click();
    void SavePatch_Click();
    void endComparison();
    // Reads the file anew and marks what differs now; after every write, undo and redo.
    void refreshComparison();
    kv::history::WriteStep saveStep(const kv::carindex::RecordBefore& before, const kv::carindex::CarIndexRecord& after) const;

    kvapp::Dialogs& dialogs_;
    kv::carindex::CarIndex Index;
    std::int32_t CurrentRecord = 0;  // the record selected in the list; 0 until the first selection
    kv::carindex::CarIndexRecord ShownRecord;
    bool ShownRecordIsCurrent = false;  // false after a failed read: the boxes show another record

    QGroupBox* Frame2 = nullptr;
    QLineEdit* Text1 = nullptr;  // carName
    QLineEdit* Text2 = nullptr;  // systemName
    QLineEdit* Text3 = nullptr;  // model
    QLineEdit* Text4 = nullptr;  // shadowModel
    QGroupBox* Frame1 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command2 = nullptr;
    kvapp::ListClick* List1Click = nullptr;
    kvapp::SessionHistory* history_ = nullptr;
    // The file as opened: a save goes only to this same file, holding the record as shown.
    std::optional<kv::history::ShownFile> shownFile_;
    // Opens the file anew and shows it (after it was changed or replaced outside).
    void reload();

    struct Comparison {
        std::filesystem::path original;
        std::vector<kv::carindex::CarIndexRecord> records; // the original's records 1 to 82
        std::vector<kv::carindex::CarFieldChange> changes;  // what the file changed, from the original
    };
    std::optional<Comparison> comparison_;
    kvapp::CompareActions compareActions_;
};

} // namespace rovint
