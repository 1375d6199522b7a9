// SPDX-License-Identifier: MIT
#include "support/caption_fit.h"
#include "support/norvane_window_fixture.h"

#include "io/little_endian.h"
#include "support/unprivileged.h"
#include "textdb_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#ifdef __unix__
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using kvapp::MessageIcon;
using kvtest::buildDb;
using kvtest::Bytes;
using kvtest::qtPath;
using kvtest::DbEntry;

namespace {

// Two missions, 5000 and 5001, stand between an ordinary entry, 100, and the marker 6000 with one
// more entry behind it. A correct load therefore lists two rows, and a correct insertion lands
// before 6000 while 6001 survives. The spaces around "Second" are deliberate: the list drops the
// leading ones and keeps the trailing ones.
const std::vector<DbEntry> Database = {{100, "abcd"}, {5000, "First mission"}, {5001, "  Second  "}, {6000, "end"},
                                       {6001, "after"}};

// Joins the googletest fixture to the shared window harness, so a test gets its own window,
// temporary folder and recorded dialogs. Answers for a dialog are set before the action that opens
// it; afterwards the test reads the recorded requests, confirmations and messages.
class Form1Test : public ::testing::Test, public kvtest::NorvaneWindow {
protected:
    QWidget* about() { return find<QWidget>("Frame1"); }

    // Writes under the same default name unless told otherwise, so a second call replaces the
    // earlier database. Tests that need two files side by side pass a name of their own.
    fs::path writeDb(const Bytes& bytes, const char* name = "textdb_en.def")
    {
        const auto path = dir.file(name);
        kvtest::writeFile(path, bytes);
        return path;
    }
    // The list, the text box and the button are switched together. The inner check fails the test
    // if they disagree, so a false result stands for all three being disabled, not just one of
    // them.
    bool insertionEnabled()
    {
        const bool l = list()->isEnabled(), t = box("Text1")->isEnabled(), c = button("Command1")->isEnabled();
        EXPECT_TRUE(l == t && t == c);
        return l && t && c;
    }
};

// Before a database is open the controls are enabled all the same, so it is the insertion itself
// that has to do nothing. Real text is typed first because an empty box would also insert nothing
// and would prove less.
TEST_F(Form1Test, StartsEmptyAndInsertDoesNothingBeforeAnOpen)
{
    EXPECT_EQ(window->windowTitle(), "Norvane 1.0");
    EXPECT_EQ(window->objectName(), "Form1");
    EXPECT_EQ(list()->count(), 0);
    for (const char* name : {"Text1", "Text2", "Text3", "Text4"})
        EXPECT_TRUE(box(name)->text().isEmpty()) << name;
    EXPECT_FALSE(about()->isVisible());
    EXPECT_TRUE(insertionEnabled());

    QTest::keyClicks(box("Text1"), "typed");
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.openRequests.empty());
    EXPECT_EQ(list()->count(), 0);
}

