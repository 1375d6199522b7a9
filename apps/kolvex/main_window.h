// SPDX-License-Identifier: MIT
#pragma once
// Form1, the collision-tree editor window: toolbar, object list with search, kind buttons, the
// pane area (placeholder or one of six record editors), the path line and three overlay panes.
// Tests drive it through its controls, found by objectName, and answer its dialogs through the
// Dialogs seam.
#include "history/file_write.h"
#include "klz/document.h"
#include "klz/object_search.h"
#include "klz/plan_view.h"
#include "klz/primitive_kind.h"
#include "common/compare_marks.h"
#include "history/write_history.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kvapp {
class Dialogs;
class ListClick;
class SessionHistory;
} // namespace kvapp

namespace kolvex {

class EditorPane;
class PlanWindow;
class TreeComparison;
using PlanRecordRef = kv::klz::PlanRecordRef;


class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(kvapp::Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    const kv::klz::KlzDocument& document() const noexcept { return Document; }

private:
    void buildToolbar();
    void buildObjectPanel();
    void buildKindStrip();
    void buildPlaceholder();
    void buildPathLine();
    void buildOverlays();
    void buildPanes();
    void buildPlan();
    // Undo, redo and the history window (main_window_history.cpp).
    void buildHistory();
    void addHistoryToMenus();
    // "Compare with the original" (main_window_compare.cpp): the marks of what differs from the
    // original tree, F8 and Shift+F8 between the changed records, taking a record back, the patch.
    void buildComparison();
    // Comparing needs a tree that loaded.
    void updateCompareCommands(bool loaded);
    // With NAME.bak, or with a file chosen in the open dialog.
    void Compare_Click(bool chooseFile);
    void RevertOriginal_Click();
    void SavePatch_Click();
    void compareWith(const std::filesystem::path& original);
    void compareAll();
    // After a write: compares the written records again (object: their owner, when known).
    void recompareRecords(const std::vector<std::pair<kv::klz::PrimitiveKind, std::int64_t>>& records,
                          std::optional<std::int32_t> object);
    void recompareWritten(std::span<const kv::history::WriteStep> steps);
    void paintComparison();
    void paintKindLists();
    // The marks of the fields of the record the pane shows (row: the one being shown).
    void paintFields(EditorPane* editor, std::optional<int> row = std::nullopt);
    void updateRevert();
    void goToChange(bool forward);
    void endComparison();
    std::optional<std::int32_t> selectedObject() const;
    std::int64_t recordOfItem(kv::klz::PrimitiveKind kind, int row) const;
    EditorPane* shownPane() const;

    // The handlers keep the layout's names: control and event.
    // Start-up: kind buttons disabled and grey, the title, the overlay panes moved into place.
    void Form_Load();
    // The open button: asks for a tree and loads it.
    void Command1_Click();
    void LoadDocument(const QString& path);
    // An object chosen in the list: fills the kind lists with its records.
    void List1_Click(int row);
    void ClearEditorFields();
    void UpdateKindButtons();
    void ShowKindPane(kv::klz::PrimitiveKind kind);
    // "Инфа о файле": shows the information pane, hides the other two.
    void Command2_Click();
    // "Авторы": shows the authors pane, hides the other two.
    void Command11_Click();
    // "Дополн." (never visible): shows the additional pane, hides the other two.
    void Command10_Click();
    // The information pane's close picture.
    void Image2_Click();
    // The authors pane's close pictures (Image3 lies over Image1).
    void Image1_Click();
    void Image3_Click();
    // The additional pane's close picture.
    void Image5_Click();
    void CloseOpenOverlay();
    // "Найти": selects the next object whose name holds the search text.
    void Command3_Click();
    // The search text changed: the next search starts from the top.
    void Text1_Change();
    void OpenPlan();
    void SelectPlanRecord(const PlanRecordRef& record);

    EditorPane* pane(kv::klz::PrimitiveKind kind) const { return panes_[kv::klz::kindIndex(kind)]; }
    QPushButton* kindButton(kv::klz::PrimitiveKind kind) const { return kindButtons_[kv::klz::kindIndex(kind)]; }

    kvapp::Dialogs& dialogs_;
    kv::klz::KlzDocument Document;
    kv::klz::ObjectSearch Search; // SearchIndex: where the next search starts

    QListWidget* List1 = nullptr;
    kvapp::ListClick* List1Click = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* LabelP = nullptr;
    QFrame* Frame0 = nullptr;
    QFrame* Frame01 = nullptr;
    QFrame* pro = nullptr;
    QFrame* Frame2 = nullptr;
    QLineEdit* Text8 = nullptr;
    std::array<QLabel*, 7> countCaptions_{}; // Label3, Label01 … Label06
    std::array<EditorPane*, 6> panes_{};       // by kind
    std::array<QPushButton*, 6> kindButtons_{}; // by kind
    PlanWindow* plan_ = nullptr;
    kvapp::SessionHistory* history_ = nullptr;
    std::optional<kv::history::ShownFile> shownFile_; // the file as loaded; every write checks it
    std::unique_ptr<TreeComparison> comparison_;
    kvapp::CompareActions compareActions_;
};

} // namespace kolvex
