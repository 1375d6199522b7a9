// SPDX-License-Identifier: MIT
#include "common/compare_marks.h"

#include "common/dialogs.h"
#include "common/list_click.h"
#include "common/qt_text.h"
#include "filecommit/system_calls.h"
#include "history/backup.h"

#include <QAction>
#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QVariant>

namespace kvapp {

namespace {

// Marks list rows and text boxes that differ from an original file, restores their look, and
// builds, connects and switches the comparison commands. The mark state lives on the widgets
// themselves: a data role on list items, dynamic properties on text boxes. addCompareActions
// creates the commands with the comparison off and connectCompareActions ties them to a window's
// handlers. For a window with one list, showListComparison then marks the rows and enables the
// commands, and endListComparison undoes both. chooseOriginal and savePatchFile hold the dialogs
// for picking the original and saving the differences.
constexpr int ChangedRole = Qt::UserRole + 0x4B;

// What a text box showed before it was marked.
constexpr const char* SavedFont = "kvUnmarkedFont";
constexpr const char* SavedPalette = "kvUnmarkedPalette";
constexpr const char* SavedTip = "kvUnmarkedTip";

} // namespace

QFont markedFont(QFont font)
{
    font.setBold(true);
    font.setUnderline(true);
    return font;
}

void markListItem(QListWidgetItem* item, bool changed)
{
    // Only a change of state goes further, so clearing a row that was never marked leaves a font
    // or colour set on it by other code in place.
    if (!item || isMarked(item) == changed)
        return;
    if (changed) {
        item->setData(ChangedRole, true);
        // The mark is built on the list's own font, so a marked row keeps its family and size. An
        // item that is in no list starts from the application's default font.
        item->setFont(markedFont(item->listWidget() ? item->listWidget()->font() : QFont()));
        item->setForeground(ChangedColour);
    } else {
        // An invalid variant counts as no value: isMarked reads it as false, and the view goes
        // back to the list's own font and text colour.
        item->setData(ChangedRole, QVariant());
        item->setData(Qt::FontRole, QVariant());
        item->setData(Qt::ForegroundRole, QVariant());
    }
}

// A null item counts as unmarked, so callers can pass currentItem() even when the list has no
// current row.
bool isMarked(const QListWidgetItem* item)
{
    return item && item->data(ChangedRole).toBool();
}

void clearListMarks(QListWidget* list)
{
    for (int row = 0; row < list->count(); ++row)
        markListItem(list->item(row), false);
}

int nextMarkedRow(const QListWidget& list, int row, bool forward)
{
    const int count = list.count();
    if (count == 0)
        return -1;
    // A row outside the list becomes the position just beyond its end, so the first step lands on
    // row 0 going forward, or on the last row going back.
    if (row < 0 || row >= count)
        row = forward ? -1 : count;
    // Taking count steps, not count - 1, brings the search back to the starting row last, so a row
    // that is the only marked one is found again.
    for (int step = 1; step <= count; ++step) {
        // In C++ the remainder of a negative number is not positive, so count is added before the
        // second remainder. With 5 rows, 3 steps back from row 1 give -2, then -2 + 5 = 3, so row
        // 3 is tested.
        const int candidate = ((forward ? row + step : row - step) % count + count) % count;
        if (isMarked(list.item(candidate)))
            return candidate;
    }
    return -1;
}

void markTextBox(QLineEdit* box, bool changed, const QString& originalTip)
{
    // The saved font doubles as the flag for a marked box: a property that is not set reads back
    // as an invalid variant.
    const bool marked = box->property(SavedFont).isValid();
    if (changed) {
        // The look is saved on the first mark only. A box marked again, say with a new tooltip,
        // would otherwise save its marked look as the one to restore.
        if (!marked) {
            box->setProperty(SavedFont, box->font());
            box->setProperty(SavedPalette, box->palette());
            box->setProperty(SavedTip, box->toolTip());
        }
        box->setFont(markedFont(box->property(SavedFont).value<QFont>()));
        QPalette palette = box->property(SavedPalette).value<QPalette>();
        palette.setColor(QPalette::Text, ChangedColour);
        box->setPalette(palette);
        box->setToolTip(originalTip);
    } else if (marked) {
        box->setFont(box->property(SavedFont).value<QFont>());
        box->setPalette(box->property(SavedPalette).value<QPalette>());
        box->setToolTip(box->property(SavedTip).toString());
        // Setting an invalid variant removes a dynamic property, so the next mark saves the look
        // afresh. This comes last because the restoring lines above read these properties.
        for (const char* name : {SavedFont, SavedPalette, SavedTip})
            box->setProperty(name, QVariant());
    }
}

CompareTexts russianCompareTexts()
{
    CompareTexts texts;
    texts.compare = QStringLiteral("Сравнить с оригиналом\u2026");
    texts.compareFile = QStringLiteral("Сравнить с файлом\u2026");
    texts.revert = QStringLiteral("Вернуть оригинал");
    texts.savePatch = QStringLiteral("Сохранить изменения как патч\u2026");
    texts.next = QStringLiteral("Следующее отличие");
    texts.previous = QStringLiteral("Предыдущее отличие");
    texts.end = QStringLiteral("Закончить сравнение");
    texts.noOriginal = QStringLiteral("Оригинала нет: файла %1 не существует. Он появляется рядом с файлом при первом "
                                      "сохранении.\n\nВыбрать файл, с которым сравнить?");
    texts.chooseTitle = QStringLiteral("Сравнить с файлом");
    texts.allFiles = QStringLiteral("Все файлы");
    texts.identical = QStringLiteral("Файл не отличается от оригинала %1.");
    texts.patchTitle = QStringLiteral("Сохранить изменения как патч");
    texts.patchType = QStringLiteral("Патч JSON");
    texts.patchWritten = QStringLiteral("Патч записан: %1.\nОтличий от оригинала: %2.");
    texts.patchFailed = QStringLiteral("Не удалось записать патч %1.\nПричина: %2.");
    // savePatchFile passes this on, so the reason filled into patchFailed is in the language of
    // the sentence around it.
    texts.language = Language::Russian;
    return texts;
}

// The three commands named by their own texts keep them in every window.
CompareTexts englishCompareTexts()
{
    // A field not assigned below keeps its Russian text, as compare, revert and savePatch do. A
    // field added to CompareTexts needs its own line here to appear in English.
    CompareTexts texts = russianCompareTexts();
    texts.compareFile = QStringLiteral("Compare with a file\u2026");
    texts.next = QStringLiteral("Next difference");
    texts.previous = QStringLiteral("Previous difference");
    texts.end = QStringLiteral("End the comparison");
    texts.noOriginal = QStringLiteral("There is no original: %1 does not exist. It is made beside the file when the "
                                      "file is first changed.\n\nChoose a file to compare with?");
    texts.chooseTitle = QStringLiteral("Compare with a file");
    texts.allFiles = QStringLiteral("All files");
    texts.identical = QStringLiteral("The file does not differ from the original %1.");
    texts.patchTitle = QStringLiteral("Save the changes as a patch");
    texts.patchType = QStringLiteral("JSON patch");
    texts.patchWritten = QStringLiteral("The patch %1 was written. Differences from the original: %2.");
    texts.patchFailed = QStringLiteral("The patch %1 was not written (%2).");
    texts.language = Language::English;
    return texts;
}

// The compare and compareFile commands are left alone here, so running a comparison does not stop
// the user from starting another.
void CompareActions::comparing(bool on, const QString& originalName, bool canRevert)
{
    for (QAction* action : {savePatch, next, previous, end})
        action->setEnabled(on);
    revert->setEnabled(on && canRevert);
    end->setVisible(on);
    end->setToolTip(originalName);
}

CompareActions addCompareActions(QWidget* window, QWidget* menuOwner, const CompareTexts& texts)
{
    // menuOwner is the parent and deletes the actions, so the pointers in CompareActions are valid
    // only while it lives.
    const auto add = [&](const QString& text, const char* name) {
        auto* action = new QAction(text, menuOwner);
        action->setObjectName(QLatin1String(name));
        action->setShortcutContext(Qt::WindowShortcut);
        menuOwner->addAction(action);
        return action;
    };
    // The separator goes in first, to divide the commands from actions menuOwner already has. The
    // order of the add calls below is the order of the commands in its context menu.
    auto* separator = new QAction(menuOwner);
    separator->setSeparator(true);
    menuOwner->addAction(separator);
    CompareActions actions;
    actions.compare = add(texts.compare, "Compare");
    actions.compareFile = add(texts.compareFile, "CompareFile");
    actions.next = add(texts.next, "NextChange");
    actions.next->setShortcut(QKeySequence(Qt::Key_F8));
    actions.previous = add(texts.previous, "PreviousChange");
    actions.previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    actions.revert = add(texts.revert, "RevertOriginal");
    actions.savePatch = add(texts.savePatch, "SavePatch");
    actions.end = add(texts.end, "EndCompare");
    // Only these two have shortcuts, so only they are added to window as well.
    for (QAction* action : {actions.next, actions.previous})
        window->addAction(action);
    actions.comparing(false);
    return actions;
}

// The lambdas hold copies of the handlers, so the actions and handlers structs need not outlive
// the call. Each handler must be set: calling an empty std::function throws when its command is
// triggered.
void connectCompareActions(const CompareActions& actions, QObject* context, const CompareHandlers& handlers,
                           const std::function<void(bool forward)>& goTo)
{
    QObject::connect(actions.compare, &QAction::triggered, context, [compare = handlers.compare] { compare(false); });
    QObject::connect(actions.compareFile, &QAction::triggered, context, [compare = handlers.compare] { compare(true); });
    QObject::connect(actions.revert, &QAction::triggered, context, [revert = handlers.revert] { revert(); });
    QObject::connect(actions.savePatch, &QAction::triggered, context, [save = handlers.savePatch] { save(); });
    QObject::connect(actions.next, &QAction::triggered, context, [goTo] { goTo(true); });
    QObject::connect(actions.previous, &QAction::triggered, context, [goTo] { goTo(false); });
    QObject::connect(actions.end, &QAction::triggered, context, [end = handlers.end] { end(); });
}

// Rows are marked only while a comparison is on, and next and previous are enabled only then.
void connectListCompareActions(const CompareActions& actions, QListWidget* list, ListClick& click, Dialogs& dialogs,
                               const CompareHandlers& handlers)
{
    // The list is the context, so the connections end with it. click and dialogs are captured by
    // reference and must stay alive as long as the list can trigger them.
    connectCompareActions(actions, list, handlers,
                          [list, &click, &dialogs](bool forward) { goToMarkedRow(list, click, dialogs, forward); });
    // comparing() sets revert for the row that is current when the comparison starts; this keeps
    // it right as the current row moves.
    QObject::connect(list, &QListWidget::currentRowChanged, list,
                     [list, revert = actions.revert] { revert->setEnabled(isMarked(list->currentItem())); });
}

void showListComparison(QListWidget* list, CompareActions& actions, const std::filesystem::path& original,
                        const std::function<bool(int row)>& changed)
{
    for (int row = 0; row < list->count(); ++row)
        markListItem(list->item(row), changed(row));
    // This must follow the marking, since the current row's new mark decides whether revert is
    // enabled. Marking does not move the current row, so currentRowChanged would not correct it.
    actions.comparing(true, QFileInfo(toQString(original.u16string())).fileName(), isMarked(list->currentItem()));
}

void endListComparison(QListWidget* list, CompareActions& actions)
{
    clearListMarks(list);
    actions.comparing(false);
}

std::optional<std::filesystem::path> chooseOriginal(QWidget* window, Dialogs& dialogs, const CompareTexts& texts,
                                                    const QString& title, const std::filesystem::path& file,
                                                    bool chooseFile)
{
    if (!chooseFile) {
        const std::filesystem::path backup = kv::history::backupPath(file);
        // With an error_code, exists() does not throw on a system error but returns false, so a
        // backup that cannot be examined is treated as missing and the question is asked.
        std::error_code ec;
        if (std::filesystem::exists(backup, ec))
            return backup;
        if (!dialogs.confirm(window, title, texts.noOriginal.arg(displayPath(backup)), MessageIcon::Exclamation))
            return std::nullopt;
    }
    // Reached at once with chooseFile, or after OK to the question above. Cancelling here gives
    // nullopt, just as declining there does.
    const auto chosen = dialogs.openFile(window, {texts.chooseTitle, texts.allFiles, QStringLiteral("*")});
    if (!chosen)
        return std::nullopt;
    return toPath(*chosen);
}

void goToMarkedRow(QListWidget* list, ListClick& click, Dialogs& dialogs, bool forward)
{
    // A list can have a current row with nothing selected. The search then starts from outside the
    // list: forward finds the first marked row, backward the last.
    const int row = nextMarkedRow(*list, list->selectedItems().isEmpty() ? -1 : list->currentRow(), forward);
    if (row < 0)
        dialogs.beep();
    else
        click.selectRow(row);
}

void savePatchFile(QWidget* window, Dialogs& dialogs, const CompareTexts& texts, const QString& title,
                   const std::filesystem::path& file, const std::string& text, std::size_t changes)
{
    // completeBaseName() drops only the last suffix: a.b.klz is offered as a.b.patch.json.
    const QString name = QFileInfo(toQString(file.u16string())).completeBaseName() + QStringLiteral(".patch.json");
    const auto path = dialogs.saveFile(window, {texts.patchTitle, texts.patchType, QStringLiteral("json"), name});
    if (!path)
        return;
    // An output of the write step: atomic, through a link, and never the file compared.
    const std::filesystem::path inputs[] = {file};
    const auto written = kv::history::writeOutput(kv::filecommit::systemCalls(), toPath(*path),
                                                  std::as_bytes(std::span(text)), inputs);
    if (!written) {
        const kv::history::WriteError& error = written.error();
        // For WriteFailed, writeFailure would say again that the file cannot be written and repeat
        // the path that patchFailed already names, so only the system's cause is used. The other
        // kinds need its full wording.
        const QString cause = error.kind == kv::history::WriteErrorKind::WriteFailed ? failureCause(error.system, texts.language)
                                                                                   : writeFailure(error, texts.language);
        dialogs.message(window, title, texts.patchFailed.arg(displayPath(*path), cause), MessageIcon::Critical);
        return;
    }
    dialogs.message(window, title, texts.patchWritten.arg(displayPath(*path)).arg(changes), MessageIcon::Information);
}

} // namespace kvapp