// Pins the fixed geometry. The 344 by 288 pixels belong to the area below the menu bar, whose own
// height depends on the font and is therefore read from the window and added.
TEST_F(Form1Test, LayoutInClientPixels)
{
    QWidget* client = window->centralWidget();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->size(), QSize(344, 288));
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the client area
    // starts one row further down.
    EXPECT_EQ(client->geometry().top(), window->menuBar()->geometry().bottom() + 1);
    EXPECT_EQ(window->height(), window->menuBar()->height() + 288);
    EXPECT_EQ(window->width(), 344);

    struct Place {
        const char* name;
        QRect rect;
    };
    // Some frames reach past the client area on purpose: Frame1 is 345 by 289 and so covers all of
    // the 344 by 288 area, and Frame3 starts at row -8. Neighbours may also share a row, as Frame3
    // ends on row 208 where Frame2 begins.
    const Place places[] = {
        {"Frame3", {0, -8, 345, 217}},   {"List1", {8, 8, 329, 134}},    {"Text1", {8, 152, 329, 21}},
        {"Command1", {8, 176, 329, 25}}, {"Frame2", {0, 208, 345, 49}},  {"Label3", {8, 219, 41, 17}},
        {"Text3", {48, 219, 121, 19}},   {"Label5", {8, 235, 41, 17}},   {"Text4", {48, 235, 129, 19}},
        {"Frame4", {0, 256, 345, 33}},   {"Text2", {8, 268, 329, 17}},   {"Frame1", {0, 0, 345, 289}},
        {"Frame5", {8, 4, 329, 273}},    {"Text7", {69, 76, 201, 15}},   {"Image1", {152, 92, 32, 32}},
        {"Text5", {24, 132, 281, 20}},   {"Text6", {32, 148, 273, 20}},  {"Command2", {128, 172, 81, 17}},
        {"Shape1", {144, 196, 49, 9}},   {"Shape2", {144, 204, 49, 9}},  {"Shape3", {144, 212, 49, 9}},
    };
    for (const auto& p : places) {
        // Positions are mapped to the client area because a widget's own geometry is relative to
        // its parent, which for a control inside a frame is not the client area.
        QWidget* w = find<QWidget>(p.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(QRect(w->mapTo(client, QPoint(0, 0)), w->size()), p.rect) << p.name;
    }

    EXPECT_EQ(button("Command1")->text(), "Insert");
    EXPECT_EQ(button("Command2")->text(), "OK");
    EXPECT_EQ(find<QLabel>("Label3")->text(), "Image:");
    EXPECT_EQ(find<QLabel>("Label5")->text(), "ID:");
    EXPECT_EQ(find<QLabel>("Label3")->buddy(), box("Text3"));
    EXPECT_EQ(find<QLabel>("Label5")->buddy(), box("Text4"));
    EXPECT_EQ(box("Text7")->text(), "Norvane 1.0");
    EXPECT_EQ(box("Text7")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    for (const char* name : {"Text2", "Text5", "Text6", "Text7"})
        EXPECT_TRUE(box(name)->isReadOnly()) << name;
    for (const char* name : {"Text1", "Text3", "Text4"})
        EXPECT_FALSE(box(name)->isReadOnly()) << name;
    // The picture on the about pane has to be the window's icon at 32 by 32, compared pixel by
    // pixel. The null check comes first, since two missing images would compare equal.
    const QImage icon = window->windowIcon().pixmap(QSize(32, 32)).toImage();
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(find<QLabel>("Image1")->pixmap().toImage(), icon);

    auto* opp = find<QMenu>("opp");
    EXPECT_EQ(opp->title(), "Open");
    ASSERT_EQ(opp->actions().size(), 1);
    EXPECT_EQ(opp->actions()[0], find<QAction>("tb"));
    EXPECT_EQ(find<QAction>("tb")->text(), "textdb_XX.def");
    auto* ooo = find<QAction>("ooo");
    EXPECT_EQ(ooo->text(), "Help...");
    EXPECT_EQ(ooo->menu(), nullptr);
    EXPECT_TRUE(window->menuBar()->actions().contains(ooo));
    EXPECT_TRUE(window->menuBar()->actions().contains(opp->menuAction()));
}

// Checks the palettes and fonts that the controls are given, then the Tab order. That the colours
// also reach the screen is left to the test of painted pixels.
TEST_F(Form1Test, ColoursFontsAndTabOrder)
{
    const QColor grey(224, 224, 224), darkRed(128, 0, 0);
    struct Look {
        const char* name;
        QPalette::ColorRole role;
        QColor colour;
    };
    // Base is the background of boxes and the list, Window that of frames and shapes, and Text the
    // lettering. The list's background is compared with the application palette instead of a fixed
    // colour because it follows the system.
    const Look looks[] = {
        {"ClientArea", QPalette::Window, grey}, {"Frame3", QPalette::Window, grey},
        {"Frame1", QPalette::Window, grey},     {"Text2", QPalette::Base, grey},
        {"Text3", QPalette::Base, grey},        {"Text7", QPalette::Base, grey},
        {"Text1", QPalette::Base, Qt::white},   {"Text1", QPalette::Text, darkRed},
        {"Text3", QPalette::Text, darkRed},     {"Text4", QPalette::Text, darkRed},
        {"Text2", QPalette::Text, QColor(0, 0, 255)}, {"List1", QPalette::Text, QColor(0, 0, 128)},
        {"List1", QPalette::Base, QApplication::palette().color(QPalette::Base)},
        {"Text7", QPalette::Text, QColor(0, 0, 192)}, {"Text5", QPalette::Text, QColor(0, 0, 192)},
        {"Command1", QPalette::Button, QColor(192, 192, 192)}, {"Command2", QPalette::Button, QColor(235, 235, 235)},
        {"Shape1", QPalette::Window, Qt::white}, {"Shape2", QPalette::Window, QColor(0, 0, 255)},
        {"Shape3", QPalette::Window, QColor(255, 0, 0)},
    };
    for (const auto& l : looks)
        EXPECT_EQ(find<QWidget>(l.name)->palette().color(l.role), l.colour) << l.name;

    struct Font {
        const char* name;
        double points;
    };
    const Font fonts[] = {{"List1", 8.25}, {"Text1", 8.25}, {"Label3", 8.25}, {"Text2", 8.25},
                          {"Command1", 9.75}, {"Text7", 9.75}, {"Text5", 9.75}, {"Text6", 9.75}};
    for (const auto& f : fonts) {
        const QFont font = find<QWidget>(f.name)->font();
        EXPECT_TRUE(font.bold()) << f.name;
        // The sizes are fractions of a point, so pointSizeF is needed; the integer pointSize could
        // not tell 8.25 from 8.
        EXPECT_DOUBLE_EQ(font.pointSizeF(), f.points) << f.name;
    }
    EXPECT_FALSE(button("Command2")->font().bold());
    EXPECT_EQ(box("Text1")->maxLength(), 45);

    // Tab goes List1, Text1, Command1 and back to List1: the other boxes are no tab stops.
    window->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, and the key
    // clicks below go to that widget, so the wait has to succeed before the loop.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    list()->setFocus();
    for (QWidget* next : {static_cast<QWidget*>(box("Text1")), static_cast<QWidget*>(button("Command1")),
                          static_cast<QWidget*>(list())}) {
        // The key goes to whichever widget has the focus now, so each round continues from where
        // the previous one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
        if (next == button("Command1")) {  // the flat face keeps a visible focus: its border
            const QImage face = next->grab().toImage();
            EXPECT_EQ(face.pixelColor(0, face.height() / 2), next->palette().color(QPalette::Highlight));
        }
    }
    // The mask looks at the Tab bit alone: a box may still take the focus by a click.
    for (const char* name : {"Text2", "Text3", "Text4"})
        EXPECT_FALSE(box(name)->focusPolicy() & Qt::TabFocus) << name;
}

// Grabs the client area and samples single pixels, which shows what is really drawn: a palette can
// be right while a style or a covering widget paints something else.
TEST_F(Form1Test, PaintedColours)
{
    struct Pixel {
        const char* where;
        QPoint at;  // in the client area
        QColor colour;
    };
    const QColor grey(224, 224, 224);
    // The points are given in logical pixels and the grabbed image has device pixels, so they are
    // multiplied by the ratio: at 2, the point (4, 80) is read at (8, 160). The size is asserted
    // first, as the points would otherwise hit the wrong places. A failed assertion leaves only
    // this lambda, not the test.
    const auto expectPainted = [&](std::initializer_list<Pixel> pixels) {
        const QImage image = window->centralWidget()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        ASSERT_EQ(image.size(), QSize(344, 288) * ratio);
        for (const auto& p : pixels)
            EXPECT_EQ(image.pixelColor((QPointF(p.at) * ratio).toPoint()), p.colour) << p.where;
    };
    // No database is open, so the list and the boxes sampled here hold no text that could lie
    // under a point. Text2 ends at column 336, which is why column 340 shows the frame beside it.
    expectPainted({
        {"Frame3 beside the list", {4, 80}, grey},
        {"inside List1", {170, 75}, QApplication::palette().color(QPalette::Base)},
        {"inside Text1", {330, 162}, Qt::white},
        {"inside Text3", {160, 228}, grey},
        {"inside Text2", {330, 276}, grey},
        {"Frame4 right of Text2", {340, 276}, grey},
    });
    find<QAction>("ooo")->trigger();
    // Adjoining shapes overlap by one row: Shape1 covers rows 196 to 204 and Shape2 rows 204 to
    // 212. The sampled rows 200, 208 and 217 keep clear of the shared ones, where the colour would
    // depend on the stacking order.
    expectPainted({
        {"Shape1", {168, 200}, Qt::white},
        {"Shape2", {168, 208}, QColor(0, 0, 255)},
        {"Shape3", {168, 217}, QColor(255, 0, 0)},
        {"Frame5 over the list", {170, 60}, grey},
    });
}

// Screen readers announce these names. Text3 and Text4 answer with the same words as the labels
// whose buddies they are, colon included; the other boxes have no label beside them, so their
// names are found nowhere else in the window.
TEST_F(Form1Test, EveryBoxAndTheListHaveAnAccessibleName)
{
    const std::pair<const char*, const char*> names[] = {
        {"List1", "Missions"},  {"Text1", "Text to insert"}, {"Text3", "Image:"}, {"Text4", "ID:"},
        {"Text2", "Database path"}, {"Text7", "Program"}, {"Text5", "Author"}, {"Text6", "Description"},
        {"Image1", "Program icon"}, {"Command1", "Insert"}, {"Command2", "OK"},
    };
    find<QAction>("ooo")->trigger();  // the about pane's controls are asked while they are shown
    for (const auto& [control, name] : names) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(find<QWidget>(control));
        ASSERT_NE(face, nullptr) << control;
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromLatin1(name)) << control;
    }
}

