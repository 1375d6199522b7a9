// SPDX-License-Identifier: MIT
// "Compare with the original" in the car list: the marks of the cars that differ from NAME.bak
// (or a chosen file), F8 and Shift+F8, taking a car back as one undoable step, the patch, and the
// originals that cannot be compared.
#include "car_file_fixture.h"

#include "common/compare_marks.h"
#include "common/qt_text.h"
#include "history/backup.h"
#include "kvtool_harness.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// The command of the list's context menu named name.
QAction* command(Editor& editor, const char* name)
{
    for (QAction* action : editor.list()->actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    throw std::runtime_error(std::string("no context menu command ") + name);
}

void trigger(Editor& editor, const char* name)
{
    QAction* action = command(editor, name);
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
}

void key(Editor& editor, Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    editor.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.window.get()));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : editor.window.get(), k, modifiers);
}

// Records whose list entry is marked.
std::vector<int> markedRecords(Editor& editor)
{
    std::vector<int> records;
    for (int row = 0; row < editor.list()->count(); ++row) {
        QListWidgetItem* item = editor.list()->item(row);
        const bool marked = kvapp::isMarked(item);
        // The mark shows without colour too, and the entry keeps its text.
        EXPECT_EQ(item->font().bold() && item->font().underline(), marked) << row;
        EXPECT_EQ(item->foreground().color() == kvapp::ChangedColour, marked) << row;
        if (marked)
            records.push_back(row + 2);
    }
    return records;
}

// original with the car name of each record in names changed.
Bytes edited(const Bytes& original, std::initializer_list<int> names)
{
    Bytes bytes = original;
    for (int n : names) {
        const Bytes field = zeroPadded("Mod " + std::to_string(n), 32);
        std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>((n - 1) * RecordSize + 96));
    }
    return bytes;
}

// The space padding of record n's model (n even) turned into zeros: the same text, other bytes.
void zeroModelPadding(Bytes& bytes, int n)
{
    const auto model = bytes.begin() + static_cast<std::ptrdiff_t>((n - 1) * RecordSize + 32);
    std::fill(model + static_cast<std::ptrdiff_t>(modelOf(n).size()), model + 32, std::byte{0});
}

void writeBackup(Editor& editor, const Bytes& bytes) { writeFile(kv::history::backupPath(editor.path), bytes); }

TEST(RovintCompare, MarksTheChangedCarsAndF8GoesRoundThem)
{
    const Bytes original = carFile(82);
    Editor editor;
    Bytes current = edited(original, {5, 40});
    current[(7 - 1) * RecordSize + 150] ^= std::byte{0xFF};                  // extra, never shown
    zeroModelPadding(current, 10);
    editor.start(current);
    writeBackup(editor, original);
    trigger(editor, "Compare");
    EXPECT_TRUE(editor.dialogs.messages.empty());
    EXPECT_EQ(markedRecords(editor), (std::vector<int>{5, 7, 10, 40}));
    EXPECT_EQ(editor.list()->item(3)->text(), QStringLiteral("Mod 5"));

    struct Step {
        Qt::KeyboardModifiers modifiers;
        int record;
    };
    const Step steps[] = {{{}, 5}, {{}, 7}, {{}, 10}, {{}, 40}, {{}, 5}, {Qt::ShiftModifier, 40}, {Qt::ShiftModifier, 10}};
    for (const Step& step : steps) {
        key(editor, Qt::Key_F8, step.modifiers);
        EXPECT_EQ(editor.list()->currentRow(), step.record - 2);
        // The move is a selection: the boxes show the car.
        EXPECT_EQ(editor.text(2)->text().toStdString(), systemNameOf(step.record));
    }
    EXPECT_EQ(editor.dialogs.beeps, 0);

    trigger(editor, "EndCompare");
    EXPECT_TRUE(markedRecords(editor).empty());
    EXPECT_FALSE(command(editor, "NextChange")->isEnabled());
    EXPECT_EQ(readFile(editor.path), current);
}

