// SPDX-License-Identifier: MIT
#include "common/list_click.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A shown list of five items with a ListClick that records every run of its handler.
struct ClickedList {
    ClickedList()
    {
        list.addItems({"a", "b", "c", "d", "e"});
        list.resize(200, 200);
        click = new kvapp::ListClick(&list, [this](int row) { runs.push_back(row); });
        list.show();
        // Clicks are aimed at item rectangles, so the list has to be on screen before the first
        // one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    void clickRow(int row)
    {
        // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to
        // the list.
        const QRect r = list.visualItemRect(list.item(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
    }
    QListWidget list;
    kvapp::ListClick* click = nullptr;
    std::vector<int> runs;
};

} // namespace

TEST(ListClick, EveryClickRunsTheHandlerOnceAlsoOnTheSelectedItem)
{
    ClickedList l;
    l.clickRow(2);
    // This click leaves the current row as it was, so a handler tied only to row changes would
    // miss it.
    l.clickRow(2);
    l.clickRow(4);
    EXPECT_EQ(l.runs, (std::vector<int>{2, 2, 4}));
}

TEST(ListClick, KeyboardMovesAndCodeSelectionRunItOnce)
{
    ClickedList l;
    l.clickRow(1);
    // From row 1 the two key presses lead to rows 2 and 3, with one run for each.
    QTest::keyClick(l.list.viewport(), Qt::Key_Down);
    QTest::keyClick(l.list.viewport(), Qt::Key_Down);
    l.click->selectRow(0);
    l.click->selectRow(0); // already selected: still one run
    EXPECT_EQ(l.runs, (std::vector<int>{1, 2, 3, 0, 0}));
}

TEST(ListClick, FocusByTabIsNoClick)
{
    ClickedList l;
    l.list.clearFocus();
    // An item view without a current item makes one current when it gains focus, and this must not
    // count as a choice.
    l.list.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(l.runs.empty());
}
