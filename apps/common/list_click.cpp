#include "common/list_click.h"

#include <QEvent>
#include <QListWidget>

namespace kvapp {

ListClick::ListClick(QListWidget* list, std::function<void(int)> handler)
    : QObject(list), list_(list), viewport_(list->viewport()), handler_(std::move(handler))
{
    viewport_->installEventFilter(this);
    // A change of the current row: keyboard moves, code, and clicks on another item.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !inCodeSelection_)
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
    if (watched == viewport_ && event->type() == QEvent::MouseButtonPress)
        rowAtPress_ = list_->currentRow();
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
