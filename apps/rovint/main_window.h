// SPDX-License-Identifier: MIT
#pragma once
// The car index editor window, Form1: the cars of records 2 to 82 in a list, the selected car's
// four names in four boxes, and one button that saves them into the car's record.
#include "carindex/car_history.h"
#include "carindex/car_index_file.h"
#include "carindex/car_index_record.h"

#include <QWidget>

#include <cstdint>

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
    // Undo, redo and the history window (main_window_history.cpp).
    void buildHistory();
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
};

} // namespace rovint
