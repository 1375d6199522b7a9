// SPDX-License-Identifier: MIT
#pragma once
// "План объекта": a separate, non-modal window with the plan of the object selected in List1,
// the list of its records that cannot be drawn, and the values of the shape under the pointer.
// It reads the object's records itself, all in one pass with one open of the file, and follows
// the main window: a new selection or load redraws or empties it, a save redraws the saved shape.
#include "klz/document.h"
#include "klz/object_plan.h"
#include "plan_drawing.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QIODevice;
class QLabel;
class QListWidget;
class QPushButton;

namespace kvapp {
class Dialogs;
}

namespace kolvex {

class PlanCanvas;

class PlanWindow : public QWidget {
    Q_OBJECT
public:
    PlanWindow(const kv::klz::KlzDocument& document, kvapp::Dialogs& dialogs, QWidget* parent);

    // Shows the window in front, with the plan of the current selection.
    void open();
    // The selection changed: object is the selected List1 row (nullopt: none), caption names it.
    void objectChanged(std::optional<int> object, const QString& caption);
    // A record of the selected object was saved: its shape is read again from the file.
    void recordSaved(PlanRecordRef record);
    void setHighlight(std::optional<PlanRecordRef> record);

    PlanCanvas* canvas() const noexcept { return canvas_; }
    const kv::klz::ObjectPlan* plan() const noexcept { return plan_.get(); }

signals:
    // A shape was clicked: the main window selects its record as the user would.
    void recordClicked(PlanRecordRef record);

private:
    void readPlan();
    void showPlan(bool refit);
    void showHover(std::optional<PlanRecordRef> record);
    void savePicture(bool svg);
    void saveGltf();

    // One export of the plan: the save dialog's title and filter, the file's suffix, and the
    // title of the message that tells a failed write.
    struct PlanExport {
        QString title;
        QString filterDescription;
        QString suffix;
        QString failureTitle;
    };
    // With an object selected: asks where to save, suggesting the object's name, and writes the
    // file whole through write (false: the write failed), or tells why it could not.
    void exportPlan(const PlanExport& format, const std::function<bool(QIODevice&)>& write);

    const kv::klz::KlzDocument& document_;
    kvapp::Dialogs& dialogs_;
    std::unique_ptr<kv::klz::ObjectPlan> plan_;
    std::optional<int> object_;
    bool stale_ = true;

    QLabel* caption_ = nullptr;
    PlanCanvas* canvas_ = nullptr;
    QPushButton* png_ = nullptr;
    QPushButton* svg_ = nullptr;
    QPushButton* gltf_ = nullptr;
    QLabel* hover_ = nullptr;
    QLabel* summary_ = nullptr;
    QListWidget* notDrawn_ = nullptr;
    std::vector<PlanRecordRef> notDrawnRecords_; // by row of notDrawn_
};

// The file name an export suggests: the object's stored name up to its first zero character,
// without blanks at its ends or periods at its end, the characters that Windows does not take in
// file names replaced by "_" (a device name such as CON gets one in front), then the suffix;
// "объект_N" for an empty name.
QString planExportName(std::u16string_view objectName, std::int32_t object, const QString& suffix);

// The hover's text: kind and number, then the values that placed the shape.
QString planHoverText(const kv::klz::PlanEntry& entry, char16_t decimalSeparator);

} // namespace kolvex