// Goes through both menu bar entries without the mouse. The focus starts in Text1 so that closing
// the pane can be seen to give it back to the control that had it before.
TEST_F(Form1Test, MenusAndTheAboutPaneWorkFromTheKeyboard)
{
    const auto path = writeDb(buildDb(Database));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    box("Text1")->setFocus();

    // Alt, Right and Return: "Help..." covers the window and the OK button takes the keyboard.
    QMenuBar* bar = window->menuBar();
    QTest::keyClick(box("Text1"), Qt::Key_Alt);
    ASSERT_EQ(QApplication::focusWidget(), bar);
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Return);
    ASSERT_TRUE(about()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), button("Command2"));
    QTest::keyClick(button("Command2"), Qt::Key_Space);
    EXPECT_FALSE(about()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), box("Text1"));

    // Alt, Down opens "Open"; Return on its item runs the open dialog.
    dialogs.answerOpen(qtPath(path));
    QTest::keyClick(box("Text1"), Qt::Key_Alt);
    QTest::keyClick(bar, Qt::Key_Down);
    auto* opp = find<QMenu>("opp");
    ASSERT_TRUE(opp->isVisible());
    QTest::keyClick(opp, Qt::Key_Return);
    // One recorded request shows that Return on the menu item went through the open dialog; the
    // two rows show that its answer was then loaded.
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(items().size(), 2);
}

