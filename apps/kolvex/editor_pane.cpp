// SPDX-License-Identifier: MIT
#include "editor_pane.h"

#include "common/compare_marks.h"
#include "filecommit/system_calls.h"
#include "common/dialogs.h"
#include "common/history_window.h"
#include "common/list_click.h"
#include "common/qt_text.h"
#include "common/refused_write.h"
#include "common/style.h"
#include "controls.h"
#include "field_input.h"
#include "field_label.h"
#include "messages.h"
#include "klz/record_step.h"
#include "text/int_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>

namespace kolvex {
namespace {

// Builds a record editor from a field table and carries values between its boxes and the file. A
// click in the list reads the record at that row's position, fills the boxes and remembers the
// values, the position and the text put in each box. A save parses the boxes whose text has
// changed since, then hands the full set of values to one write step, which checks the file
// against the remembered record first. table_, labels_, boxes_ and shown_ run in parallel, so one
// index serves all four.
constexpr int RowTop = 720;
// Smaller than BoxHeight, so neighbouring boxes overlap by 45 twips: row 1's box ends at 960 + 285
// = 1245, while row 2 starts at 1200.
constexpr int RowStep = 240;
constexpr int LabelLeft = 60;
// Leaves a label 2280 - 30 - 60 = 2190 twips wide, ending at 2250, just short of its box.
constexpr int LabelGap = 30;
constexpr int BoxLeft = 2280;
constexpr int BoxWidth = 2055;
constexpr int BoxHeight = 285;

const QColor TitleColour(128, 0, 0);
const QColor ListColour(242, 242, 255);

// Gives names in the form of a control array's element: "Label9" and 2 give "Label9(2)".
QString indexedName(const char* array, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index); }

// The list has no label of its own; it is named after the pane's title without its dashes:
// "- Клиппинг Сфера -" gives "Клиппинг Сфера".
QString listAccessibleName(const QString& title)
{
    // Each end is tested by itself, so a title without dashes comes back unchanged.
    QString name = title;
    if (name.startsWith(QStringLiteral("- ")))
        name.remove(0, 2);
    if (name.endsWith(QStringLiteral(" -")))
        name.chop(2);
    return name;
}

} // namespace

// The descriptor is kept by reference and the table as a span, so both must outlive the pane. The
// context is copied, but its references and pointers still lead to objects that the owner has to
// keep alive.
EditorPane::EditorPane(const PaneDescriptor& descriptor, PaneContext context, QWidget* parent)
    : QFrame(parent), descriptor_(descriptor), table_(kv::klz::fieldTable(descriptor.kind)), context_(context)
{
    kvapp::placeTwips<QFrame>(this, QLatin1String(descriptor.frameName), 3720, 1080, 6975, 5895);

    QLabel* title = label(this, indexedName("Label9", descriptor.titleIndex), QString::fromUtf16(descriptor.title), 0,
                          240, 6975, 375);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(kvapp::windowFont(13.5));
    kvapp::setTextColour(title, TitleColour);

    // Created in tab order: the list to choose a record, its boxes, then the buttons.
    list_ = kvapp::placeTwips(new QListWidget(this), QLatin1String(descriptor.listName), 4560, 720, 2115, 3960);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    kvapp::setBackground(list_, ListColour);
    list_->setAccessibleName(listAccessibleName(title->text()));
    listClick_ = new kvapp::ListClick(list_, [this](int row) { ShowSelectedRecord(row); });

    buildRows();

    // The zero button stands above the save button in every pane, whichever has the lower number.
    connect(button(this, QLatin1String(descriptor.zeroButtonName), QStringLiteral("Все значения = 0"), 4560, 4800, 2175,
                   375),
            &QPushButton::clicked, this, &EditorPane::ZeroEditorFields);
    connect(button(this, QLatin1String(descriptor.saveButtonName), QStringLiteral("Сохранить"), 4560, 5280, 2175, 375),
            &QPushButton::clicked, this, &EditorPane::SaveSelectedRecord);
}

