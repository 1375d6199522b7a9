// SPDX-License-Identifier: MIT
// The window without a mouse: lists reached by Tab, Space and the arrow keys, buttons pressed with
// Space, Escape for the overlay panes' close pictures, and the names assistive tools read.
#include "support/tree_fixture.h"
#include "window_driver.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QTest>

namespace kvtest {
namespace {

using kv::klz::PrimitiveKind;

QString q(const char* s) { return QString::fromUtf8(s); }

// One object owning one sphere and one face: each kind list then holds a single row.
struct OneSphereWindow {
    TempDir dir;
    TreeFixture tree;
    std::filesystem::path path = dir.file("tree.klz");
    WindowDriver ui;

    OneSphereWindow()
    {
        tree.names = {"ball"};
        tree.of(PrimitiveKind::Sphere) = {0};
        tree.of(PrimitiveKind::Face) = {0};
        ByteBuilder file = tree.build();
        // The property byte of the sphere, at record offset 3; the tests look for this 7 in
        // Text5(0).
        file.u8(sphere() + 3, 7);
        writeFile(path, file.bytes());
        ui.open(path);
    }
    std::size_t sphere() const { return tree.recordOffset(PrimitiveKind::Sphere, 0); }
    // What the view does when the list gets the focus by Tab: the first row becomes current.
    void tabInto(const char* list)
    {
        QListWidget* view = ui.list(q(list));
        // In a window that is not active, setFocus() only notes the focus and delivers no event.
        // The event is therefore also sent by hand, so that the list reacts the same whether or
        // not the test window is active.
        view->setFocus(Qt::TabFocusReason);
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(view, &focusIn);
    }
    // The key goes straight to the named widget, whether or not it has the focus.
    void key(const char* name, Qt::Key key) { QTest::keyClick(ui.get(q(name)), key); }
};

TEST(KolvexKeyboard, SpaceSelectsTheRowTheFocusMadeCurrent)
{
    OneSphereWindow w;
    w.tabInto("List1");
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект №")); // the focus alone selects nothing
    w.key("List1", Qt::Key_Space);
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект № 0"));
    // The kind lists are filled by the selection. The count is checked again after the second
    // Space because a repeated run that appended its rows would give 2.
    EXPECT_EQ(w.ui.items(q("List7")).size(), 1);
    w.key("List1", Qt::Key_Space); // already selected: no second run
    EXPECT_EQ(w.ui.items(q("List7")).size(), 1);

    w.key("Command7", Qt::Key_Space);
    ASSERT_TRUE(w.ui.get(q("FrameSF"))->isVisible());
    w.tabInto("List7");
    // The record's row is current but not selected, so its offset is not shown yet.
    EXPECT_EQ(w.ui.text(q("Text8")), QString());
    w.key("List7", Qt::Key_Space);
    // Text8 shows the record's byte offset in the file as a decimal number.
    EXPECT_EQ(w.ui.text(q("Text8")), QString::number(w.sphere()));
    EXPECT_EQ(w.ui.text(q("Text5(0)")), q("7"));
    EXPECT_TRUE(w.ui.dialogs.messages.empty());
}

TEST(KolvexKeyboard, RowMadeCurrentByTheFocusIsNoSelectionForSave)
{
    OneSphereWindow w;
    w.ui.clickItem(q("List1"), 0);
    w.ui.click(q("Command7"));
    w.tabInto("List7");
    // Makes sure the row really is current; otherwise the unchanged file below would prove nothing
    // about current and selected being different things.
    ASSERT_EQ(w.ui.list(q("List7"))->currentRow(), 0);
    const Bytes before = readFile(w.path);
    // Zeroing works on the boxes alone and needs no selected row. It also makes the boxes differ
    // from the file, so a save that wrongly took the current row would show up as a changed byte.
    w.key("Command16", Qt::Key_Space); // zero
    EXPECT_EQ(w.ui.text(q("Text5(0)")), q("0"));
    w.key("Command17", Qt::Key_Space); // save: no row is selected
    EXPECT_EQ(readFile(w.path), before);
    EXPECT_TRUE(w.ui.dialogs.messages.empty());
}

TEST(KolvexKeyboard, ButtonsArePressedWithSpace)
{
    OneSphereWindow w;
    w.ui.clickItem(q("List1"), 0);
    const std::pair<const char*, const char*> presses[] = {
        {"Command2", "Frame01"}, {"Command11", "pro"}, {"Command4", "FrameSCEN"}, {"Command7", "FrameSF"}};
    for (const auto& [button, shown] : presses) {
        EXPECT_TRUE(w.ui.get(q(button))->focusPolicy() & Qt::TabFocus) << button;
        w.key(button, Qt::Key_Space);
        EXPECT_TRUE(w.ui.get(q(shown))->isVisible()) << button;
    }
    // Four presses but two beeps: Command2 and Command11 beep, while the pane buttons Command4 and
    // Command7 stay silent.
    EXPECT_EQ(w.ui.dialogs.beeps, 2);
    // The empty answer stands for a cancelled file dialog, so the tree opened by the constructor
    // stays loaded.
    w.ui.dialogs.answerOpen(std::nullopt);
    w.key("Command1", Qt::Key_Space);
    // The first request came from the constructor's open, the second from this key press.
    EXPECT_EQ(w.ui.dialogs.openRequests.size(), 2u);
}

TEST(KolvexKeyboard, ReturnAndEnterPressTheFocusedButtonAndCtrlOOpens)
{
    OneSphereWindow w;
    // Shortcuts such as Ctrl+O are matched only in the active window, so the test stops here if
    // activation fails.
    w.ui.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.ui.window()));
    w.ui.clickItem(q("List1"), 0);
    const std::pair<const char*, const char*> presses[] = {
        {"Command2", "Frame01"}, {"Command11", "pro"}, {"Command7", "FrameSF"}};
    for (const auto& [button, shown] : presses) {
        w.ui.get(q(button))->setFocus();
        w.key(button, Qt::Key_Return);
        EXPECT_TRUE(w.ui.get(q(shown))->isVisible()) << button;
    }
    EXPECT_EQ(w.ui.dialogs.beeps, 2);

