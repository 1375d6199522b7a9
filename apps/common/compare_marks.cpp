// SPDX-License-Identifier: MIT
#include "common/compare_marks.h"

#include <QAction>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QVariant>

namespace kvapp {

namespace {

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
    if (!item || isMarked(item) == changed)
        return;
    if (changed) {
        item->setData(ChangedRole, true);
        item->setFont(markedFont(item->listWidget() ? item->listWidget()->font() : QFont()));
        item->setForeground(ChangedColour);
    } else {
        item->setData(ChangedRole, QVariant());
        item->setData(Qt::FontRole, QVariant());
        item->setData(Qt::ForegroundRole, QVariant());
    }
}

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
    if (row < 0 || row >= count)
        row = forward ? -1 : count;
    for (int step = 1; step <= count; ++step) {
        const int candidate = ((forward ? row + step : row - step) % count + count) % count;
        if (isMarked(list.item(candidate)))
            return candidate;
    }
    return -1;
}

void markTextBox(QLineEdit* box, bool changed, const QString& originalTip)
{
    const bool marked = box->property(SavedFont).isValid();
    if (changed) {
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
        for (const char* name : {SavedFont, SavedPalette, SavedTip})
            box->setProperty(name, QVariant());
    }
}

CompareTexts russianCompareTexts()
{
    return {QStringLiteral("Сравнить с оригиналом\u2026"), QStringLiteral("Сравнить с файлом\u2026"),
            QStringLiteral("Вернуть оригинал"),            QStringLiteral("Сохранить изменения как патч\u2026"),
            QStringLiteral("Следующее отличие"),           QStringLiteral("Предыдущее отличие"),
            QStringLiteral("Закончить сравнение")};
}

// The three commands named by their own texts keep them in every window.
CompareTexts englishCompareTexts()
{
    CompareTexts texts = russianCompareTexts();
    texts.compareFile = QStringLiteral("Compare with a file\u2026");
    texts.next = QStringLiteral("Next difference");
    texts.previous = QStringLiteral("Previous difference");
    texts.end = QStringLiteral("End the comparison");
    return texts;
}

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
    const auto add = [&](const QString& text, const char* name) {
        auto* action = new QAction(text, menuOwner);
        action->setObjectName(QLatin1String(name));
        action->setShortcutContext(Qt::WindowShortcut);
        menuOwner->addAction(action);
        return action;
    };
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
    for (QAction* action : {actions.next, actions.previous})
        window->addAction(action);
    actions.comparing(false);
    return actions;
}

} // namespace kvapp