// The vectors follow the table's order, while a row's height on the pane, its label number and its
// box name follow textBoxIndex. The two orders need not agree, so index labels_, boxes_ and shown_
// by table row, not by textBoxIndex.
void EditorPane::buildRows()
{
    for (const kv::klz::FieldSpec& field : table_) {
        const int row = field.textBoxIndex;
        const int top = RowTop + RowStep * row;
        const QString caption = kvapp::toQString(field.label);

        auto* fieldLabel =
            kvapp::placeTwips(new FieldLabel(caption, this),
                   QStringLiteral("Label%1").arg(descriptor_.labelNumbers[static_cast<std::size_t>(row)]), LabelLeft,
                   top, BoxLeft - LabelGap - LabelLeft, BoxHeight);
        // A lone "?" stands right beside its box.
        fieldLabel->setAlignment(Qt::AlignVCenter | (caption == QStringLiteral("?") ? Qt::AlignRight : Qt::AlignLeft));

        auto* box = kvapp::placeTwips(new QLineEdit(this), indexedName(descriptor_.boxArrayName, row), BoxLeft, top, BoxWidth,
                           BoxHeight);
        // Ties the caption to its box for accessibility tools, as the box gets no accessible name
        // of its own here.
        fieldLabel->setBuddy(box);

        labels_.push_back(fieldLabel);
        boxes_.push_back(box);
    }
    // One empty entry per box: until a show fills them, a save parses the text of each box.
    shown_.assign(boxes_.size(), std::nullopt);
}

// Numbers items from 1 while rows count from 0, so row 0 reads "Клиппинг № 1". Items are appended
// to what the list already holds; clearList() has to come first when it is filled again.
void EditorPane::fillList(std::size_t count)
{
    QStringList items;
    items.reserve(static_cast<qsizetype>(count));
    for (std::size_t k = 1; k <= count; ++k)
        items.push_back(QStringLiteral("Клиппинг № ") + kvapp::toQString(kv::intToText(static_cast<std::int64_t>(k))));
    list_->addItems(items);
}

void EditorPane::clearList() { list_->clear(); }

void EditorPane::clearFields()
{
    for (QLineEdit* box : boxes_)
        box->clear();
    shown_.assign(boxes_.size(), std::nullopt);
}

// The selected item, not the current one: the view makes a row current without selecting it when
// it gets the focus by Tab, and a save must not write a record the user never chose.
int EditorPane::selectedIndex() const
{
    // Single selection leaves at most one item here, so the first is the whole answer.
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.constFirst());
}

// Turns a row into the record's position in the file, counted from 1. A row of -1 or one past the
// position list gives nullopt, so callers can pass selectedIndex() without a check of their own.
std::optional<std::int32_t> EditorPane::positionOf(int row) const
{
    const std::vector<std::int32_t>& positions = kv::klz::positions(context_.document, descriptor_.kind);
    if (row < 0 || static_cast<std::size_t>(row) >= positions.size())
        return std::nullopt;
    return positions[static_cast<std::size_t>(row)];
}

// Reads the whole record before it touches a box, so a failed read never leaves the boxes half
// filled.
void EditorPane::ShowSelectedRecord(int row)
{
    const std::optional<std::int32_t> position = positionOf(row);
    if (!position)
        return;
    auto values = kv::klz::readFields(context_.document.Path, *position, table_);
    if (!values) {
        // An empty record no longer matches the table's size, which makes writeSelectedRecord read
        // the fields again before it writes.
        shownRecord_.clear();
        const Report report = fileErrorReport(FileAction::Show, values.error());
        context_.dialogs.message(window(), report.title, report.text, kvapp::MessageIcon::Critical);
        return;
    }
    // Positions count from 1 and the box shows an offset from 0: position 101 appears as 100.
    context_.recordOffsetBox->setText(kvapp::toQString(kv::intToText(static_cast<std::int64_t>(*position) - 1)));
    const char16_t separator = kvapp::localeDecimalSeparator();
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const kv::FieldValue value = (*values)[i];
        const QString text = kvapp::toQString(kv::toFieldText(value, table_[i].type, separator));
        boxes_[i]->setText(text);
        shown_[i] = ShownField{value, text};
    }
    // Moved only now, because the loop above still reads from values.
    shownRecord_ = std::move(*values);
    shownPosition_ = *position;
    // Emitted last, so a slot that looks at the pane finds the boxes and the remembered record in
    // agreement.
    emit recordShown(row);
}