TEST(RovintCompare, ASaveMarksItsCarAndRevertWritesTheOriginalBackAsOneStep)
{
    const Bytes original = carFile(82);
    Editor editor;
    Bytes current = original;
    current[(12 - 1) * RecordSize + 140] ^= std::byte{0x5A}; // extra of record 12
    editor.start(current);
    writeBackup(editor, original);
    trigger(editor, "Compare");
    EXPECT_EQ(markedRecords(editor), std::vector<int>{12});

    // A save marks its car; undo and redo take the mark with them.
    editor.clickRow(2);
    EXPECT_FALSE(command(editor, "RevertOriginal")->isEnabled()); // car 4 is as in the original
    editor.text(1)->setText(QStringLiteral("Другая"));
    QTest::mouseClick(editor.save(), Qt::LeftButton);
    EXPECT_EQ(markedRecords(editor), (std::vector<int>{4, 12}));
    key(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(markedRecords(editor), std::vector<int>{12});
    key(editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(markedRecords(editor), (std::vector<int>{4, 12}));
    const Bytes saved = readFile(editor.path);

    // The original's whole record goes back: its extra too, which no box shows.
    editor.clickRow(10);
    trigger(editor, "RevertOriginal");
    const Bytes firstReverted = readFile(editor.path);
    editor.clickRow(2);
    trigger(editor, "RevertOriginal");
    EXPECT_EQ(readFile(editor.path), original);
    EXPECT_TRUE(markedRecords(editor).empty());
    EXPECT_EQ(editor.text(1)->text(), carNameOf(4));
    EXPECT_EQ(editor.list()->item(2)->text(), carNameOf(4));
    EXPECT_FALSE(command(editor, "RevertOriginal")->isEnabled());

    // Each revert is one step of the history.
    key(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(readFile(editor.path), firstReverted);
    EXPECT_EQ(markedRecords(editor), std::vector<int>{4});
    EXPECT_EQ(editor.list()->item(2)->text(), QStringLiteral("Другая"));
    key(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(readFile(editor.path), saved);
    EXPECT_EQ(markedRecords(editor), (std::vector<int>{4, 12}));
    EXPECT_TRUE(editor.dialogs.messages.empty());
}

TEST(RovintCompare, SavesTheDifferencesAsAPatch)
{
    const Bytes original = carFile(82);
    Editor editor;
    Bytes current = edited(original, {3});
    zeroModelPadding(current, 4);
    editor.start(current);
    writeBackup(editor, original);
    trigger(editor, "Compare");
    const auto patch = editor.dir.file("mod.json");
    editor.dialogs.answerSave(qtPath(patch));
    trigger(editor, "SavePatch");
    ASSERT_EQ(editor.dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(editor.dialogs.saveRequests[0].suffix, QStringLiteral("json"));

    const Bytes bytes = readFile(patch);
    const QJsonObject root = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                                static_cast<qsizetype>(bytes.size())))
                                 .object();
    EXPECT_EQ(root.value("kvtool").toString(), QStringLiteral("carindex patch"));
    const QJsonArray changes = root.value("changes").toArray();
    ASSERT_EQ(changes.size(), 2);
    const QJsonObject name = changes[0].toObject();
    EXPECT_EQ(name.value("record").toInt(), 3);
    EXPECT_EQ(name.value("field").toString(), QStringLiteral("carName"));
    EXPECT_EQ(name.value("from").toObject().value("text").toString(), carNameOf(3));
    EXPECT_EQ(name.value("to").toObject().value("text").toString(), QStringLiteral("Mod 3"));
    // The same text with other bytes: the bytes say what the text cannot.
    const QJsonObject padding = changes[1].toObject();
    EXPECT_EQ(padding.value("field").toString(), QStringLiteral("model"));
    EXPECT_EQ(padding.value("from").toObject().value("text"), padding.value("to").toObject().value("text"));
    EXPECT_TRUE(padding.value("from").toObject().contains("bytes"));
    EXPECT_FALSE(padding.value("to").toObject().contains("bytes"));
    ASSERT_EQ(editor.dialogs.messages.size(), 1u);
    EXPECT_TRUE(editor.dialogs.messages[0].text.contains(kvapp::displayPath(qtPath(patch))));
    EXPECT_EQ(readFile(editor.path), current);

    // The same bytes as kvtool's patch of the two files.
    const auto utf8 = [](const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    };
    const KvtoolRun run =
        runKvtool({"carindex", "diff", "--format", "patch", utf8(kv::history::backupPath(editor.path)), utf8(editor.path)});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), run.out);
}

TEST(RovintCompare, AMissingOrDamagedOriginalIsToldAndNothingIsMarked)
{
    const Bytes original = carFile(82);
    Editor editor;
    editor.start(edited(original, {2}));
    const QString backup = kvapp::displayPath(qtPath(kv::history::backupPath(editor.path)));

    // No NAME.bak: the question names it; declined, nothing more happens.
    trigger(editor, "Compare");
    ASSERT_EQ(editor.dialogs.confirms.size(), 1u);
    EXPECT_TRUE(editor.dialogs.confirms[0].text.contains(backup));
    EXPECT_TRUE(editor.dialogs.openRequests.empty());
    EXPECT_FALSE(command(editor, "NextChange")->isEnabled());

    // Accepted: the file chosen in the open dialog is the original; one cut inside a record is refused.
    const auto cut = editor.dir.file("cut.def");
    writeFile(cut, Bytes(original.begin(), original.begin() + 5 * RecordSize + 3));
    editor.dialogs.answerConfirm(true);
    editor.dialogs.answerOpen(qtPath(cut));
    trigger(editor, "Compare");
    ASSERT_EQ(editor.dialogs.openRequests.size(), 1u);
    ASSERT_EQ(editor.dialogs.messages.size(), 1u);
    EXPECT_TRUE(editor.dialogs.messages[0].text.contains(kvapp::displayPath(qtPath(cut))));
    EXPECT_TRUE(editor.dialogs.messages[0].text.contains(QStringLiteral("%1 байт").arg(5 * RecordSize + 3)));
    EXPECT_TRUE(markedRecords(editor).empty());
    EXPECT_FALSE(command(editor, "SavePatch")->isEnabled());

    // A whole file chosen the same way compares; F8 with nothing marked beeps.
    const auto same = editor.dir.file("same.def");
    writeFile(same, readFile(editor.path));
    editor.dialogs.answerOpen(qtPath(same));
    trigger(editor, "CompareFile");
    ASSERT_EQ(editor.dialogs.messages.size(), 2u);
    EXPECT_TRUE(editor.dialogs.messages[1].text.contains(QStringLiteral("не отличается")));
    key(editor, Qt::Key_F8);
    EXPECT_EQ(editor.dialogs.beeps, 1);
}

} // namespace
} // namespace kvtest
