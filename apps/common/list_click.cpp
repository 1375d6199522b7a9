// SPDX-License-Identifier: MIT
#include "common/list_click.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>

namespace kvapp {

ListClick::ListClick(QListWidget* list, std::function<void(int)> handler)
    : QObject(list), list_(list), viewport_(list->viewport()), handler_(std::move(handler))
{
    viewport_->installEventFilter(this);
    list_->installEventFilter(this);
    // A change of the current row: keyboard moves, code, and clicks on another item. A press makes
    // the row current before selecting it; a keyboard move selects it first. A row made current
    // without being selected otherwise (the view does so when it gets the focus by Tab) is no click.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !inCodeSelection_ && (pressing_ || list_->item(row)->isSelected()))
            handler_(row);
    });
    // A click that did not change the current row (on the item already selected).
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row >= 0 && row == rowAtPress_ && row == list_->currentRow())
            handler_(row);
    });
}

bool ListClick::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by the pointer kept at construction: events also arrive while the list is being
    // destroyed, when it can no longer be asked for its viewport.
    if (watched == viewport_) {
        if (event->type() == QEvent::MouseButtonPress) {
            rowAtPress_ = list_->currentRow();
            pressing_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            pressing_ = false;
        }
    } else if (watched == list_ && event->type() == QEvent::KeyPress) {
        // Space on the row that the focus made current without selecting it selects that row: a
        // click, and the only way to reach the first row of a one-row list from the keyboard.
        const auto* key = static_cast<const QKeyEvent*>(event);
        const int row = list_->currentRow();
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) && key->modifiers() == Qt::NoModifier &&
            row >= 0 && !list_->item(row)->isSelected()) {
            selectRow(row);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ListClick::selectRow(int row)
{
    inCodeSelection_ = true;
    list_->setCurrentRow(row);
    inCodeSelection_ = false;
    if (row >= 0 && list_->currentRow() == row)
        handler_(row);
}

} // namespace kvapp
