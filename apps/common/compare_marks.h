// SPDX-License-Identifier: MIT
#pragma once
// The look and the commands of "compare with the original", shared by the three windows.
//
// A mark is set through an item's font and foreground roles, never its text: the windows read
// their items' texts back (a saved car's name, the search over object names), so the text stays
// exactly what the window shows without a comparison, and clearing the roles restores the look.
// A marked item is bold and underlined (a list whose face is bold already still shows the
// underline) and drawn in ChangedColour, so it is told apart without seeing colour.
#include "common/file_errors.h"

#include <QColor>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QFont;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QObject;
class QWidget;

namespace kvapp {

class Dialogs;
class ListClick;

inline const QColor ChangedColour(176, 0, 96);

// font as a mark shows it.
QFont markedFont(QFont font);

void markListItem(QListWidgetItem* item, bool changed);
bool isMarked(const QListWidgetItem* item);
// Removes every mark of the list.
void clearListMarks(QListWidget* list);
// The next marked row after row (forward) or before it, going round the list's end; -1 when no row
// is marked. row -1 starts before the first row (forward) or after the last.
int nextMarkedRow(const QListWidget& list, int row, bool forward);

// A text box marked as changed, with the original's value in its tooltip; unmarked, it gets back
// the font, text colour and tooltip it had before it was marked.
void markTextBox(QLineEdit* box, bool changed, const QString& originalTip);

// The words of the commands and their messages, in the window's language.
struct CompareTexts {
    QString compare;     // "Сравнить с оригиналом…"
    QString compareFile; // with a file chosen in the open dialog
    QString revert;      // "Вернуть оригинал"
    QString savePatch;   // "Сохранить изменения как патч…"
    QString next;        // F8
    QString previous;    // Shift+F8
    QString end;         // ends the comparison
    QString noOriginal;  // %1 the missing NAME.bak; asks whether to choose a file
    QString chooseTitle; // the open dialog's title
    QString allFiles;    // its one file type
    QString identical;   // %1 the original
    QString patchTitle;  // the save dialog's title
    QString patchType;   // its file type
    QString patchWritten; // %1 the patch, %2 how many changes it holds
    QString patchFailed;  // %1 the patch, %2 the reason
    Language language = Language::Russian;
};
CompareTexts russianCompareTexts();
CompareTexts englishCompareTexts();

// The commands, each a QAction named Compare, CompareFile, RevertOriginal, SavePatch, NextChange,
// PreviousChange and EndCompare. Next and previous take F8 and Shift+F8 anywhere in window. All are
// added to menuOwner (for its context menu) and to window (for their shortcuts); those that need a
// comparison start disabled.
struct CompareActions {
    QAction* compare = nullptr;
    QAction* compareFile = nullptr;
    QAction* revert = nullptr;
    QAction* savePatch = nullptr;
    QAction* next = nullptr;
    QAction* previous = nullptr;
    QAction* end = nullptr;

    // Enables what a comparison offers (revert as canRevert says); end shows only then, with the
    // original's name as its tooltip.
    void comparing(bool on, const QString& originalName = {}, bool canRevert = false);
};
CompareActions addCompareActions(QWidget* window, QWidget* menuOwner, const CompareTexts& texts);

// What a window does on its commands: compare(false) compares with NAME.bak, compare(true) with a
// file chosen in the open dialog.
struct CompareHandlers {
    std::function<void(bool chooseFile)> compare;
    std::function<void()> revert;
    std::function<void()> savePatch;
    std::function<void()> end;
};
// Connects the commands to handlers for as long as context lives; next calls goTo(true), previous
// goTo(false).
void connectCompareActions(const CompareActions& actions, QObject* context, const CompareHandlers& handlers,
                           const std::function<void(bool forward)>& goTo);
// The same for a window that marks the rows of one list: next and previous select the next and
// previous marked row as a click does, and revert is offered on a marked row.
void connectListCompareActions(const CompareActions& actions, QListWidget* list, ListClick& click, Dialogs& dialogs,
                               const CompareHandlers& handlers);

// The comparison of a window that marks the rows of one list: marks the rows changed(row) names,
// clears the others' marks, and enables the commands with the original's name.
void showListComparison(QListWidget* list, CompareActions& actions, const std::filesystem::path& original,
                        const std::function<bool(int row)>& changed);
// Ends it: no row is marked and the commands that need a comparison are disabled.
void endListComparison(QListWidget* list, CompareActions& actions);

// The original to compare file with: its NAME.bak when there is one, or else (when the user agrees)
// a file chosen in the open dialog; with chooseFile, the dialog's file at once. Messages go
// under title.
std::optional<std::filesystem::path> chooseOriginal(QWidget* window, Dialogs& dialogs, const CompareTexts& texts,
                                                    const QString& title, const std::filesystem::path& file,
                                                    bool chooseFile);

// Selects the next (or previous) marked row of list as a click does; a beep when none is marked.
void goToMarkedRow(QListWidget* list, ListClick& click, Dialogs& dialogs, bool forward);

// Asks in the save dialog where to save the patch of file (NAME.patch.json offered), writes text
// there all or nothing, and tells what was written (changes: how many it holds) or why not.
void savePatchFile(QWidget* window, Dialogs& dialogs, const CompareTexts& texts, const QString& title,
                   const std::filesystem::path& file, const std::string& text, std::size_t changes);

} // namespace kvapp
