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
#include "filecommit/file_commit.h"
#include "history/backup.h"
#include "messages.h"

#include <QFileInfo>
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
    if (error.problem == CarIndexReadProblem::CutRecord)
        return QStringLiteral("Файл %1 нельзя сравнить: его длина %2 байт обрывается внутри записи %3, а записи "
                              "индекса машин занимают по %4 байт. Это не индекс машин, или файл повреждён.")
            .arg(shown(error.path))
            .arg(error.length)
            .arg(error.offset / CarRecordSize + 1)
            .arg(CarRecordSize);
    return QStringLiteral("Не удалось прочитать файл %1 для сравнения.\nПричина: %2.").arg(shown(error.path), cause(error.system));
}

} // namespace

void MainWindow::buildComparison()
{
    compareActions_ = kvapp::addCompareActions(this, List1, kvapp::russianCompareTexts());
    connect(compareActions_.compare, &QAction::triggered, this, [this] { CompareOriginal_Click(); });
    connect(compareActions_.compareFile, &QAction::triggered, this, [this] { CompareFile_Click(); });
    connect(compareActions_.revert, &QAction::triggered, this, [this] { RevertOriginal_Click(); });
    connect(compareActions_.savePatch, &QAction::triggered, this, [this] { SavePatch_Click(); });
    connect(compareActions_.next, &QAction::triggered, this, [this] { goToChange(true); });
    connect(compareActions_.previous, &QAction::triggered, this, [this] { goToChange(false); });
    connect(compareActions_.end, &QAction::triggered, this, [this] { endComparison(); });
    // "Вернуть оригинал" is offered on a marked car.
    connect(List1, &QListWidget::currentRowChanged, this, [this] {
        compareActions_.revert->setEnabled(comparison_ && kvapp::isMarked(List1->currentItem()));
    });
}

void MainWindow::CompareOriginal_Click()
{
    const std::filesystem::path backup = kv::history::backupPath(Index.File.path());
    std::error_code ec;
    if (std::filesystem::exists(backup, ec)) {
        compareWith(backup);
        return;
    }
    const QString text = QStringLiteral("Оригинала нет: файла %1 не существует. Он появляется рядом с файлом при первом "
                                        "сохранении.\n\nВыбрать файл, с которым сравнить?")
                             .arg(shown(backup));
    if (dialogs_.confirm(this, formCaption(), text, kvapp::MessageIcon::Exclamation))
        CompareFile_Click();
}

void MainWindow::CompareFile_Click()
{
    const auto chosen = dialogs_.openFile(this, {QStringLiteral("Сравнить с файлом"), QStringLiteral("Все файлы"), QStringLiteral("*")});
    if (chosen)
        compareWith(kvapp::toPath(*chosen));
}

void MainWindow::compareWith(const std::filesystem::path& original)
{
    auto records = readCarRecords(original);
    if (!records) {
        dialogs_.message(this, formCaption(), readFailureText(records.error()), kvapp::MessageIcon::Exclamation);
        return;
    }
    comparison_ = Comparison{original, std::move(*records), {}};
    refreshComparison();
    if (!comparison_)
        return;
    const bool listed = std::any_of(comparison_->changes.begin(), comparison_->changes.end(),
                                    [](const CarFieldChange& change) { return change.record >= 2; });
    if (comparison_->changes.empty())
        dialogs_.message(this, formCaption(), QStringLiteral("Файл не отличается от оригинала %1.").arg(shown(original)),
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
    std::set<std::int32_t> changed;
    for (const CarFieldChange& change : comparison_->changes)
        changed.insert(change.record);
    for (int row = 0; row < List1->count(); ++row)
        kvapp::markListItem(List1->item(row), changed.count(row + 2) > 0);
    compareActions_.comparing(true, QFileInfo(kvapp::toQString(comparison_->original.u16string())).fileName(),
                              kvapp::isMarked(List1->currentItem()));
}

void MainWindow::endComparison()
{
    comparison_.reset();
    kvapp::clearListMarks(List1);
    compareActions_.comparing(false);
}

void MainWindow::goToChange(bool forward)
{
    if (!comparison_)
        return;
    const int row = kvapp::nextMarkedRow(*List1, List1->currentRow(), forward);
    if (row < 0) {
        dialogs_.beep();
        return;
    }
    List1Click->selectRow(row);
}

void MainWindow::RevertOriginal_Click()
{
    if (!comparison_ || !kvapp::isMarked(List1->currentItem()) || refuseReadOnly())
        return;
    const CarIndexRecord original = comparison_->records[static_cast<std::size_t>(CurrentRecord - 1)];
    if (!writeCar(original))
        return;
    ShownRecord = original;
    ShownRecordIsCurrent = true;
}

void MainWindow::SavePatch_Click()
{
    if (!comparison_)
        return;
    const QFileInfo file(kvapp::toQString(Index.File.path().u16string()));
    const auto path = dialogs_.saveFile(this, {QStringLiteral("Сохранить изменения как патч"), QStringLiteral("Патч JSON"),
                                               QStringLiteral("json"), file.completeBaseName() + QStringLiteral(".patch.json")});
    if (!path)
        return;
    const std::string text = carIndexPatchText(comparison_->changes, comparison_->original, Index.File.path());
    const auto written = kv::filecommit::replaceFile(kvapp::toPath(*path), std::as_bytes(std::span(text)));
    if (!written) {
        dialogs_.message(this, formCaption(),
                         QStringLiteral("Не удалось записать патч %1.\nПричина: %2.")
                             .arg(kvapp::displayPath(*path), cause(written.error().system)),
                         kvapp::MessageIcon::Critical);
        return;
    }
    dialogs_.message(this, formCaption(),
                     QStringLiteral("Патч записан: %1.\nОтличий от оригинала: %2.")
                         .arg(kvapp::displayPath(*path))
                         .arg(comparison_->changes.size()),
                     kvapp::MessageIcon::Information);
}

} // namespace rovint
