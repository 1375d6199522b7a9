// SPDX-License-Identifier: MIT
// "Compare with the original": what differs from the original tree (NAME.bak, or a tree chosen in
// the open dialog) is marked until the comparison ends or another tree is loaded: the objects in
// List1, the records in the kind lists and the fields in the pane, whose tooltip gives the
// original's value. F8 and Shift+F8 go to the next and previous changed record (or object),
// "Вернуть оригинал" writes the original's fields of the shown record back as one step of the
// history, and the field differences can be saved as a patch.
#include "main_window.h"

#include "common/compare_marks.h"
#include "common/dialogs.h"
#include "common/file_errors.h"
#include "common/list_click.h"
#include "common/qt_text.h"
#include "editor_pane.h"
#include "klz/load.h"
#include "klz/past_end.h"
#include "klz/tree_patch_text.h"
#include "messages.h"
#include "tree_comparison.h"

#include <QAction>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <tuple>

namespace kolvex {

using kv::klz::PrimitiveKind;

namespace {

// The kinds in the order of their buttons, left to right: the order F8 goes through an object's records.
constexpr std::array<PrimitiveKind, 6> ButtonOrder = {PrimitiveKind::Face,   PrimitiveKind::RotatedBox,
                                                      PrimitiveKind::Box,    PrimitiveKind::Sphere,
                                                      PrimitiveKind::Plane,  PrimitiveKind::Cylinder};

// Returns the kind's index in ButtonOrder, for example 0 for Face and 3 for Sphere. goToChange
// sorts by this rank and turns it back into a kind by indexing the same array, so both directions
// depend on ButtonOrder alone.
int buttonRank(PrimitiveKind kind)
{
    return static_cast<int>(std::find(ButtonOrder.begin(), ButtonOrder.end(), kind) - ButtonOrder.begin());
}

QString shown(const std::filesystem::path& path) { return kvapp::displayPath(path); }

QString cause(const std::error_code& code) { return kvapp::failureCause(code, kvapp::Language::Russian); }

QString compareTitle() { return QStringLiteral("Сравнение с оригиналом"); }

// What keeps the tree at path (loaded into document) from being compared: a failed load, or records
// that its counts claim past its end.
std::optional<Report> wholeTreeProblem(const kv::klz::KlzDocument& document, const std::filesystem::path& path)
{
    // The error_code overload makes an unreadable file come back as a report for the caller to
    // show instead of a thrown exception.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return Report{compareTitle(), QStringLiteral("Не удалось прочитать файл %1.\nПричина: %2.").arg(shown(path), cause(ec))};
    // A tree can load and still be shorter than its counts claim, so a successful load alone is
    // not enough: the comparison needs the bytes of every counted record.
    if (const auto past = kv::klz::recordsPastEnd(document, size); past.any())
        return pastEndReport(kvapp::toQString(path.u16string()), size, past);
    return std::nullopt;
}

} // namespace

// Runs after buildObjectPanel, buildPanes and buildPlan, because it needs List1, the six editors
// and the actions already in their menus.
void MainWindow::buildComparison()
{
    compareActions_ = kvapp::addCompareActions(this, List1, kvapp::russianCompareTexts());
    // The same commands in every kind list's context menu.
    const QList<QAction*> all = List1->actions();
    // Copies from the action directly before "compare" to the end of List1's menu. Earlier entries
    // such as the plan action are left out, since buildPlan has already given that one to the kind
    // lists.
    for (QAction* action : all.mid(all.indexOf(compareActions_.compare) - 1))
        for (EditorPane* editor : panes_)
            editor->list()->addAction(action);
    kvapp::connectCompareActions(compareActions_, this,
                                 {.compare = [this](bool chooseFile) { Compare_Click(chooseFile); },
                                  .revert = [this] { RevertOriginal_Click(); },
                                  .savePatch = [this] { SavePatch_Click(); },
                                  .end = [this] { endComparison(); }},
                                 [this](bool forward) { goToChange(forward); });
    // Each pane reports back through three signals: showing a record repaints its field marks,
    // saving one compares it again under the selected object, and a change of selection in its
    // list decides whether the revert command applies.
    for (EditorPane* editor : panes_) {
        connect(editor, &EditorPane::recordShown, this, [this, editor](int row) { paintFields(editor, row); });
        connect(editor, &EditorPane::recordSaved, this, [this, editor](int row) {
            recompareRecords({{editor->kind(), recordOfItem(editor->kind(), row)}}, selectedObject());
        });
        connect(editor->list(), &QListWidget::itemSelectionChanged, this, [this] { updateRevert(); });
    }
    // Nothing is loaded yet; LoadDocument enables the commands after a successful load and
    // disables them again at the start of the next one.
    updateCompareCommands(false);
}

void MainWindow::updateCompareCommands(bool loaded)
{
    compareActions_.compare->setEnabled(loaded);
    compareActions_.compareFile->setEnabled(loaded);
}

void MainWindow::Compare_Click(bool chooseFile)
{
    if (Document.Path.empty())
        return;
    // An empty result means that no original was chosen; a comparison already running then stays
    // as it is.
    if (const auto original =
            kvapp::chooseOriginal(this, dialogs_, kvapp::russianCompareTexts(), compareTitle(), Document.Path, chooseFile))
        compareWith(*original);
}

// Loads the original into a local document and checks both trees before touching comparison_, so
// any problem up to that point leaves an earlier comparison and its marks in place.
void MainWindow::compareWith(const std::filesystem::path& original)
{
    kv::klz::KlzDocument originalDocument;
    // The names callback does nothing because the original's objects are not listed anywhere.
    const auto loaded = kv::klz::loadDocument(originalDocument, original, [](std::u16string_view) {});
    std::optional<Report> problem;
    if (!loaded) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(original, ec);
        // The size only adds detail to the failure report; when it cannot be read either, the
        // report is made without it.
        problem = loadFailureReport(loaded.error(), ec ? std::nullopt : std::optional<std::uint64_t>(size));
    } else {
        problem = wholeTreeProblem(originalDocument, original);
    }
    // The open tree gets the same check against its present size on disk, but only when the
    // original passed, so one message names one problem.
    if (!problem)
        problem = wholeTreeProblem(Document, Document.Path);
    if (problem) {
        dialogs_.message(this, problem->title, QStringLiteral("Сравнение невозможно.\n\n") + problem->text,
                         kvapp::MessageIcon::Exclamation);
        return;
    }
    comparison_ = std::make_unique<TreeComparison>(original, std::move(originalDocument));
    compareAll();
    // compareAll drops the comparison when reading fails, and has already shown the message, so
    // comparison_ must be tested again before it is used.
    if (!comparison_)
        return;
    if (comparison_->empty())
        dialogs_.message(this, compareTitle(), kvapp::russianCompareTexts().identical.arg(shown(original)),
                         kvapp::MessageIcon::Information);
    else if (comparison_->cut())
        dialogs_.message(this, compareTitle(),
                         QStringLiteral("Отличий от оригинала больше %1: отмечены только первые.").arg(TreeComparison::KeptFields),
                         kvapp::MessageIcon::Information);
}

