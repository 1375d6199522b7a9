// SPDX-License-Identifier: MIT
#pragma once
// One record editor pane, built from its kind's field table and descriptor: a list of the
// selected object's records, a column of labelled text boxes, and the zero and save buttons.
// The boxes are the only copy of a record's values; show and save go to the file by its path.
#include "history/file_write.h"
#include "klz/document.h"
#include "history/write_history.h"
#include "klz/fields.h"
#include "pane_descriptor.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

namespace kvapp {
class Dialogs;
class ListClick;
class SessionHistory;
} // namespace kvapp

namespace kolvex {

struct PaneContext {
    const kv::klz::KlzDocument& document;
    kvapp::Dialogs& dialogs;
    QLineEdit* recordOffsetBox; // Text8: P - 1 of the record last shown in any pane
    kvapp::SessionHistory* history = nullptr; // takes every save as a step
    QLabel* objectCaption = nullptr;          // Label1: names the object in a step's line
    // The file as loaded: a save goes only to this same file, holding the record as shown.
    const std::optional<kv::history::ShownFile>* shownFile = nullptr;
    // Loads the file anew, as it is now (after it was changed or replaced outside).
    std::function<void()> reload;
};

class EditorPane : public QFrame {
    Q_OBJECT
public:
    EditorPane(const PaneDescriptor& descriptor, PaneContext context, QWidget* parent);

    QListWidget* list() const noexcept { return list_; }
    kv::klz::PrimitiveKind kind() const noexcept { return descriptor_.kind; }

    // Lists one item "Клиппинг № k" per entry of the kind's position list.
    void fillList(std::size_t count);
    void clearList();
    // Empties every box and forgets what the last show put there.
    void clearFields();

    // Runs on the list's click event, with the row being selected.
    void ShowSelectedRecord(int row);
    void SaveSelectedRecord();
    void ZeroEditorFields();

    // Selects the list's row from code: the list's click event runs as for a user's click.
    void selectRecord(int row);
    // The selected item, or -1.
    int selectedIndex() const;
    // Shows the selected record again when one of steps (undone or made again) wrote into it.
    void reloadIfWritten(std::span<const kv::history::WriteStep> steps);

    // Writes values (one per row of the table) into the selected record as a save does: the
    // backup first, one step of the history, a failure told. False when nothing was written.
    bool writeSelectedRecord(std::span<const kv::FieldValue> values);
    // The selected record's fields as stored, or nullopt (no selection, or a failed read, told).
    std::optional<std::vector<kv::FieldValue>> readSelectedRecord();
    std::span<const kv::klz::FieldSpec> table() const noexcept { return table_; }

    // The comparison's marks: the items whose records differ from the original's, and the boxes
    // of the fields that differ (a row with the original's value), that value in the box's tooltip.
    void markItems(const std::function<bool(int row)>& changed);
    void markFields(std::span<const std::optional<kv::FieldValue>> originals);

signals:
    // A record was read into the boxes, or its boxes were written into the file.
    void recordShown(int row);
    void recordSaved(int row);

private:
    // What a show wrote into a box: the stored value and its text. A box still holding exactly
    // that text saves the stored value itself, so an unedited field keeps its bytes.
    struct ShownField {
        kv::FieldValue value;
        QString text;
    };

    std::optional<std::int32_t> positionOf(int row) const;
    // A save the write step refused, told; a file changed outside is offered to be shown again.
    void tellRefused(const kv::history::WriteError& error);
    // After a refusal because the file changed outside: the file shown again, as it is now.
    void reloadShown();
    void buildRows();
    kv::history::WriteStep saveStep(std::int32_t position, std::span<const kv::FieldValue> before,
                                    std::span<const kv::FieldValue> after) const;

    const PaneDescriptor& descriptor_;
    std::span<const kv::klz::FieldSpec> table_;
    PaneContext context_;
    QListWidget* list_ = nullptr;
    kvapp::ListClick* listClick_ = nullptr;
    std::vector<QLabel*> labels_;
    std::vector<QLineEdit*> boxes_;
    std::vector<std::optional<ShownField>> shown_;
    // The selected record's fields as the last show read them from the file.
    std::vector<kv::FieldValue> shownRecord_;
    std::int32_t shownPosition_ = 0;
};

} // namespace kolvex