// The steps build on one another: the shortcut loads the database that the Return key then inserts
// into, and the later focus checks depend on where the insertion left the keyboard.
TEST_F(Form1Test, ShortcutsOpenAndCloseAndReturnPressesTheFocusedButton)
{
    const auto path = writeDb(buildDb(Database));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    list()->setFocus();

    // Ctrl+O runs the open dialog, as the menu item does.
    dialogs.answerOpen(qtPath(path));
    QTest::keyClick(list(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(items().size(), 2);

    // Return on the focused Insert button inserts; Enter on OK closes the about pane.
    box("Text1")->setText("keyed");
    button("Command1")->setFocus();
    QTest::keyClick(button("Command1"), Qt::Key_Return);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "All Right!");
    EXPECT_EQ(items().size(), 3);

    // The insertion leaves the keyboard in the list; OK gives it back there.
    find<QAction>("ooo")->trigger();
    ASSERT_EQ(QApplication::focusWidget(), button("Command2"));
    // Qt reports the keypad's Enter as a key of its own, different from Return, so it needs its
    // own check on the button.
    QTest::keyClick(button("Command2"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(about()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), list());

    // Escape closes the pane as OK does, and does nothing else while the pane is hidden.
    button("Command1")->setFocus();
    find<QAction>("ooo")->trigger();
    ASSERT_TRUE(about()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(about()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), button("Command1"));
    // Insert has the focus and a database is open, so an Escape that pressed the button would show
    // up below as a fourth row or a second message.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(about()->isVisible());
    EXPECT_EQ(items().size(), 3);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// The boxes on the pane must look like labels, so the test checks their properties first and then
// the pixels where a frame or a background of their own would show.
TEST_F(Form1Test, AboutTextsArePlainTextOnThePane)
{
    find<QAction>("ooo")->trigger();
    for (const char* name : {"Text5", "Text6", "Text7"}) {
        EXPECT_FALSE(box(name)->hasFrame()) << name;
        EXPECT_FALSE(box(name)->autoFillBackground()) << name;
    }
    // Where a frame would be drawn (the boxes' left and right edges, and the band where the
    // author line and the web line overlap), only the pane's grey shows.
    const QImage image = window->centralWidget()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QColor grey(224, 224, 224);
    // The points follow from the layout: Text5 spans columns 24 to 304 and Text6 columns 32 to
    // 304, so those are their edges. Text5 ends on row 151 and Text6 begins on row 148; (30, 150)
    // lies in that shared band, left of Text6.
    for (const QPoint p : {QPoint(24, 140), QPoint(304, 140), QPoint(32, 158), QPoint(304, 158), QPoint(69, 83),
                           QPoint(30, 150)})
        EXPECT_EQ(image.pixelColor((QPointF(p) * ratio).toPoint()), grey) << p.x() << "," << p.y();
}

TEST_F(Form1Test, OpenListsMissionsAndSelectsTheLast)
{
    const auto path = writeDb(buildDb(Database));
    open(path);
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0].title, "Открыть textdb_XX.def файл");
    EXPECT_EQ(dialogs.openRequests[0].filterDescription, "*.def");
    EXPECT_EQ(dialogs.openRequests[0].filterPattern, "*.def");
    // The path box shows the separators of the platform, while Qt's own paths use forward slashes,
    // so both sides have to be converted before they are compared.
    EXPECT_EQ(box("Text2")->text(), QDir::toNativeSeparators(qtPath(path)));
    EXPECT_EQ(items(), (QStringList{"First mission", "Second  "}));
    EXPECT_EQ(list()->currentRow(), 1);
    // The picture's number is the mission's place after 5000, padded to three digits: 5001 gives
    // shot001.bmp.
    expectShown("5001", "shot001.bmp");
    EXPECT_TRUE(dialogs.messages.empty());

    // The same database again: the same list and selection.
    open(path);
    EXPECT_EQ(items(), (QStringList{"First mission", "Second  "}));
    EXPECT_EQ(list()->currentRow(), 1);
}

// The about pane is hidden before the dialog appears and stays hidden after a cancel; everything
// that belongs to the loaded database stays as it was.
TEST_F(Form1Test, CancelChangesNothingButHidesTheAbout)
{
    open(writeDb(buildDb(Database)));
    const QString shownPath = box("Text2")->text();
    find<QAction>("ooo")->trigger();
    ASSERT_TRUE(about()->isVisible());

    // Starts as true so that the check below also fails if the hook is not called at all.
    bool aboutShownAtOpen = true;
    dialogs.atOpen = [&] { aboutShownAtOpen = about()->isVisible(); };
    dialogs.answerOpen(std::nullopt);
    find<QAction>("tb")->trigger();
    // The first request is from the open at the top of the test, the second is the cancelled one.
    EXPECT_EQ(dialogs.openRequests.size(), 2u);
    EXPECT_FALSE(aboutShownAtOpen);
    EXPECT_FALSE(about()->isVisible());
    EXPECT_EQ(box("Text2")->text(), shownPath);
    EXPECT_EQ(items().size(), 2);
    EXPECT_EQ(list()->currentRow(), 1);
    expectShown("5001", "shot001.bmp");
    EXPECT_TRUE(insertionEnabled());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Form1Test, ClicksAndKeysShowTheSelectedMission)
{
    open(writeDb(buildDb(Database)));
    clickRow(0);
    expectShown("5000", "shot000.bmp");
    // A click on the row already selected shows it again.
    box("Text4")->setText("typed");
    box("Text3")->setText("typed");
    // The current row does not change here, so QListWidget sends no currentRowChanged. The window
    // has to react to the click itself to replace what was typed into the boxes.
    clickRow(0);
    expectShown("5000", "shot000.bmp");
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down);
    expectShown("5001", "shot001.bmp");
}