// Needs a comparison to exist. On a read error it reports the error and ends the comparison, so
// callers must not assume comparison_ is still set afterwards.
void MainWindow::compareAll()
{
    const auto done = comparison_->compare(Document);
    if (!done) {
        const Report report = fileErrorReport(FileAction::Show, done.error().error);
        dialogs_.message(this, report.title, report.text, kvapp::MessageIcon::Critical);
        endComparison();
        return;
    }
    paintComparison();
}

void MainWindow::recompareRecords(const std::vector<std::pair<PrimitiveKind, std::int64_t>>& records,
                                  std::optional<std::int32_t> object)
{
    if (!comparison_)
        return;
    for (const auto& [kind, record] : records) {
        // recordOfItem gives -1 for a row without a record; there is nothing to compare then.
        if (record < 0)
            continue;
        const auto done = comparison_->recompare(Document, kind, record, object);
        if (!done) {
            const Report report = fileErrorReport(FileAction::Show, done.error());
            dialogs_.message(this, report.title, report.text, kvapp::MessageIcon::Critical);
            endComparison();
            return;
        }
        // A false result means that comparing this one record was not enough. The full comparison
        // covers the remaining records as well and paints the marks itself, hence the return.
        if (!*done) {
            compareAll();
            return;
        }
    }
    paintComparison();
}

