// SPDX-License-Identifier: MIT
#pragma once
// A list's click event as the windows need it: the handler runs exactly once for every user click
// on an item (the already selected one included), every keyboard move of the selection, Space on
// a current row that is not selected, and every selection made from code through selectRow.
#include <QObject>

#include <functional>

class QListWidget;

namespace kvapp {

class ListClick : public QObject {
    Q_OBJECT
public:
    // Installs itself on the list; handler gets the selected row.
    ListClick(QListWidget* list, std::function<void(int row)> handler);

    // Selects row from code and runs the handler once, also when the row was already selected.
    void selectRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* list_;
    QObject* viewport_;
    std::function<void(int)> handler_;
    int rowAtPress_ = -1;
    bool pressing_ = false;
    bool inCodeSelection_ = false;
};

} // namespace kvapp
