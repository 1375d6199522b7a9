// SPDX-License-Identifier: MIT
// Opening a file (the dialog, the object list, the count captions, failed and short files) and selecting
// an object (kind lists, kind buttons, the reset of the panes), by mouse, keyboard and code.
#include "support/tree_fixture.h"
#include "window_driver.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include <optional>

namespace kvtest {
namespace {

using kv::klz::PrimitiveKind;

// Decodes the literal as UTF-8, which the Cyrillic captions below need. The tests pass widget
// names through it too.
QString q(const char* s) { return QString::fromUtf8(s); }

// Not parallel to KindButtonNames: boxes are in List3 but belong to Command6, rotated boxes are in
// List4 but belong to Command5, and spheres are in List7 but belong to Command7. Use the two
// arrays for checks over a whole set, not to pair a list with its button by index.
const char* const KindLists[] = {"List2", "List3", "List4", "List5", "List6", "List7"};
const char* const KindButtonNames[] = {"Command4", "Command5", "Command6", "Command7", "Command8", "Command9"};

// Three objects. Object 0 owns faces 1 and 3, rotated box 0 and sphere 1; object 1 owns face 0
// (16-bit link) but not box 0, whose 32-bit link is 65536 + 1; object 2 owns nothing.
TreeFixture threeObjects()
{
    TreeFixture tree;
    // The second name is 30 bytes long. The third is "Дом" in Windows-1251 with two trailing
    // spaces, which the object list must keep.
    tree.names = {"alpha", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "\xC4\xEE\xEC  "};
    // Valid links here are 0 to 2, so face 2 (link 5) belongs to no object, yet it still counts in
    // the file's total of four faces.
    tree.of(PrimitiveKind::Face) = {1, 0, 5, 0};
    tree.of(PrimitiveKind::Box) = {65536 + 1};
    tree.of(PrimitiveKind::RotatedBox) = {0};
    tree.of(PrimitiveKind::Sphere) = {3, 0};
    // 65538 has 2 in its low 16 bits, so object 2 would own this plane if the link were cut to 16
    // bits.
    tree.of(PrimitiveKind::Plane) = {2 + 65536};
    tree.of(PrimitiveKind::Cylinder) = {-1};
    return tree;
}

// A window that has already opened the three-object file. The member order matters: path is built
// from dir, and ui, declared last, is destroyed before the directory object. The fixture stays
// available so that tests can ask it for record offsets.
struct LoadedWindow {
    TempDir dir;
    TreeFixture tree = threeObjects();
    std::filesystem::path path = dir.file("tree.klz");
    WindowDriver ui;

