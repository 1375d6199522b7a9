// SPDX-License-Identifier: MIT
// Undo and redo of the panes' saves, driven through the window's keys and checked byte by byte
// against the file; the backup before the first save. The cases the three windows share (the
// history window, typing taken back first, refusals) are one table in tests/common.
#include "history/backup.h"
#include "support/file_size_limit.h"
#include "support/tree_fixture.h"
#include "window_driver.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <filesystem>
#include <random>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

QString q(const char* s) { return QString::fromUtf8(s); }

struct Pane {
    const char* button;
    const char* list;
    const char* boxes;
    int rows;
    const char* save;
    const char* zero;
};

const Pane Panes[] = {
    {"Command4", "List2", "Text2", 8, "Command23", "Command22"},
    {"Command5", "List4", "Text3", 21, "Command20", "Command21"},
    {"Command6", "List3", "Text4", 7, "Command19", "Command18"},
    {"Command7", "List7", "Text5", 5, "Command17", "Command16"},
    {"Command8", "List6", "Text6", 15, "Command15", "Command14"},
    {"Command9", "List5", "Text7", 4, "Command12", "Command13"},
};

QString boxName(const Pane& pane, int row) { return QStringLiteral("%1(%2)").arg(q(pane.boxes)).arg(row); }

struct Session {
    TempDir dir;
    fs::path path = dir.file("tree.klz");
    Bytes original;
    WindowDriver ui;

    Session()
    {
        TreeFixture tree;
        tree.names = {"obj", "other"};
        for (PrimitiveKind k : kv::klz::AllKinds)
            tree.of(k) = {9, 0, 0, 9};
        original = tree.build().bytes();
        writeFile(path, original);
        ui.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&ui.window()));
        ui.open(path);
        ui.clickItem(q("List1"), 0);
    }

    void show(const Pane& pane, int item)
    {
        ui.click(q(pane.button));
        ui.clickItem(q(pane.list), item);
    }
    void keys(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &ui.window(), key, modifiers);
    }
    void undo() { keys(Qt::Key_Z, Qt::ControlModifier); }
    void redo(bool y) { y ? keys(Qt::Key_Y, Qt::ControlModifier) : keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    Bytes disk() const { return readFile(path); }
};

// Saves through the panes: a value typed into a few boxes of a random record, or the zeros.
std::vector<Bytes> randomSaves(Session& s, int count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<Bytes> states{s.disk()};
    for (int i = 0; i < count; ++i) {
        const Pane& pane = Panes[random() % std::size(Panes)];
        s.show(pane, static_cast<int>(random() % 2));
        if (random() % 5 == 0) {
            s.ui.click(q(pane.zero));
        } else {
            for (int k = 0; k < 3; ++k)
                s.ui.type(boxName(pane, static_cast<int>(random() % static_cast<unsigned>(pane.rows))),
                          QString::number(random() % 200));
        }
        s.ui.click(q(pane.save));
        states.push_back(s.disk());
    }
    return states;
}

TEST(KolvexHistory, UndoOfEverySaveGivesTheOriginalAndRedoTheLastSave)
{
    Session s;
    const std::vector<Bytes> states = randomSaves(s, 25, 17);
    ASSERT_TRUE(s.ui.dialogs.messages.empty());
    ASSERT_NE(states.back(), s.original);
    for (std::size_t k = states.size() - 1; k-- > 0;) {
        s.undo();
        ASSERT_EQ(s.disk(), states[k]) << "undo to " << k;
    }
    s.undo(); // nothing left: nothing happens
    EXPECT_EQ(s.disk(), s.original);
    for (std::size_t k = 1; k < states.size(); ++k) {
        s.redo(k % 2 == 0);
        ASSERT_EQ(s.disk(), states[k]) << "redo to " << k;
    }
    EXPECT_TRUE(s.ui.dialogs.messages.empty());
    // The backup holds the file as it was before the first save, and later saves keep it.
    EXPECT_EQ(readFile(kv::history::backupPath(s.path)), s.original);
}

// After an undo the pane shows the record as the file holds it again.
TEST(KolvexHistory, UndoShowsTheRecordAgainInItsPane)
{
    Session s;
    const Pane& spheres = Panes[3];
    s.show(spheres, 1);
    const QString shown = s.ui.text(boxName(spheres, 2));
    s.ui.type(boxName(spheres, 2), q("42"));
    s.ui.click(q(spheres.save));
    s.undo();
    EXPECT_EQ(s.ui.text(boxName(spheres, 2)), shown);
    EXPECT_EQ(s.ui.list(q(spheres.list))->currentRow(), 1);
    s.redo(true);
    EXPECT_EQ(s.ui.text(boxName(spheres, 2)), q("42"));
}

// A backup that cannot be written (a full disk) refuses the save unless the user chooses to go on
// without one; no cut backup is left.
TEST(KolvexHistory, FailedBackupRefusesTheSaveUnlessTheUserGoesOn)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    Session s;
    const Pane& spheres = Panes[3];
    s.show(spheres, 0);
    s.ui.type(boxName(spheres, 1), q("3"));
    {
        FileSizeLimit full(s.original.size() - 1); // the save writes inside the file; its copy does not fit
        s.ui.click(q(spheres.save));
        ASSERT_EQ(s.ui.dialogs.confirms.size(), 1u);
        EXPECT_TRUE(s.ui.dialogs.confirms[0].text.contains(q("копию"))) << s.ui.dialogs.confirms[0].text.toStdString();
        EXPECT_EQ(s.disk(), s.original);
        EXPECT_FALSE(fs::exists(kv::history::backupPath(s.path)));
        EXPECT_EQ(std::distance(fs::directory_iterator(s.dir.path()), fs::directory_iterator()), 1);

        s.ui.dialogs.answerConfirm(true);
        s.ui.click(q(spheres.save));
    }
    EXPECT_NE(s.disk(), s.original);
    EXPECT_FALSE(fs::exists(kv::history::backupPath(s.path)));
    s.undo();
    EXPECT_EQ(s.disk(), s.original);
}

// Opening a file ends the history of the one before, without asking.
TEST(KolvexHistory, OpeningAFileEndsTheHistory)
{
    Session s;
    randomSaves(s, 3, 2);
    const Bytes saved = s.disk();
    s.ui.open(s.path);
    s.undo();
    EXPECT_EQ(s.disk(), saved);
    EXPECT_TRUE(s.ui.dialogs.confirms.empty());
}

} // namespace
} // namespace kvtest