    // Enter on a pane's save button saves the selected record.
    w.ui.clickItem(q("List7"), 0);
    // Replaces the 7 the fixture wrote, so the 9 found at record offset 3 can only come from this
    // save.
    w.ui.type(q("Text5(0)"), q("9"));
    w.ui.get(q("Command17"))->setFocus();
    w.key("Command17", Qt::Key_Enter);
    EXPECT_EQ(readFile(w.path)[w.sphere() + 3], std::byte{9});

    // Ctrl+O runs the open command from anywhere in the window.
    w.ui.dialogs.answerOpen(std::nullopt);
    // Sent to the object list rather than to the open button, to show that the shortcut does not
    // depend on where the focus is.
    QTest::keyClick(w.ui.get(q("List1")), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(w.ui.dialogs.openRequests.size(), 2u);
    EXPECT_TRUE(w.ui.dialogs.messages.empty());
}

TEST(KolvexKeyboard, TabLeadsFromAPanesListThroughItsBoxesToItsButtons)
{
    OneSphereWindow w;
    // Without an active window QApplication::focusWidget() is null and there would be no widget to
    // send Tab to.
    w.ui.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.ui.window()));
    w.ui.clickItem(q("List1"), 0);
    w.key("Command7", Qt::Key_Space);
    w.ui.list(q("List7"))->setFocus(Qt::TabFocusReason);
    // The zero button comes before the save button, after the five boxes in row order.
    const char* const order[] = {"Text5(0)", "Text5(1)", "Text5(2)", "Text5(3)", "Text5(4)", "Command16", "Command17"};
    for (const char* next : order) {
        // Each Tab is sent to whatever has the focus at that moment, so one wrong stop also shifts
        // the stops after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w.ui.get(q(next))) << next;
    }
}

TEST(KolvexKeyboard, EscapeClosesTheOpenOverlayPaneOnly)
{
    // No file is opened here: the overlays and Escape must work in an empty window too.
    WindowDriver ui;
    ui.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ui.window()));
    const std::pair<const char*, const char*> cases[] = {{"Command2", "Frame01"}, {"Command11", "pro"}};
    for (const auto& [button, pane] : cases) {
        ui.click(q(button));
        ASSERT_TRUE(ui.get(q(pane))->isVisible()) << pane;
        // Escape is pressed inside a text box, which must not swallow the key before the window
        // sees it.
        ui.box(q("Text1"))->setFocus();
        QTest::keyClick(ui.box(q("Text1")), Qt::Key_Escape);
        EXPECT_FALSE(ui.get(q(pane))->isVisible()) << pane;
    }
    // Command10 is hidden when the window opens, so no mouse can reach it;
    // QAbstractButton::click() works on a hidden button as well.
    ui.get<QPushButton>(q("Command10"))->click();
    QTest::keyClick(&ui.window(), Qt::Key_Escape);
    EXPECT_FALSE(ui.get(q("Frame2"))->isVisible());

    // With no overlay open, Escape changes nothing.
    QTest::keyClick(&ui.window(), Qt::Key_Escape);
    for (const char* pane : {"Frame01", "pro", "Frame2"})
        EXPECT_FALSE(ui.get(q(pane))->isVisible()) << pane;
    EXPECT_TRUE(ui.get(q("Frame0"))->isVisible());
    EXPECT_EQ(ui.dialogs.beeps, 3); // the toolbar buttons' beeps only
}

// Gives an empty string when the widget has no accessibility interface, so the caller reports a
// missing name instead of reading through a null pointer.
QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

TEST(KolvexAccessibility, EveryBoxListAndPictureHasAName)
{
    WindowDriver ui;
    // The expected names are exact for these widgets, among them single boxes of a pane, addressed
    // as name(row). The loop after this one asks only for some name, but from every box, list and
    // button.
    const std::pair<const char*, const char*> named[] = {
        {"List1", "Объекты"},
        {"Text1", "Поиск объекта по имени"},
        {"Command1", "Открыть файл"},
        {"List2", "Клиппинг scene.4ds"},
        {"List4", "Клиппинг Рот. Куб"},
        {"List3", "Клиппинг Куб"},
        {"List7", "Клиппинг Сфера"},
        {"List6", "Клиппинг Рестанга"},
        {"List5", "Клиппинг Цилиндр"},
        {"Text8", "Байт до объекта"},
        {"Text5(4)", "Радиус сферы"},
        {"Text3(2)", "Минимальная Z"},
        {"Image1", "Закрыть"},
        {"Image5", "Закрыть"},
    };
    for (const auto& [name, expected] : named)
        EXPECT_EQ(accessibleName(ui.get(q(name))), q(expected)) << name;

    // findChildren() goes through all levels and includes hidden widgets, so controls in panes
    // that are not open are checked too.
    for (QWidget* widget : ui.window().findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QListWidget*>(widget) ||
            qobject_cast<QPushButton*>(widget)) {
            EXPECT_FALSE(accessibleName(widget).isEmpty()) << widget->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace kvtest