// Follows one insertion through the file, the message, the reloaded list and the boxes.
TEST_F(Form1Test, InsertWritesReloadsAndConfirms)
{
    const auto path = writeDb(buildDb(Database));
    open(path);
    QTest::keyClicks(box("Text1"), "Third one");
    QTest::mouseClick(button("Command1"), Qt::LeftButton);

    // Comparing the whole file also covers what an insertion has to shift: the entry count, the
    // index with 5002 placed before the marker 6000, and the text offsets of the entries.
    EXPECT_EQ(kvtest::readFile(path), buildDb({{100, "abcd"}, {5000, "First mission"}, {5001, "  Second  "},
                                               {5002, "Third one"}, {6000, "end"}, {6001, "after"}}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "All Right!");
    EXPECT_TRUE(dialogs.messages[0].title.isEmpty());
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(items(), (QStringList{"First mission", "Second  ", "Third one"}));
    EXPECT_EQ(list()->currentRow(), 2);
    expectShown("5002", "shot002.bmp");
    EXPECT_EQ(box("Text1")->text(), "Third one");
    EXPECT_TRUE(insertionEnabled());

    // An empty text inserts nothing.
    box("Text1")->clear();
    // The bytes are taken after the first insertion, so the comparison shows that the empty text
    // added nothing to that state.
    const Bytes now = kvtest::readFile(path);
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    EXPECT_EQ(kvtest::readFile(path), now);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// Guards against a double insertion: if the focus stayed on the button with the text still in the
// box, a second Return would store the same mission twice.
TEST_F(Form1Test, AfterAnInsertionTheKeyboardIsInTheListOnTheNewMission)
{
    const auto path = writeDb(buildDb(Database));
    open(path);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    box("Text1")->setText("Third one");
    button("Command1")->setFocus();
    QTest::keyClick(button("Command1"), Qt::Key_Return);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "All Right!");
    const Bytes inserted = kvtest::readFile(path);
    // The five entries of the database and the new one.
    ASSERT_EQ(kvtest::readEntries(inserted).size(), 6u);

    // The text stays, the keyboard is on the new mission: a second Return inserts nothing.
    EXPECT_EQ(box("Text1")->text(), "Third one");
    EXPECT_EQ(QApplication::focusWidget(), list());
    EXPECT_EQ(list()->currentRow(), 2);
    EXPECT_TRUE(list()->item(2)->isSelected());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(kvtest::readFile(path), inserted);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    auto* edit = window->findChild<QDialog*>(QStringLiteral("EditTextDialog"));
    ASSERT_NE(edit, nullptr) << "Return on the selected mission edits its text";
    EXPECT_EQ(edit->findChild<QLineEdit*>(QStringLiteral("IdBox"))->text(), "5002");
    // Rejecting the dialog stores nothing, so the count of seven below comes from the click on
    // Insert alone.
    edit->reject();

    // Insert pressed deliberately inserts the text once more.
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    EXPECT_EQ(kvtest::readEntries(kvtest::readFile(path)).size(), 7u);
    EXPECT_EQ(list()->currentRow(), 3);
    EXPECT_EQ(QApplication::focusWidget(), list());
}

// Characters the database's code page lacks may be lost only with the user's consent. The typed
// text mixes both kinds: the check mark, which occurs twice, and the emoji cannot be stored, while
// the Cyrillic letter can.
TEST_F(Form1Test, InsertAsksBeforeStoringCharactersAsQuestionMarks)
{
    const auto path = writeDb(buildDb(Database));
    open(path);
    const QString typed = QStringLiteral("Go \u2713 \u0416 \U0001F600 \u2713");
    box("Text1")->setText(typed);

    // Cancel: nothing is written, the box keeps the text, no "All Right!".
    dialogs.answerConfirm(false);
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    ASSERT_EQ(dialogs.confirms.size(), 1u);
    const QString& asked = dialogs.confirms[0].text;
    // Each lost character is named once, in order of appearance, though the check mark was typed
    // twice. The letter that can be stored must not be listed.
    EXPECT_TRUE(asked.contains(QStringLiteral(": \u2713 \U0001F600\n"))) << asked.toStdString();
    EXPECT_FALSE(asked.contains(QStringLiteral("\u0416")));
    EXPECT_TRUE(asked.contains("stored as \"?\"")) << asked.toStdString();
    EXPECT_EQ(dialogs.confirms[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(kvtest::readFile(path), buildDb(Database));
    EXPECT_EQ(box("Text1")->text(), typed);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(items().size(), 2);

    // OK: stored with "?" in their places.
    dialogs.answerConfirm(true);
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    // Both check marks and the emoji become one question mark each, although the emoji takes two
    // UTF-16 units in a QString. The Cyrillic letter is stored as the single byte C6.
    EXPECT_EQ(kvtest::readFile(path), buildDb({{100, "abcd"}, {5000, "First mission"}, {5001, "  Second  "},
                                               {5002, "Go ? \xC6 ? ?"}, {6000, "end"}, {6001, "after"}}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "All Right!");

    // A text the code page holds whole is inserted without a question; so is nothing before an open.
    box("Text1")->setText(QStringLiteral("\u0416\u00A0plain ?"));
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    // Still the two questions from before: neither the no-break space nor a question mark typed by
    // the user counts as a loss.
    EXPECT_EQ(dialogs.confirms.size(), 2u);
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

// Every round starts from a good load, so the emptied boxes, the lost selection and the disabled
// controls are effects of the failed one. Missions read before the fault stay listed.
TEST_F(Form1Test, FailedLoadShowsErrorAndDisablesUntilAGoodOpen)
{
    struct Case {
        const char* name;
        fs::path path;
        QStringList kept;
        std::vector<const char*> cause;
    };
    // The size follows from the layout: 8 bytes of header, five index entries of 8 bytes, then the
    // texts with a closing byte each, 48 + 5 + 14 + 11 + 4 + 6 = 88. The texts of 5000 and 5001
    // start at 53 and 67.
    const Bytes whole = buildDb(Database);  // 88 bytes; entry 3's text offset, 67, at 28
    // The expected numbers can be worked out: 40 entries need 8 + 40 * 8 = 328 bytes. Cut to 60
    // bytes, the text at 53 keeps its first seven characters, "First m", and the one at 67 starts
    // past the end. With a count of 0, the first mission is still read and the second one is
    // refused.
    const std::vector<Case> cases = {
        {"second mission with entryCount 0", writeDb(buildDb({{5000, "one"}, {5001, "two"}, {6000, "e"}}, 0), "a.def"),
         {"one"}, {"Index entry 2 (at offset 16) is one mission more than its header's 0 index entries"}},
        {"negative entryCount", writeDb(buildDb(Database, -1), "b.def"), {},
         {"header gives -1 index entries at offset 0, a negative number"}},
        {"index reaching past the end", writeDb(buildDb(Database, 40), "c.def"), {},
         {"header gives 40 index entries at offset 0, which need 328 bytes", "(88 bytes)", "cut short"}},
        {"second mission's text starting past the end",
         writeDb(Bytes(whole.begin(), whole.begin() + 60), "d.def"), {"First m"},
         {"Index entry 3 gives its text the offset 67 (at offset 28)", "end of the file (60 bytes)"}},
        {"empty file", writeDb({}, "e.def"), {}, {"header gives 0 index entries", "(0 bytes)"}},
        {"missing file", dir.file("missing.def"), {}, {"It cannot be opened ("}},
    };
    const auto good = writeDb(buildDb(Database));
    open(good);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectShown("5001", "shot001.bmp");
        // Cleared so that the count of one covers this failed load alone; the good open at the end
        // of the round must not add to it.
        dialogs.messages.clear();
        open(c.path);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        // "ERROR!", and below it the file and what is wrong where.
        const QString& text = dialogs.messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("ERROR!\n\nThe database %1 was not loaded. ")
                                        .arg(QDir::toNativeSeparators(qtPath(c.path)))))
            << text.toStdString();
        for (const char* cause : c.cause)
            EXPECT_TRUE(text.contains(QString::fromUtf8(cause))) << text.toStdString();
        expectShown("", "");
        EXPECT_TRUE(dialogs.messages[0].title.isEmpty());
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(items(), c.kept);
        EXPECT_EQ(list()->currentRow(), -1);
        EXPECT_TRUE(list()->selectedItems().isEmpty());
        EXPECT_FALSE(insertionEnabled());
        // The path box names the file that failed, not the one that was loaded before it.
        EXPECT_EQ(box("Text2")->text(), QDir::toNativeSeparators(qtPath(c.path)));

        open(good);
        EXPECT_TRUE(insertionEnabled());
        EXPECT_EQ(items().size(), 2);
        EXPECT_EQ(list()->currentRow(), 1);
        // Still the message of the failed load: a good open reports nothing.
        EXPECT_EQ(dialogs.messages.size(), 1u);
    }
}

// A valid database with no mission is no error. In contrast to a failed load, insertion stays
// possible and the ID and image boxes keep what the previous database showed.
TEST_F(Form1Test, DatabaseWithoutMissionsSelectsNothing)
{
    open(writeDb(buildDb(Database)));
    open(writeDb(buildDb({{100, "a"}, {6000, "e"}}), "none.def"));
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(list()->currentRow(), -1);
    expectShown("5001", "shot001.bmp");
    EXPECT_TRUE(insertionEnabled());
    EXPECT_TRUE(dialogs.messages.empty());
}

// These databases load into the list, but an insertion cannot go through. The two cases altered
// after the open show that the insertion reads the file again and does not rely on what was
// loaded.
TEST_F(Form1Test, RefusedInsertionIsReportedAndNothingChanges)
{
    struct Case {
        const char* name;
        Bytes db;
        bool removeAfterOpen;
        const char* says;
        std::optional<Bytes> afterOpen; // the file's bytes once the list has loaded
    };
    Bytes tInIndex = buildDb(Database);
    // The marker 6000 is the fourth index entry and starts at 8 + 3 * 8 = 32; its text offset is
    // the second half, at 36. The value 8 is where the index itself begins, so the marker's text
    // would lie inside the index.
    kv::storeLE<std::int32_t>(tInIndex.data() + 8 * 4 + 4, 8);
    // The case with a count of 1000 claims an index of 8 + 1000 * 8 = 8008 bytes in a file of 88.
    const std::vector<Case> cases = {
        {"no end marker", buildDb({{5000, "a"}, {5001, "b"}}), false, "has no end-marker entry 6000", std::nullopt},
        {"marker text offset in the index", tInIndex, false, "points into the index", std::nullopt},
        {"index grown larger than the file after the open", buildDb(Database), false, "is damaged",
         buildDb(Database, 1000)},
        {"file removed after the open", buildDb(Database), true, "cannot be opened", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = writeDb(c.db);
        open(path);
        // What a refused database lists differs from case to case, so the list is recorded here
        // and compared after the refusal.
        const QStringList listed = items();
        dialogs.messages.clear();
        if (c.removeAfterOpen)
            fs::remove(path);
        if (c.afterOpen)
            kvtest::writeFile(path, *c.afterOpen);
        box("Text1")->setText("new text");
        box("Text4")->setText("typed"); // a reload would select and show a mission again
        QTest::mouseClick(button("Command1"), Qt::LeftButton);

        ASSERT_EQ(dialogs.messages.size(), 1u);
        const auto& m = dialogs.messages[0];
        EXPECT_EQ(m.icon, MessageIcon::Exclamation);
        EXPECT_TRUE(m.text.contains(c.says)) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(qtPath(path)))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains("Nothing was changed.")) << m.text.toStdString();
        EXPECT_EQ(box("Text4")->text(), "typed");
        EXPECT_EQ(items(), listed);
        // A refusal must not bring a removed file back, and must leave a replaced one with the
        // bytes it was given after the open, not those it was loaded from.
        if (c.removeAfterOpen)
            EXPECT_FALSE(fs::exists(path));
        else
            EXPECT_EQ(kvtest::readFile(path), c.afterOpen.value_or(c.db));
    }
}

TEST_F(Form1Test, FailedWriteIsReportedAndLeavesTheDatabase)
{
#ifndef __unix__
    GTEST_SKIP() << "a read-only directory still takes new files on Windows";
#endif
    const auto path = writeDb(buildDb(Database));
    open(path);
    // Without write permission the folder takes no new file, though the database itself can still
    // be read. The loading is done before this point.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not hold back the superuser, so the insertion has to run as an ordinary
    // user or it could succeed.
    kvtest::asUnprivilegedUser({dir.path(), path}, [&] {
        box("Text1")->setText("new text");
        // The folder cannot take the backup either: the user chooses to go on without one.
        dialogs.answerConfirm(true);
        QTest::mouseClick(button("Command1"), Qt::LeftButton);
        EXPECT_EQ(dialogs.confirms.size(), 1u);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains("writing the database")) << dialogs.messages[0].text.toStdString();
        EXPECT_TRUE(dialogs.messages[0].text.contains("the folder must be writable"))
            << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(kvtest::readFile(path), buildDb(Database));
    });
    // Gives the folder its write permission back, which deleting its contents needs. A failed
    // assertion above leaves only the lambda, so this line runs in that case too.
    fs::permissions(dir.path(), fs::perms::owner_all);
}