// Works out from the byte ranges of the written steps which records they touched, then compares
// just those. A record hit by two changes is listed twice, which only repeats its comparison.
void MainWindow::recompareWritten(std::span<const kv::history::WriteStep> steps)
{
    if (!comparison_)
        return;
    std::vector<std::pair<PrimitiveKind, std::int64_t>> records;
    for (const kv::history::WriteStep& step : steps)
        for (const kv::history::ChangedBytes& change : step.changes)
            for (PrimitiveKind kind : kv::klz::AllKinds) {
                // Section starts count from 1 and change offsets from 0, hence the subtraction;
                // the clamps keep a zero start or a negative count from wrapping around when cast
                // to unsigned.
                const auto start = static_cast<std::uint64_t>(std::max(kv::klz::sectionStart(Document, kind) - 1, 0));
                const auto size = static_cast<std::uint64_t>(kv::klz::recordSize(kind));
                const auto end = start + size * static_cast<std::uint64_t>(std::max(kv::klz::recordCount(Document, kind), 0));
                // The part of the change that lies inside this kind's section; when they do not
                // overlap, first is not below last and the loop does not run.
                const std::uint64_t first = std::max(change.offset, start);
                const std::uint64_t last = std::min(change.offset + change.after.size(), end);
                // Steps from the first touched byte to the start of each following record. With
                // start 100, size 40 and a change covering bytes 130 to 159, at takes 130 and 140,
                // giving records 0 and 1, and stops at 180.
                for (std::uint64_t at = first; at < last; at = start + ((at - start) / size + 1) * size)
                    records.emplace_back(kind, static_cast<std::int64_t>((at - start) / size));
            }
    // The bytes do not tell which object owns the records, so no owner is passed.
    recompareRecords(records, std::nullopt);
}

std::optional<std::int32_t> MainWindow::selectedObject() const
{
    // The list can have a current row without a selected one, so the selection is tested first.
    if (List1->selectedItems().isEmpty())
        return std::nullopt;
    return List1->currentRow();
}

// The record behind item row of the kind's list, as its number in its section; -1 for none.
std::int64_t MainWindow::recordOfItem(PrimitiveKind kind, int row) const
{
    const auto& positions = kv::klz::positions(Document, kind);
    if (row < 0 || static_cast<std::size_t>(row) >= positions.size())
        return -1;
    // Both values are positions on the same base, so their distance divided by the record size is
    // the number: with a section start of 101 and a size of 40, position 181 is record 2.
    return (std::int64_t{positions[static_cast<std::size_t>(row)]} - kv::klz::sectionStart(Document, kind)) /
           kv::klz::recordSize(kind);
}

// Also serves to remove the marks: without a comparison every condition below is false and each
// item is painted as unchanged.
void MainWindow::paintComparison()
{
    for (int row = 0; row < List1->count(); ++row)
        kvapp::markListItem(List1->item(row), comparison_ && comparison_->objectChanged(row));
    paintKindLists();
    if (comparison_)
        compareActions_.comparing(true, QFileInfo(kvapp::toQString(comparison_->original().u16string())).fileName());
    else
        compareActions_.comparing(false);
    // Must come after the lists are painted, because updateRevert reads the mark of the selected
    // item.
    updateRevert();
}

// List1_Click calls this too, since refilling the kind lists for another object leaves the new
// items to be marked.
void MainWindow::paintKindLists()
{
    for (EditorPane* editor : panes_) {
        const PrimitiveKind kind = editor->kind();
        editor->markItems([&](int row) { return comparison_ && comparison_->record(kind, recordOfItem(kind, row)); });
        paintFields(editor);
    }
}

void MainWindow::paintFields(EditorPane* editor, std::optional<int> row)
{
    // One entry per field row of the pane; an entry left empty means that the field does not
    // differ, so passing all of them empty clears earlier marks.
    std::vector<std::optional<kv::FieldValue>> originals(editor->table().size());
    const int item = row.value_or(editor->selectedIndex());
    if (comparison_)
        if (const RecordDifference* r = comparison_->record(editor->kind(), recordOfItem(editor->kind(), item)))
            for (const FieldDifference& f : r->fields)
                if (f.row < originals.size())
                    originals[f.row] = f.original;
    editor->markFields(originals);
}

// ShowKindPane leaves at most one pane visible, so the first match is the only one. Null while the
// placeholder is showing.
EditorPane* MainWindow::shownPane() const
{
    for (EditorPane* editor : panes_)
        if (editor->isVisible())
            return editor;
    return nullptr;
}

void MainWindow::updateRevert()
{
    EditorPane* editor = shownPane();
    compareActions_.revert->setEnabled(comparison_ && editor && kvapp::isMarked(editor->list()->item(editor->selectedIndex())));
}

// The reset comes before the painting, which takes the marks away only once comparison_ is empty.
void MainWindow::endComparison()
{
    comparison_.reset();
    paintComparison();
}

