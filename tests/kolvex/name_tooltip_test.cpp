// SPDX-License-Identifier: MIT
// The object list: a name too long for the list shows whole in a tooltip, one that fits shows none.
#include "support/tree_fixture.h"
#include "window_driver.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

namespace kvtest {
namespace {

// What the list does when the pointer rests on the item: the tooltip's text afterwards, or an empty
// text when none is shown.
QString toolTipOver(QListWidget* list, int row)
{
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST(KolvexObjectList, ANameTooLongForTheListShowsWholeInATooltip)
{
    TempDir dir;
    const auto path = dir.file("tree.klz");
    TreeFixture tree;
    // 30 bytes are the longest name; these are wider than the list.
    tree.names = {"barn", std::string(30, '\xD8'), "house", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    tree.of(kv::klz::PrimitiveKind::Sphere) = {0};
    writeFile(path, tree.bytes());
    WindowDriver ui;
    ui.open(path);
    QListWidget* list = ui.list(QStringLiteral("List1"));
    ASSERT_EQ(list->count(), 4);
    const QString longName = list->item(1)->text();
    ASSERT_EQ(longName, QString(30, QChar(0x0428)));
    ASSERT_GT(list->fontMetrics().horizontalAdvance(longName), list->viewport()->width()) << "the fixture's premise";

    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    EXPECT_EQ(toolTipOver(list, 0), QString()) << "a name that fits shows no tooltip";
    EXPECT_EQ(toolTipOver(list, 1), longName);
    EXPECT_EQ(toolTipOver(list, 3), list->item(3)->text());
    // Resting on a name that fits takes the tooltip away.
    toolTipOver(list, 2);
    QTRY_VERIFY(!QToolTip::isVisible());
    EXPECT_TRUE(ui.dialogs.messages.empty());
}

} // namespace
} // namespace kvtest
