// SPDX-License-Identifier: MIT
// Undo, redo and the history window of the car saves, driven through the window's keys and
// controls and checked byte by byte against the file; the backup before the first save.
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

TEST(RovintHistory, ChoosingAStepInTheHistoryWindowGoesToIt)
{
    Editor editor;
    editor.start(carFile(82));
    activate(editor);
    const std::vector<Bytes> states = randomSaves(editor, 6, 11);
    // The list's context menu holds the history window.
    const QList<QAction*> menu = editor.list()->actions();
    ASSERT_TRUE(std::any_of(menu.begin(), menu.end(), [](QAction* a) { return a->objectName() == "HistoryAction"; }));
    EXPECT_EQ(editor.list()->contextMenuPolicy(), Qt::ActionsContextMenu);
    keys(editor, Qt::Key_H, Qt::ControlModifier);
    auto* history = editor.window->findChild<QWidget*>("HistoryWindow");
    ASSERT_TRUE(history && history->isVisible());
    EXPECT_EQ(history->windowTitle(), QStringLiteral("История изменений"));
    auto* list = history->findChild<QListWidget*>("HistoryList");
    auto* goTo = history->findChild<QPushButton*>("HistoryGoTo");
    ASSERT_TRUE(list && goTo);
    ASSERT_EQ(list->count(), 7);
    EXPECT_TRUE(list->item(1)->text().contains(QStringLiteral("Машина №"))) << list->item(1)->text().toStdString();
    EXPECT_TRUE(list->item(1)->text().contains(QStringLiteral("Имя "))) << list->item(1)->text().toStdString();
    for (int row : {2, 6, 0, 4}) {
        list->setCurrentRow(row);
        QTest::mouseClick(goTo, Qt::LeftButton);
        ASSERT_EQ(readFile(editor.path), states[static_cast<std::size_t>(row)]) << "row " << row;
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

TEST(RovintHistory, UndoIsRefusedWhenTheRecordChangedOutside)
{
    Editor editor;
    editor.start(carFile(82));
    activate(editor);
    editor.clickRow(0);
    editor.text(1)->setText(QStringLiteral("Другая"));
    QTest::mouseClick(editor.save(), Qt::LeftButton);
    Bytes changed = readFile(editor.path);
    changed[RecordSize + 100] = std::byte{'!'}; // a byte of the saved car's name
    writeFile(editor.path, changed);
    undo(editor);
    ASSERT_EQ(editor.dialogs.messages.size(), 1u);
    EXPECT_TRUE(editor.dialogs.messages[0].text.contains(QStringLiteral("изменён вне программы")));
    EXPECT_EQ(readFile(editor.path), changed);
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

namespace kvtest {
namespace {

#ifndef _WIN32
// The file taken away while the editor holds it open: the undo writes nothing and says why; the
// history stays, so the undo goes through once the file is back.
TEST(RovintHistory, UndoIntoARemovedFileIsRefusedAndTold)
{
    Editor editor;
    editor.start(carFile(82));
    activate(editor);
    editor.clickRow(2);
    editor.text(3)->setText(QStringLiteral("model"));
    QTest::mouseClick(editor.save(), Qt::LeftButton);
    const Bytes saved = readFile(editor.path);
    fs::remove(editor.path);
    undo(editor);
    ASSERT_EQ(editor.dialogs.messages.size(), 1u);
    const QString text = editor.dialogs.messages[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("не найден"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ничего не записано"))) << text.toStdString();
    EXPECT_FALSE(fs::exists(editor.path));
}
#endif

} // namespace
} // namespace kvtest