// Collects one value per table row and writes nothing until each box has given one. The first box
// in table order that is refused ends the save, with its text selected for correction.
void EditorPane::SaveSelectedRecord()
{
    const std::optional<std::int32_t> position = positionOf(selectedIndex());
    if (!position)
        return;
    const char16_t separator = kvapp::localeDecimalSeparator();
    std::vector<kv::FieldValue> values;
    values.reserve(boxes_.size());
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const QString text = boxes_[i]->text();
        // Texts are compared, not edits: a box changed from "12" to "13" and back to "12" counts
        // as untouched and gives its stored value.
        if (shown_[i] && shown_[i]->text == text) {
            values.push_back(shown_[i]->value);
            continue;
        }
        auto value = fieldValueFromText(kvapp::toU16(text), table_[i].type, descriptor_.parse, separator);
        if (!value) {
            const Report report = refusalReport(labels_[i]->text(), text, value.error(), separator);
            context_.dialogs.message(window(), report.title, report.text, kvapp::MessageIcon::Exclamation);
            boxes_[i]->setFocus(Qt::OtherFocusReason);
            boxes_[i]->selectAll();
            return;
        }
        values.push_back(*value);
    }
    writeSelectedRecord(values);
}

// Expects the values in table order, one per row. The returns ahead of writeInPlace leave the file
// alone; once that call starts, the outcome comes from the write step.
bool EditorPane::writeSelectedRecord(std::span<const kv::FieldValue> values)
{
    const std::optional<std::int32_t> position = positionOf(selectedIndex());
    if (!position)
        return false;
    // The one write step: the same file still, holding the record as shown, under the write's lock;
    // then the backup, then the fields in place, field by field.
    if (shownRecord_.size() != table_.size() || shownPosition_ != *position) {
        // No show of this record succeeded: the save takes the file's fields as they are now.
        auto now = kv::klz::readFields(context_.document.Path, *position, table_);
        if (!now) {
            const Report report = fileErrorReport(FileAction::Save, now.error());
            context_.dialogs.message(window(), report.title, report.text, kvapp::MessageIcon::Critical);
            return false;
        }
        shownRecord_ = std::move(*now);
        shownPosition_ = *position;
    }
    // The pointer may be null or the optional behind it empty. Either way there is no loaded file
    // to compare with, so the save is refused as a change outside, which offers a reload.
    if (!context_.shownFile || !*context_.shownFile) {
        tellRefused({kv::history::WriteErrorKind::ChangedOutside, context_.document.Path, {}, 0});
        return false;
    }
    // Carries the detailed error out of the lambda, which can return only a WriteError. When it is
    // set, the message below is built from it; otherwise the write step itself refused.
    std::optional<kv::klz::KlzError> failed;
    auto done = kv::history::writeInPlace(
        kv::filecommit::systemCalls(), **context_.shownFile,
        kv::klz::recordSaveStep(*position, table_, shownRecord_, values).changes,
        context_.history ? context_.history->backupStep() : kv::history::BackupStep(),
        [&](const std::filesystem::path& target) -> kv::Expected<void, kv::history::WriteError> {
            // The fields go to the path that the write step passes in, and the full set is handed
            // over, edited or not.
            if (auto written = kv::klz::writeFields(target, *position, table_, values); !written) {
                failed = written.error();
                return kv::unexpected(kv::history::WriteError{kv::history::WriteErrorKind::WriteFailed, target, {}, 0});
            }
            return {};
        });
    if (!done) {
        if (failed) {
            const Report report = fileErrorReport(FileAction::Save, *failed);
            context_.dialogs.message(window(), report.title, report.text, kvapp::MessageIcon::Critical);
        } else {
            tellRefused(done.error());
        }
        return false;
    }
    // Recorded before shownRecord_ takes the new values, since the step needs the old ones for its
    // before texts.
    if (context_.history)
        context_.history->recorded(saveStep(*position, shownRecord_, values));
    // The next save now expects the new values in the file, so two saves in a row need no show
    // between them. shown_ still holds the last show's texts: a box put back to its old text saves
    // the old stored value.
    shownRecord_.assign(values.begin(), values.end());
    emit recordSaved(selectedIndex());
    return true;
}

// Leaves the boxes, shown_ and shownRecord_ as they are, so reading the stored fields does not
// alter what the next save compares against.
std::optional<std::vector<kv::FieldValue>> EditorPane::readSelectedRecord()
{
    const std::optional<std::int32_t> position = positionOf(selectedIndex());
    if (!position)
        return std::nullopt;
    auto values = kv::klz::readFields(context_.document.Path, *position, table_);
    if (!values) {
        const Report report = fileErrorReport(FileAction::Show, values.error());
        context_.dialogs.message(window(), report.title, report.text, kvapp::MessageIcon::Critical);
        return std::nullopt;
    }
    return std::move(*values);
}

