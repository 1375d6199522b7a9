// SPDX-License-Identifier: MIT
#include "history_texts.h"

#include "common/file_errors.h"

#include <system_error>

namespace kvapp {


HistoryTexts russianHistoryTexts()
{
    HistoryTexts t;
    t.windowTitle = QStringLiteral("История изменений");
    t.asOpened = QStringLiteral("Файл, каким он был открыт");
    t.goTo = QStringLiteral("Вернуть к выбранному");
    t.undo = QStringLiteral("Отменить");
    t.redo = QStringLiteral("Повторить");
    t.showHistory = QStringLiteral("История изменений");
    t.messageTitle = QStringLiteral("История изменений");
    t.changedOutside = QStringLiteral(
        "Файл изменён вне программы: в нём уже не то, что записала программа. Этот шаг нельзя отменить или "
        "повторить; ничего не записано.");
    t.cannotRead = QStringLiteral("Не удалось прочитать файл %1: %2.\nНичего не записано.");
    t.cannotWrite = QStringLiteral("Не удалось записать в файл %1: %2.\nФайл остался прежним.");
    t.leftMixed = QStringLiteral(
        "Не удалось записать в файл %1: %2.\nВернуть файл к прежнему тоже не удалось: проверьте его. "
        "Копия файла до первого изменения: %3.");
    t.noBackup = QStringLiteral(
        "Не удалось сохранить копию файла перед первым изменением (%1): %2.\nЗаписать изменение без копии?");
    t.dropped = QStringLiteral("Самые старые шаги (%1) удалены из истории: на них не хватает памяти.");
    t.reason = [](const std::error_code& code) { return failureCause(code, Language::Russian); };
    t.nothingWritten = QStringLiteral("Ничего не записано.");
    t.language = Language::Russian;
    return t;
}

HistoryTexts englishHistoryTexts()
{
    HistoryTexts t;
    t.windowTitle = QStringLiteral("History");
    t.asOpened = QStringLiteral("The database as opened");
    t.goTo = QStringLiteral("Go to the chosen step");
    t.undo = QStringLiteral("Undo");
    t.redo = QStringLiteral("Redo");
    t.showHistory = QStringLiteral("History\u2026");
    t.messageTitle = QString();
    t.changedOutside = QStringLiteral(
        "The database was changed outside the program: it no longer holds what this session wrote. The step "
        "cannot be taken back or made again; nothing was written.");
    t.cannotRead = QStringLiteral("The database %1 cannot be read: %2.\nNothing was written.");
    t.cannotWrite = QStringLiteral("The database %1 cannot be written: %2.\nNothing was changed.");
    t.leftMixed = QStringLiteral(
        "The database %1 cannot be written: %2.\nIt could not be brought back either: check it. The copy made "
        "before the first change is %3.");
    t.noBackup = QStringLiteral(
        "The copy of the database before its first change (%1) cannot be made: %2.\nWrite the change without a "
        "copy?");
    t.dropped = QStringLiteral("The oldest steps (%1) were dropped from the history: they no longer fit in memory.");
    t.reason = [](const std::error_code& code) { return failureCause(code, Language::English); };
    t.nothingWritten = QStringLiteral("Nothing was written.");
    t.language = Language::English;
    return t;
}

} // namespace kvapp
