// SPDX-License-Identifier: MIT
// Undo and redo of the car saves, driven through the window's keys and checked byte by byte
// against the file; the backup before the first save. The cases the three windows share (the
// history window, typing taken back first, refusals) are one table in tests/common.
#include "car_file_fixture.h"

#include "history/backup.h"
#include "support/file_size_limit.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

void activate(Editor& editor)
{
    editor.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.window.get()));
}

void keys(Editor& editor, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : editor.window.get(), key, modifiers);
}
void undo(Editor& e) { keys(e, Qt::Key_Z, Qt::ControlModifier); }
void redo(Editor& e, bool y) { y ? keys(e, Qt::Key_Y, Qt::ControlModifier) : keys(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

// Saves of random cars with a random name or two changed.
std::vector<Bytes> randomSaves(Editor& editor, int count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<Bytes> states{readFile(editor.path)};
    for (int i = 0; i < count; ++i) {
        editor.clickRow(static_cast<int>(random() % 81));
        for (int k = 1; k <= 4; ++k)
            if (editor.text(k)->text().isEmpty()) // a car past the file's end
                editor.text(k)->setText(QStringLiteral("Новое %1").arg(k));
        for (int k = 0; k < 2; ++k)
            editor.text(1 + static_cast<int>(random() % 4))->setText(QStringLiteral("Имя %1").arg(random() % 1000));
        QTest::mouseClick(editor.save(), Qt::LeftButton);
        states.push_back(readFile(editor.path));
    }
    return states;
}

// Every save taken back gives the original file, also one shorter than 82 records (the saves
// lengthen it and undo cuts it back), and one that did not exist (created empty).
TEST(RovintHistory, UndoOfEverySaveGivesTheOriginalAndRedoTheLastSave)
{
    for (int records : {82, 30, 0}) {
        SCOPED_TRACE(records);
        Editor editor;
        editor.start(carFile(records));
        activate(editor);
        editor.dialogs.messages.clear(); // a short file is told when it is loaded
        const Bytes original = readFile(editor.path);
        const std::vector<Bytes> states = randomSaves(editor, 20, 3 + static_cast<std::uint32_t>(records));
        ASSERT_TRUE(editor.dialogs.messages.empty());
        for (std::size_t k = states.size() - 1; k-- > 0;) {
            undo(editor);
            ASSERT_EQ(readFile(editor.path), states[k]) << "undo to " << k;
        }
        EXPECT_EQ(readFile(editor.path), original);
        for (std::size_t k = 1; k < states.size(); ++k) {
            redo(editor, k % 2 == 1);
            ASSERT_EQ(readFile(editor.path), states[k]) << "redo to " << k;
        }
        EXPECT_TRUE(editor.dialogs.messages.empty());
        EXPECT_EQ(readFile(kv::history::backupPath(editor.path)), original);
    }
}

// The list entry and the boxes show the car as the file holds it again; typing in a box is
// taken back by Ctrl+Z before the save.
TEST(RovintHistory, UndoShowsTheCarAgainAndLeavesTypingToTheBoxFirst)
{
    Editor editor;
    editor.start(carFile(82));
    activate(editor);
    editor.clickRow(4);
    const QString name = editor.text(1)->text();
    editor.text(1)->setText(QStringLiteral("Новая"));
    QTest::mouseClick(editor.save(), Qt::LeftButton);
    ASSERT_EQ(editor.list()->item(4)->text(), QStringLiteral("Новая"));
    const Bytes saved = readFile(editor.path);

    QLineEdit* box = editor.text(2);
    box->setFocus();
    const QString typed = box->text();
    QTest::keyClicks(box, "xy");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text(), typed);
    EXPECT_EQ(readFile(editor.path), saved);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(readFile(editor.path), carFile(82));
    EXPECT_EQ(editor.list()->item(4)->text(), name);
    EXPECT_EQ(editor.text(1)->text(), name);
    EXPECT_EQ(editor.list()->currentRow(), 4);
}

// A full disk refuses the backup and then the save, unless the user goes on without it.
TEST(RovintHistory, FailedBackupRefusesTheSave)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    Editor editor;
    editor.start(carFile(82));
    editor.clickRow(1);
    editor.text(1)->setText(QStringLiteral("Третья"));
    {
        FileSizeLimit full(82 * RecordSize - 1);
        QTest::mouseClick(editor.save(), Qt::LeftButton);
    }
    ASSERT_EQ(editor.dialogs.confirms.size(), 1u);
    EXPECT_TRUE(editor.dialogs.messages.empty());
    EXPECT_EQ(readFile(editor.path), carFile(82));
    EXPECT_FALSE(fs::exists(kv::history::backupPath(editor.path)));
    EXPECT_EQ(std::distance(fs::directory_iterator(editor.dir.path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace kvtest