void EditorPane::markItems(const std::function<bool(int row)>& changed)
{
    // Rows that do not differ are passed on too, with false, so that marks from an earlier
    // comparison do not linger.
    for (int row = 0; row < list_->count(); ++row)
        kvapp::markListItem(list_->item(row), changed(row));
}

void EditorPane::markFields(std::span<const std::optional<kv::FieldValue>> originals)
{
    const char16_t separator = kvapp::localeDecimalSeparator();
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        // Rows past the end of originals count as unchanged, so an empty span unmarks the boxes
        // and empties their tooltips.
        const bool changed = i < originals.size() && originals[i].has_value();
        const QString tip = changed ? QStringLiteral("Оригинал: ") +
                                          kvapp::toQString(kv::toFieldText(*originals[i], table_[i].type, separator))
                                    : QString();
        kvapp::markTextBox(boxes_[i], changed, tip);
    }
}

void EditorPane::selectRecord(int row) { listClick_->selectRow(row); }

void EditorPane::tellRefused(const kv::history::WriteError& error)
{
    // Both texts are prepared here because tellRefusedSave chooses between them by the error's
    // kind.
    const Report changed = changedOutsideReport(context_.document.Path);
    kvapp::tellRefusedSave(context_.dialogs, window(), error, {changed.title, changed.text, writeRefusalReport(error).text},
                           [this] { reloadShown(); });
}

// Without a callback just the selected record is read again; with nothing selected, that call
// returns at once.
void EditorPane::reloadShown()
{
    if (context_.reload)
        context_.reload();
    else
        ShowSelectedRecord(selectedIndex());
}

// "Объект № 3, Сфера, Клиппинг № 2", and each field whose bytes changed with its old and new
// text as a show would put them in its box.
kv::history::WriteStep EditorPane::saveStep(std::int32_t position, std::span<const kv::FieldValue> before,
                                            std::span<const kv::FieldValue> after) const
{
    // The byte changes come from the record step; the code below adds the words that describe
    // them.
    kv::history::WriteStep step = kv::klz::recordSaveStep(position, table_, before, after);
    QString where = context_.objectCaption ? context_.objectCaption->text() + QStringLiteral(", ") : QString();
    where += kvapp::toQString(kv::klz::kindCaption(descriptor_.kind));
    // With no selection the index is -1 and item() gives null, so the record's name is left out.
    if (const QListWidgetItem* item = list_->item(selectedIndex()))
        where += QStringLiteral(", ") + item->text();
    step.where = kvapp::toU16(where);
    const char16_t separator = kvapp::localeDecimalSeparator();
    for (std::size_t i = 0; i < table_.size(); ++i) {
        // Compares stored bits rather than texts, so two values that look alike in a box still
        // give a line when their bytes differ.
        if (before[i].bits == after[i].bits)
            continue;
        step.lines.push_back({kvapp::toU16(labels_[i]->text()), kv::toFieldText(before[i], table_[i].type, separator),
                              kv::toFieldText(after[i], table_[i].type, separator)});
    }
    return step;
}

// Shows the selected record again when a step taken back or made again wrote into it.
void EditorPane::reloadIfWritten(std::span<const kv::history::WriteStep> steps)
{
    const int row = selectedIndex();
    const std::optional<std::int32_t> position = positionOf(row);
    if (!position)
        return;
    // The record covers the offsets from begin up to, but not including, end. At position 101 a
    // record of 40 bytes would cover 100 to 139: a change of 4 bytes at offset 96 ends just before
    // it, one of 5 bytes reaches into it.
    const auto begin = static_cast<std::uint64_t>(*position - 1);
    const auto end = begin + static_cast<std::uint64_t>(kv::klz::recordSize(descriptor_.kind));
    for (const kv::history::WriteStep& step : steps)
        for (const kv::history::ChangedBytes& change : step.changes)
            if (change.offset < end && change.offset + change.after.size() > begin) {
                // One show reads the whole record, so the first overlap ends the search.
                ShowSelectedRecord(row);
                return;
            }
}

// Changes the boxes alone; the file waits for a save. shownRecord_ stays, so that save still
// checks the file against the record as it was shown.
void EditorPane::ZeroEditorFields()
{
    for (QLineEdit* box : boxes_)
        box->setText(QStringLiteral("0"));
    // Zeros are typed values: a save writes them as zeros, whatever the show had put there.
    shown_.assign(boxes_.size(), std::nullopt);
}

} // namespace kolvex