void MainWindow::RevertOriginal_Click()
{
    EditorPane* editor = shownPane();
    if (!comparison_ || !editor)
        return;
    const int row = editor->selectedIndex();
    const RecordDifference* r = comparison_->record(editor->kind(), recordOfItem(editor->kind(), row));
    if (!r)
        return;
    // A record can be marked without any differing field, when only its owner differs; there are
    // no values to write back.
    if (r->fields.empty()) {
        dialogs_.message(this, compareTitle(),
                         QStringLiteral("Эта запись в оригинале принадлежит другому объекту, поэтому вернуть нечего. "
                                        "Ничего не записано."),
                         kvapp::MessageIcon::Exclamation);
        return;
    }
    // Starts from the record's present values and replaces just the differing fields, so the
    // others are written back unchanged.
    auto values = editor->readSelectedRecord();
    if (!values)
        return;
    // r is used up before the write, because the comparison that follows a save may replace or
    // drop what it points to.
    for (const FieldDifference& f : r->fields)
        if (f.row < values->size())
            (*values)[f.row] = f.original;
    // The write recompares the record; the boxes then show what the file holds.
    if (editor->writeSelectedRecord(*values))
        editor->ShowSelectedRecord(row);
}

// The stops of F8: every changed record, and every marked object without one, in the order of
// the objects, then of the kind buttons, then of the records.
void MainWindow::goToChange(bool forward)
{
    if (!comparison_)
        return;
    using Stop = std::tuple<std::int32_t, int, std::int64_t>; // object, button rank (-1: the object), record
    std::vector<Stop> stops;
    for (const RecordDifference* r : comparison_->changedRecords())
        stops.emplace_back(r->object, buttonRank(r->kind), r->record);
    // Rank and record of -1 put an object's own stop ahead of where its records would sort.
    for (std::int32_t object : comparison_->objectsWithoutRecords())
        stops.emplace_back(object, -1, -1);
    if (stops.empty()) {
        dialogs_.beep();
        return;
    }
    std::sort(stops.begin(), stops.end());
    // Without a selection -1 sorts before every object, so going forward starts at the first stop.
    const std::int32_t object = selectedObject().value_or(-1);
    EditorPane* editor = shownPane();
    const Stop here{object, editor ? buttonRank(editor->kind()) : -1,
                    editor ? recordOfItem(editor->kind(), editor->selectedIndex()) : -1};
    // upper_bound passes over a stop equal to the present place, and the element before
    // lower_bound is strictly smaller, so neither direction stays put while another stop exists.
    const auto after = std::upper_bound(stops.begin(), stops.end(), here);
    const auto before = std::lower_bound(stops.begin(), stops.end(), here);
    // Wraps at both ends. With stops (2,-1,-1), (5,0,7) and (5,3,1), going forward from (5,0,7)
    // gives (5,3,1), and from there (2,-1,-1).
    const Stop target = forward ? (after == stops.end() ? stops.front() : *after)
                                : (before == stops.begin() ? stops.back() : *std::prev(before));

    const auto [targetObject, rank, record] = target;
    // Selecting an object hides the panes and refills the kind lists, so it is skipped when the
    // target belongs to the object already selected.
    if (targetObject != object)
        List1Click->selectRow(targetObject);
    if (rank < 0)
        return;
    const PrimitiveKind kind = ButtonOrder[static_cast<std::size_t>(rank)];
    QPushButton* b = kindButton(kind);
    // A disabled button means that the kind's list is empty for this object, so there is no item
    // to select.
    if (!b->isEnabled())
        return;
    if (!pane(kind)->isVisible())
        b->click();
    // Looked up only now, because the positions are those of the object selected above. The stop
    // holds a number within the whole section, which has to be found again as a row of this
    // shorter list.
    const auto& positions = kv::klz::positions(Document, kind);
    const auto item = std::find(positions.begin(), positions.end(), kv::klz::recordPosition(Document, kind, record));
    if (item != positions.end())
        pane(kind)->selectRecord(static_cast<int>(item - positions.begin()));
}

void MainWindow::SavePatch_Click()
{
    if (!comparison_)
        return;
    // A cut comparison kept only the first differences, so a patch made from it would be
    // incomplete.
    if (comparison_->structural() || comparison_->cut()) {
        dialogs_.message(this, compareTitle(),
                         QStringLiteral("Патч не записан: файлы различаются не только значениями полей (заголовок, "
                                        "число записей, имена объектов или принадлежность записей объектам). Патч "
                                        "хранит только значения полей."),
                         kvapp::MessageIcon::Exclamation);
        return;
    }
    const auto differences = comparison_->fieldDifferences();
    kvapp::savePatchFile(this, dialogs_, kvapp::russianCompareTexts(), compareTitle(), Document.Path,
                         kv::klz::klzPatchText(differences, comparison_->original(), Document.Path), differences.size());
}

} // namespace kolvex