// Opens the pane over a window in use, with the first row selected and a draft typed, so that
// closing it can be seen to leave all of that alone.
TEST_F(Form1Test, AboutCoversTheWindowAndOkUncoversIt)
{
    open(writeDb(buildDb(Database)));
    clickRow(0);
    QTest::keyClicks(box("Text1"), "draft");

    find<QAction>("ooo")->trigger();
    ASSERT_TRUE(about()->isVisible());
    QWidget* client = window->centralWidget();
    // The points lie near two opposite corners and over the list, Text1 and the lower frame.
    // childAt gives the topmost visible child, which must be the pane or something on it; any
    // other widget would show through and take clicks.
    for (const QPoint p : {QPoint(1, 1), QPoint(100, 50), QPoint(20, 160), QPoint(300, 230), QPoint(342, 286)}) {
        QWidget* top = client->childAt(p);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top == about() || about()->isAncestorOf(top)) << p.x() << "," << p.y();
    }

    QTest::mouseClick(button("Command2"), Qt::LeftButton);
    EXPECT_FALSE(about()->isVisible());
    EXPECT_EQ(list()->currentRow(), 0);
    expectShown("5000", "shot000.bmp");
    EXPECT_EQ(box("Text1")->text(), "draft");
    EXPECT_EQ(items().size(), 2);
    EXPECT_TRUE(insertionEnabled());
}

// One character more than the limit is typed, and the last one is dropped.
TEST_F(Form1Test, TextTakesAtMost45Characters)
{
    QTest::keyClicks(box("Text1"), QString(46, QChar('x')));
    EXPECT_EQ(box("Text1")->text(), QString(45, QChar('x')));
}

} // namespace

// Every caption, label and button text fits its fixed rectangle in the bundled font, the menu
// bar's too.
TEST_F(Form1Test, EveryCaptionFitsItsControlInTheBundledFont)
{
    // The helper returns a description of each control whose text is too large, so an empty list
    // is a pass and the failure message names all the faults at once.
    const QStringList faults = kvtest::captionsThatDoNotFit(window.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // QFontInfo tells which font is really in use, whereas QFont only repeats the request. With a
    // substituted font the measurements above would say nothing about the bundled one.
    EXPECT_EQ(QFontInfo(window->menuBar()->font()).family(), kvapp::bundledFontFamily());
}
