// SPDX-License-Identifier: MIT
// "Compare with the original": the cars whose record differs from the original's (NAME.bak, or a
// file chosen in the open dialog) are marked in the list until the comparison ends; F8 and
// Shift+F8 go to the next and previous one, "Вернуть оригинал" writes the original record of the
// selected car back as one step of the history, and the differences can be saved as a patch.
#include "main_window.h"

#include "carindex/car_patch_text.h"
#include "common/dialogs.h"
#include "common/file_errors.h"
#include "common/list_click.h"
#include "common/qt_text.h"
#include "messages.h"

#include <QListWidget>

#include <algorithm>
#include <set>

namespace rovint {

using namespace kv::carindex;

namespace {

QString shown(const std::filesystem::path& path) { return kvapp::displayPath(path); }

QString cause(const std::error_code& code) { return kvapp::failureCause(code, kvapp::Language::Russian); }

QString readFailureText(const CarIndexReadError& error)
{
    // The integer division finds the cut record and the 1 makes it count from one: with 168-byte
    // records, an offset of 500 gives 500 / 168 + 1 = record 3.
    if (error.problem == CarIndexReadProblem::CutRecord)
        return QStringLiteral("Файл %1 нельзя сравнить: его длина %2 байт обрывается внутри записи %3, а записи "
                              "индекса машин занимают по %4 байт. Это не индекс машин, или файл повреждён.")
            .arg(shown(error.path))
            .arg(error.length)
            .arg(error.offset / CarRecordSize + 1)
            .arg(CarRecordSize);
    // The two-argument arg fills both markers in one pass, so a percent sign and digit inside the
    // path are not taken for the second marker.
    return QStringLiteral("Не удалось прочитать файл %1 для сравнения.\nПричина: %2.").arg(shown(error.path), cause(error.system));
}

} // namespace

void MainWindow::buildComparison()
{
    compareActions_ = kvapp::addCompareActions(this, List1, kvapp::russianCompareTexts());
    kvapp::connectListCompareActions(compareActions_, List1, *List1Click, dialogs_,
                                     {.compare = [this](bool chooseFile) { Compare_Click(chooseFile); },
                                      .revert = [this] { RevertOriginal_Click(); },
                                      .savePatch = [this] { SavePatch_Click(); },
                                      .end = [this] { endComparison(); }});
}

void MainWindow::Compare_Click(bool chooseFile)
{
    if (const auto original =
            kvapp::chooseOriginal(this, dialogs_, kvapp::russianCompareTexts(), formCaption(), Index.File.path(), chooseFile))
        compareWith(*original);
}

void MainWindow::compareWith(const std::filesystem::path& original)
{
    // The original is read before comparison_ is touched, so a file that cannot be read leaves an
    // earlier comparison and its marks as they were.
    auto records = readCarRecords(original);
    if (!records) {
        dialogs_.message(this, formCaption(), readFailureText(records.error()), kvapp::MessageIcon::Exclamation);
        return;
    }
    // The original's records stay in memory, so later refreshes reread only the edited file; the
    // changes start empty and refreshComparison fills them.
    comparison_ = Comparison{original, std::move(*records), {}};
    refreshComparison();
    // The refresh ends the comparison, and has already told the user, when the edited file cannot
    // be read; comparison_ must not be dereferenced then.
    if (!comparison_)
        return;
    // Row 0 of the list is record 2, so a difference in record 1 alone marks no row and needs a
    // message to be noticed; when a listed car differs, its mark is the answer and no message
    // appears.
    const bool listed = std::any_of(comparison_->changes.begin(), comparison_->changes.end(),
                                    [](const CarFieldChange& change) { return change.record >= 2; });
    if (comparison_->changes.empty())
        dialogs_.message(this, formCaption(), kvapp::russianCompareTexts().identical.arg(shown(original)),
                         kvapp::MessageIcon::Information);
    else if (!listed)
        dialogs_.message(this, formCaption(),
                         QStringLiteral("От оригинала %1 отличается только запись 1, которой нет в списке. Отличия можно "
                                        "сохранить как патч.")
                             .arg(shown(original)),
                         kvapp::MessageIcon::Information);
}

void MainWindow::refreshComparison()
{
    if (!comparison_)
        return;
    std::vector<CarIndexRecord> current;
    current.reserve(static_cast<std::size_t>(LastCarRecord));
    // Pushing from 1 upward puts record n at index n - 1, the same layout as the original's
    // records it is compared with.
    for (std::int32_t n = 1; n <= LastCarRecord; ++n) {
        auto record = readCarIndexRecord(Index, n);
        if (!record) {
            dialogs_.message(this, formCaption(),
                             QStringLiteral("Не удалось прочитать файл %1: сравнение закончено.\nПричина: %2.")
                                 .arg(shown(record.error().path), cause(record.error().system)),
                             kvapp::MessageIcon::Exclamation);
            endComparison();
            return;
        }
        current.push_back(*record);
    }
    comparison_->changes = diffCarRecords(comparison_->records, current);
    // One record can have several changed fields; the set reduces them to one entry for the lookup
    // by row.
    std::set<std::int32_t> changed;
    for (const CarFieldChange& change : comparison_->changes)
        changed.insert(change.record);
    // Row r lists record r + 2.
    kvapp::showListComparison(List1, compareActions_, comparison_->original,
                              [&changed](int row) { return changed.count(row + 2) > 0; });
}

void MainWindow::endComparison()
{
    comparison_.reset();
    kvapp::endListComparison(List1, compareActions_);
}

void MainWindow::RevertOriginal_Click()
{
    // refuseReadOnly comes last because it tells the user: without a comparison, or on an unmarked
    // car, the command stays silent.
    if (!comparison_ || !kvapp::isMarked(List1->currentItem()) || refuseReadOnly())
        return;
    // This has to be a copy: the write refreshes the comparison, which may end there and destroy
    // its records while this one is still needed below. Records count from 1, so record 5 is at
    // index 4.
    const CarIndexRecord original = comparison_->records[static_cast<std::size_t>(CurrentRecord - 1)];
    if (!writeCar(original))
        return;
    // Reached only after a successful write, which put this record in the boxes; they now match
    // CurrentRecord even if reading it had failed when it was selected.
    ShownRecord = original;
    ShownRecordIsCurrent = true;
}

void MainWindow::SavePatch_Click()
{
    // The patch takes the changes found by the last refresh, including those of record 1.
    if (comparison_)
        kvapp::savePatchFile(this, dialogs_, kvapp::russianCompareTexts(), formCaption(), Index.File.path(),
                             carIndexPatchText(comparison_->changes, comparison_->original, Index.File.path()),
                             comparison_->changes.size());
}

} // namespace rovint