    LoadedWindow()
    {
        // The file must be on disk before open() runs, because the load reads it there and then.
        writeFile(path, tree.build().bytes());
        ui.open(path);
    }
};

// The captions expected in a kind list for n owned records. Numbers run from 1 by place in the
// list, not by record index: faces 1 and 3 of object 0 appear as № 1 and № 2.
QStringList clippings(int n)
{
    QStringList out;
    for (int k = 1; k <= n; ++k)
        out << q("Клиппинг № ") + QString::number(k);
    return out;
}

TEST(KolvexOpen, DialogRequestAndCancel)
{
    LoadedWindow w;
    // The one request comes from the open() in the LoadedWindow constructor.
    ASSERT_EQ(w.ui.dialogs.openRequests.size(), 1u);
    const kvapp::OpenFileRequest& request = w.ui.dialogs.openRequests[0];
    EXPECT_EQ(request.title, q("Загрузить файл Tree.klz"));
    EXPECT_EQ(request.filterDescription, q("(Tree.klz)"));
    EXPECT_EQ(request.filterPattern, q("*.klz"));

    // Selecting an object first gives the cancelled dialog a current row and a filled list that it
    // could wrongly disturb.
    w.ui.clickItem(q("List1"), 0);
    // The answer is set before the click, since the click is what asks for it; nullopt stands for
    // a cancelled dialog.
    w.ui.dialogs.answerOpen(std::nullopt);
    w.ui.click(q("Command1"));
    EXPECT_EQ(w.ui.dialogs.openRequests.size(), 2u);
    EXPECT_EQ(w.ui.text(q("LabelP")), qpath(w.path));
    EXPECT_EQ(w.ui.list(q("List1"))->count(), 3);
    EXPECT_EQ(w.ui.list(q("List1"))->currentRow(), 0);
    EXPECT_EQ(w.ui.items(q("List2")), clippings(2));
    EXPECT_TRUE(w.ui.dialogs.messages.empty());
}

TEST(KolvexOpen, CancelBeforeAnyLoadChangesNothing)
{
    WindowDriver ui;
    ui.click(q("Command1"));
    EXPECT_EQ(ui.text(q("LabelP")), QString());
    EXPECT_EQ(ui.text(q("Label3")), q("Всего объектов:"));
    EXPECT_TRUE(ui.window().document().Path.empty());
}

TEST(KolvexOpen, LoadListsNamesAndWritesCounts)
{
    LoadedWindow w;
    EXPECT_EQ(w.ui.text(q("LabelP")), qpath(w.path));
    EXPECT_EQ(w.ui.items(q("List1")),
              (QStringList{q("alpha"), q("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), q("Дом  ")}));
    // Loading selects nothing, which is why the kind lists checked below are still empty.
    EXPECT_EQ(w.ui.list(q("List1"))->currentRow(), -1);
    EXPECT_EQ(w.ui.text(q("Label3")), q("Всего объектов: 3"));
    // The captions count the records in the file, whoever owns them: 4 includes face 2, whose link
    // matches no object.
    EXPECT_EQ(w.ui.text(q("Label01")), q("Кол-во объектов из scene.4ds: 4"));
    EXPECT_EQ(w.ui.text(q("Label02")), q("Кол-во объектов - Ротационный куб: 1"));
    EXPECT_EQ(w.ui.text(q("Label03")), q("Кол-во объектов - Куб: 1"));
    EXPECT_EQ(w.ui.text(q("Label04")), q("Кол-во объектов - Сфера: 2"));
    EXPECT_EQ(w.ui.text(q("Label05")), q("Кол-во объектов - Двусторонняя плоскость: 1"));
    EXPECT_EQ(w.ui.text(q("Label06")), q("Кол-во объектов - Цилиндр: 1"));
    for (const char* list : KindLists)
        EXPECT_EQ(w.ui.list(q(list))->count(), 0) << list;
    EXPECT_TRUE(w.ui.dialogs.messages.empty());
}

TEST(KolvexOpen, FailedLoadKeepsNamesReadAndPreviousCounts)
{
    LoadedWindow w;
    // Leaves a caption, filled lists and enabled buttons from the first file, so the checks below
    // can tell what a failed load clears from what it keeps.
    w.ui.clickItem(q("List1"), 0);

    TreeFixture other;
    // Four names against the first file's three, so a total rewritten by the failed load would
    // show as 4.
    other.names = {"one", "two", "three", "four"};
    other.of(PrimitiveKind::Face) = {0};
    ByteBuilder broken = other.build();
    // The object table starts at offset 24 with 4 bytes per object, so entry 2 is at 24 + 4 * 2 =
    // 32.
    broken.i32(24 + 4 * 2, -100); // object 2's record lies before the start of the file
    const auto brokenPath = w.dir.file("broken.klz");
    writeFile(brokenPath, broken.bytes());
    w.ui.open(brokenPath);

    EXPECT_EQ(w.ui.text(q("LabelP")), qpath(brokenPath));
    // Names are added as they are read: objects 0 and 1 remain, object 2 fails, and object 3 is
    // not reached although its own entry is intact.
    EXPECT_EQ(w.ui.items(q("List1")), (QStringList{q("one"), q("two")}));
    for (const char* list : KindLists)
        EXPECT_EQ(w.ui.list(q(list))->count(), 0) << list;
    // The captions still describe the first file while the path and the names already belong to
    // the broken one.
    EXPECT_EQ(w.ui.text(q("Label3")), q("Всего объектов: 3"));
    EXPECT_EQ(w.ui.text(q("Label01")), q("Кол-во объектов из scene.4ds: 4"));
    EXPECT_EQ(w.ui.text(q("Label06")), q("Кол-во объектов - Цилиндр: 1"));
    // One message names the file and where it is broken.
    ASSERT_EQ(w.ui.dialogs.messages.size(), 1u);
    const RecordedMessage& m = w.ui.dialogs.messages.front();
    EXPECT_EQ(m.title, q("Файл не загружен"));
    EXPECT_EQ(m.icon, kvapp::MessageIcon::Critical);
    EXPECT_TRUE(m.text.contains(qpath(brokenPath))) << m.text.toStdString();
    // The reported position is -100 + 4 = -96: the read that fails lies 4 bytes into the record.
    EXPECT_TRUE(m.text.contains(q("до начала файла (на -96)"))) << m.text.toStdString();
    // The selection left by the first file stays: caption and green buttons.
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект № 0"));
    EXPECT_TRUE(w.ui.get(q("Command4"))->isEnabled());
}

TEST(KolvexOpen, FailedFirstLoadKeepsPreLoadCaptions)
{
    TempDir dir;
    TreeFixture tree;
    tree.names = {"one", "two"};
    ByteBuilder broken = tree.build();
    // Entry 1 of the object table, so one name is read before the load fails.
    broken.i32(24 + 4, -7);
    writeFile(dir.file("t.klz"), broken.bytes());
    WindowDriver ui;
    ui.open(dir.file("t.klz"));
    EXPECT_EQ(ui.items(q("List1")), QStringList{q("one")});
    EXPECT_EQ(ui.text(q("Label3")), q("Всего объектов:"));
    // The caption before a load has no dash, unlike "Кол-во объектов - Цилиндр: 1" after one, so
    // even a rewrite without a number would be noticed.
    EXPECT_EQ(ui.text(q("Label06")), q("Кол-во объектов Цилиндр:"));
}

// Every failed load keeps the state a failure leaves (the new path, the previous counts) and is
// told in one message that names the file and what was wrong where.
TEST(KolvexOpen, EveryFailedLoadIsToldWithTheFileAndTheCause)
{
    LoadedWindow w;
    TreeFixture tree;
    tree.names = {"one"};
    const Bytes good = tree.build().bytes();
    ByteBuilder negativeCount = tree.build();
    // Offset 12 holds the object count, the same offset the expected message names.
    negativeCount.i32(12, -3);
    ByteBuilder badKindCount = tree.build();
    badKindCount.i32(tree.collisionBase() + 48, -5); // FaceCount
    struct Case {
        const char* name;
        std::optional<Bytes> bytes; // none: the file is gone when the load opens it
        const char* cause;
    };
    // The empty file and the 10-byte one both fail at offset 8: in the second, the value begins
    // inside the file but runs past its end.
    const Case cases[] = {
        {"empty", Bytes{}, "Файл обрывается: данные по смещению 8 лежат за его концом (длина файла 0 байт)"},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 10),
         "данные по смещению 8 лежат за его концом (длина файла 10 байт)"},
        {"no collision tree", bytesOf("This is plain text, not a collision tree at all."),
         "Это не файл tree.klz, или он повреждён или обрезан."},
        {"negative object count", negativeCount.bytes(), "число объектов (по смещению 12) отрицательно"},
        {"kind count below -1", badKindCount.bytes(), "число записей «из scene.4ds»"},
        {"removed after it was chosen", std::nullopt, "Файл не открывается."},
    };
    // All cases share one window, so each failure must also leave the counts of the first good
    // load intact for the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, messages from earlier cases would add up and the check for exactly one
        // would fail from the second case on.
        w.ui.dialogs.messages.clear();
        // Each case has its own path, so the LabelP check proves that this load, not the previous
        // one, set it.
        const auto path = w.dir.file(std::string(c.name) + ".klz");
        // With no bytes nothing is written, so the chosen path does not exist when the load tries
        // to open it.
        if (c.bytes)
            writeFile(path, *c.bytes);
        w.ui.open(path);
        EXPECT_EQ(w.ui.text(q("LabelP")), qpath(path));
        EXPECT_EQ(w.ui.text(q("Label3")), q("Всего объектов: 3"));
        // ASSERT rather than EXPECT, because front() on an empty list would be undefined
        // behaviour.
        ASSERT_EQ(w.ui.dialogs.messages.size(), 1u);
        const RecordedMessage& m = w.ui.dialogs.messages.front();
        EXPECT_EQ(m.title, q("Файл не загружен"));
        EXPECT_EQ(m.icon, kvapp::MessageIcon::Critical);
        EXPECT_TRUE(m.text.startsWith(q("Не удалось загрузить файл:\n") + qpath(path) + q("\n"))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(q(c.cause))) << m.text.toStdString();
    }
}

// A file whose header and object table load but whose last sections are cut: it loads as any
// other, and one message says how many records of which kinds lie past its end.
TEST(KolvexOpen, FileShorterThanItsSectionsLoadsAndIsTold)
{
    TempDir dir;
    const TreeFixture tree = threeObjects();
    const Bytes whole = tree.build().bytes();
    const auto path = dir.file("tree.klz");
    // Cuts the file 10 bytes into the only plane record. The spheres lie after it and are lost
    // too, while the cylinder lies before it and survives.
    writeFile(path, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(
                                                          tree.recordOffset(PrimitiveKind::Plane, 0) + 10)));
    WindowDriver ui;
    ui.open(path);
    EXPECT_EQ(ui.list(q("List1"))->count(), 3);
    // The caption shows the count the file claims, though neither sphere record is inside the file
    // any more.
    EXPECT_EQ(ui.text(q("Label04")), q("Кол-во объектов - Сфера: 2"));
    ASSERT_EQ(ui.dialogs.messages.size(), 1u);
    const RecordedMessage& m = ui.dialogs.messages.front();
    EXPECT_EQ(m.title, q("Файл короче своих секций"));
    EXPECT_EQ(m.icon, kvapp::MessageIcon::Exclamation);
    EXPECT_TRUE(m.text.contains(qpath(path))) << m.text.toStdString();
    // A record that is only partly in the file counts as missing, hence the one plane.
    EXPECT_TRUE(m.text.contains(q("\n  двусторонняя плоскость: 1\n  сфера: 2\n"))) << m.text.toStdString();
    EXPECT_FALSE(m.text.contains(q("цилиндр"))) << m.text.toStdString();

    // The records inside the file are selected as usual; the cut ones are never listed.
    ui.clickItem(q("List1"), 0);
    EXPECT_EQ(ui.items(q("List2")), clippings(2));
    // Object 0 owns sphere 1 in the full file, but that record is now past the end.
    EXPECT_EQ(ui.list(q("List7"))->count(), 0);
    // Still the message from the load: selecting an object does not report the cut sections again.
    EXPECT_EQ(ui.dialogs.messages.size(), 1u);
}

TEST(KolvexSelect, ClickFillsKindListsAndButtons)
{
    LoadedWindow w;
    w.ui.clickItem(q("List1"), 0);
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект № 0"));
    EXPECT_EQ(w.ui.items(q("List2")), clippings(2)); // faces
    EXPECT_EQ(w.ui.items(q("List4")), clippings(1)); // rotated boxes
    EXPECT_EQ(w.ui.items(q("List7")), clippings(1)); // spheres
    for (const char* list : {"List3", "List5", "List6"})
        EXPECT_EQ(w.ui.list(q(list))->count(), 0) << list;
    for (const char* list : KindLists)
        EXPECT_EQ(w.ui.list(q(list))->currentRow(), -1) << list;
    // In button order: faces, rotated boxes, boxes, spheres, then the last two kinds. Object 0
    // owns only faces, a rotated box and a sphere.
    const bool enabled[] = {true, true, false, true, false, false}; // Command4 … Command9
    for (std::size_t i = 0; i < 6; ++i) {
        QWidget* button = w.ui.get(q(KindButtonNames[i]));
        EXPECT_EQ(button->isEnabled(), enabled[i]) << KindButtonNames[i];
        EXPECT_EQ(button->palette().color(QPalette::Button), enabled[i] ? QColor(50, 250, 50) : QColor(220, 220, 220))
            << KindButtonNames[i];
    }
    // Positions holds the file offset of each owned record plus one, so positions count from 1 and
    // follow record order.
    EXPECT_EQ(w.ui.window().document().section(PrimitiveKind::Face).Positions,
              (std::vector<std::int32_t>{static_cast<std::int32_t>(w.tree.recordOffset(PrimitiveKind::Face, 1) + 1),
                                         static_cast<std::int32_t>(w.tree.recordOffset(PrimitiveKind::Face, 3) + 1)}));

    // Face 0's 16-bit link is 1; box 0's 32-bit link 65537 is not object 1.
    w.ui.clickItem(q("List1"), 1);
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект № 1"));
    EXPECT_EQ(w.ui.items(q("List2")), clippings(1));
    EXPECT_EQ(w.ui.list(q("List3"))->count(), 0);
    EXPECT_FALSE(w.ui.get(q("Command6"))->isEnabled());

    // Object 1 left the face list filled and Command4 enabled, so this also checks that an object
    // owning nothing clears both.
    w.ui.clickItem(q("List1"), 2);
    for (const char* list : KindLists)
        EXPECT_EQ(w.ui.list(q(list))->count(), 0) << list;
    for (const char* button : KindButtonNames)
        EXPECT_FALSE(w.ui.get(q(button))->isEnabled()) << button;
    EXPECT_TRUE(w.ui.get(q("Frame0"))->isVisible());
}

TEST(KolvexSelect, ClickOnSelectedItemRunsSelectionAgain)
{
    LoadedWindow w;
    w.ui.clickItem(q("List1"), 0);
    w.ui.click(q("Command4"));
    w.ui.clickItem(q("List2"), 0);
    // These two checks establish that the fields were filled, so that finding them empty later
    // means they were reset.
    ASSERT_FALSE(w.ui.text(q("Text2(0)")).isEmpty());
    ASSERT_FALSE(w.ui.text(q("Text8")).isEmpty());
    // A value typed by hand, not filled from a record; the reset must clear it as well.
    w.ui.type(q("Text5(2)"), q("12"));

    // Row 0 is already current, so the current row does not change here. The selection has to run
    // on the click itself.
    w.ui.clickItem(q("List1"), 0);
    EXPECT_EQ(w.ui.text(q("Text2(0)")), QString());
    EXPECT_EQ(w.ui.text(q("Text5(2)")), QString());
    EXPECT_EQ(w.ui.text(q("Text8")), QString());
    EXPECT_TRUE(w.ui.get(q("Frame0"))->isVisible());
    EXPECT_FALSE(w.ui.get(q("FrameSCEN"))->isVisible());
    EXPECT_EQ(w.ui.items(q("List2")), clippings(2));
    EXPECT_TRUE(w.ui.get(q("Command4"))->isEnabled()); // a pane can be opened again
}

TEST(KolvexSelect, KeyboardMoveRunsSelectionOnce)
{
    LoadedWindow w;
    QListWidget* list = w.ui.list(q("List1"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект № 0"));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект № 1"));

    // Every run of the selection reports the missing file once: one key press, one report.
    std::filesystem::remove(w.path);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(w.ui.dialogs.messages.size(), 1u);
    // The last key press already made row 2 current, so this click must add exactly one run: the
    // total goes from 1 to 2.
    w.ui.clickItem(q("List1"), 2);
    EXPECT_EQ(w.ui.dialogs.messages.size(), 2u);
}

TEST(KolvexSelect, FileGoneAfterLoadIsReportedAndListsStayEmpty)
{
    LoadedWindow w;
    w.ui.clickItem(q("List1"), 0);
    ASSERT_TRUE(w.ui.get(q("Command4"))->isEnabled());
    std::filesystem::remove(w.path);
    // Selecting reads the file again instead of using data kept from the load, so a file deleted
    // in between shows up here.
    w.ui.clickItem(q("List1"), 1);
    ASSERT_EQ(w.ui.dialogs.messages.size(), 1u);
    const RecordedMessage& message = w.ui.dialogs.messages[0];
    EXPECT_TRUE(message.text.contains(qpath(w.path))) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(q("не найден"))) << message.text.toStdString();
    EXPECT_EQ(message.icon, kvapp::MessageIcon::Critical);
    EXPECT_FALSE(message.title.isEmpty());
    // The caption moves on to the new object even though its records could not be read.
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект № 1"));
    for (const char* list : KindLists)
        EXPECT_EQ(w.ui.list(q(list))->count(), 0) << list;
    for (const char* button : KindButtonNames) {
        EXPECT_FALSE(w.ui.get(q(button))->isEnabled()) << button;
        EXPECT_EQ(w.ui.get(q(button))->palette().color(QPalette::Button), QColor(220, 220, 220)) << button;
    }
}

TEST(KolvexSelect, SecondLoadEmptiesKindListsButKeepsButtonsAndFields)
{
    LoadedWindow w;
    w.ui.clickItem(q("List1"), 0);
    w.ui.click(q("Command7"));
    w.ui.clickItem(q("List7"), 0);
    // Kept to compare after the reload, so the test does not depend on the fixture's actual
    // values.
    const QString shown = w.ui.text(q("Text5(1)"));
    const QString offset = w.ui.text(q("Text8"));
    // Loading the same path again empties the kind lists, but the buttons, fields, caption and
    // open pane stay until the next selection.
    w.ui.open(w.path);
    for (const char* list : KindLists)
        EXPECT_EQ(w.ui.list(q(list))->count(), 0) << list;
    EXPECT_TRUE(w.ui.get(q("Command4"))->isEnabled());
    EXPECT_EQ(w.ui.get(q("Command4"))->palette().color(QPalette::Button), QColor(50, 250, 50));
    EXPECT_EQ(w.ui.text(q("Text5(1)")), shown);
    EXPECT_EQ(w.ui.text(q("Text8")), offset);
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект № 0"));
    EXPECT_TRUE(w.ui.get(q("FrameSF"))->isVisible());
}

TEST(KolvexPanes, KindButtonsSwitchPanesAndSelectionShowsPlaceholder)
{
    LoadedWindow w;
    w.ui.clickItem(q("List1"), 0);
    // Only the three kinds object 0 owns, as the other buttons are disabled for it.
    const std::pair<const char*, const char*> switches[] = {
        {"Command4", "FrameSCEN"}, {"Command5", "FrameRB"}, {"Command7", "FrameSF"}};
    const char* const frames[] = {"FrameSCEN", "FrameRB", "FrameKUB", "FrameSF", "FrameRES", "FrameCIL", "Frame0"};
    for (const auto& [button, frame] : switches) {
        w.ui.click(q(button));
        // Checks every frame after each click, so a pane left open behind the new one is caught.
        // The string_view makes the comparison one of text; two const char* would compare
        // addresses.
        for (const char* f : frames)
            EXPECT_EQ(w.ui.get(q(f))->isVisible(), std::string_view(f) == frame) << button << " " << f;
        EXPECT_EQ(w.ui.dialogs.beeps, 0);
    }
    // Opening a pane selects nothing and fills nothing.
    EXPECT_EQ(w.ui.list(q("List7"))->currentRow(), -1);
    EXPECT_EQ(w.ui.text(q("Text5(0)")), QString());

    // Clicking the object that is already selected closes the open pane and brings back Frame0.
    w.ui.clickItem(q("List1"), 0);
    for (const char* f : frames)
        EXPECT_EQ(w.ui.get(q(f))->isVisible(), std::string_view(f) == "Frame0") << f;
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

// The view makes its first row current, unselected, when it gets the focus by Tab: no click.
TEST(KolvexSelect, FocusByTabSelectsNothing)
{
    LoadedWindow w;
    QListWidget* list = w.ui.list(q("List1"));
    // The event is built and sent directly, so the Tab reason is certain and the test does not
    // rely on the window system moving the focus.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(list, &focusIn);
    // The caption without a number is the one from before a selection.
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект №"));
    EXPECT_TRUE(w.ui.dialogs.messages.empty());
    // The focus may already have made row 0 current, so the click must select it without a change
    // of row.
    w.ui.clickItem(q("List1"), 0);
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект № 0"));
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

// Counts the file cannot back: the load and the selection look only at what the file holds.
TEST(KolvexSelect, HugeClaimedCountsInASmallFile)
{
    TempDir dir;
    TreeFixture tree;
    tree.names = {"only"};
    tree.of(PrimitiveKind::Face) = {0, 0};
    ByteBuilder file = tree.build();
    // Only the count is overwritten; the file still holds the two face records written by the
    // fixture.
    file.i32(tree.collisionBase() + 48, 10'000'000); // FaceCount
    file.i32(tree.collisionBase() + 72, 10'000'000); // SphereCount places no section
    writeFile(dir.file("t.klz"), file.bytes());
    WindowDriver ui;
    ui.open(dir.file("t.klz"));
    EXPECT_EQ(ui.text(q("Label01")), q("Кол-во объектов из scene.4ds: 10000000"));
    // One message: the records the file cannot hold.
    ASSERT_EQ(ui.dialogs.messages.size(), 1u);
    const RecordedMessage& m = ui.dialogs.messages.front();
    EXPECT_EQ(m.title, q("Файл короче своих секций"));
    // 10000000 claimed minus the 2 faces present leaves 9999998 missing.
    EXPECT_TRUE(m.text.contains(q("из scene.4ds: 9999998\n"))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(q("сфера: 10000000"))) << m.text.toStdString();
    // Kinds with nothing missing are left out. The substring would match both the box and the
    // rotated box line.
    EXPECT_FALSE(m.text.contains(q("куб:"))) << m.text.toStdString();
    ui.clickItem(q("List1"), 0);
    EXPECT_EQ(ui.items(q("List2")), clippings(2)); // the two faces the file holds
    EXPECT_EQ(ui.dialogs.messages.size(), 1u);
}

} // namespace
} // namespace kvtest
