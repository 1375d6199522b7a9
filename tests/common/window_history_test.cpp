// SPDX-License-Identifier: MIT
// The history of the three windows' writes, one table over a driver per tool: the history
// window and its jump to a step, Ctrl+Z in a box with typing of its own, and the undo refused
// when the file changed outside, is gone or is read-only. Each window's own cases stand beside
// its window's tests.
#include "history/backup.h"
#include "support/window_tools.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

// What each window words in its own language, in the table's tool order.
struct Words {
    const char* kolvex;
    const char* rovint;
    const char* norvane;
    const char* of(int which) const { return which == 0 ? kolvex : which == 1 ? rovint : norvane; }
};

const Words HistoryTitle = {"История изменений", "История изменений", "History"};
// What a window tells after each write of the driver ("" when it tells nothing).
const Words WriteConfirmed = {"", "", "All Right!"};
// Part of the history line of the driver's write.
const Words StepLine = {"Объект № 0", "Машина №", "Entry "};

struct Opened {
    Desk d;
    Bytes original;
    explicit Opened(int which)
    {
        setUp(d, which);
        original = d.tool->fixture();
        writeFile(d.file, original);
        d.tool->open(d.file);
        d.tool->dialogs().messages.clear();
    }
    // Writes count times; the file after each write, the one before first.
    std::vector<Bytes> writes(int count)
    {
        std::vector<Bytes> states{readFile(d.file)};
        for (int i = 0; i < count; ++i) {
            d.tool->write();
            states.push_back(readFile(d.file));
        }
        return states;
    }
};

TEST(WindowHistory, ChoosingAStepInTheHistoryWindowGoesToIt)
{
    for (int which = 0; which < ToolCount; ++which) {
        Opened o(which);
        SCOPED_TRACE(o.d.tool->name());
        const std::vector<Bytes> states = o.writes(5);
        // The list's context menu holds the history window, and so does Ctrl+H.
        auto* list1 = o.d.tool->window()->findChild<QListWidget*>(QStringLiteral("List1"));
        ASSERT_TRUE(list1);
        const QList<QAction*> menu = list1->actions();
        EXPECT_TRUE(std::any_of(menu.begin(), menu.end(), [](QAction* a) { return a->objectName() == "HistoryAction"; }));
        EXPECT_EQ(list1->contextMenuPolicy(), Qt::ActionsContextMenu);
        o.d.tool->keys(Qt::Key_H, Qt::ControlModifier);
        auto* history = o.d.tool->window()->findChild<QWidget*>(QStringLiteral("HistoryWindow"));
        ASSERT_TRUE(history && history->isVisible());
        EXPECT_EQ(history->windowTitle(), QString::fromUtf8(HistoryTitle.of(which)));
        auto* list = history->findChild<QListWidget*>(QStringLiteral("HistoryList"));
        auto* goTo = history->findChild<QPushButton*>(QStringLiteral("HistoryGoTo"));
        ASSERT_TRUE(list && goTo);
        ASSERT_EQ(list->count(), 6);
        for (int row = 1; row < list->count(); ++row) {
            EXPECT_TRUE(list->item(row)->text().contains(QString::fromUtf8(StepLine.of(which))))
                << list->item(row)->text().toStdString();
            EXPECT_TRUE(list->item(row)->text().contains(QStringLiteral(" → "))) << list->item(row)->text().toStdString();
        }
        for (int row : {3, 0, 5, 1, 2}) {
            list->setCurrentRow(row);
            QTest::mouseClick(goTo, Qt::LeftButton);
            ASSERT_EQ(readFile(o.d.file), states[static_cast<std::size_t>(row)]) << "row " << row;
        }
        EXPECT_EQ(readFile(kv::history::backupPath(o.d.file)), o.original);
        // Only the confirmations of the writes themselves were shown.
        for (const auto& told : o.d.tool->dialogs().messages)
            EXPECT_EQ(told.text, QString::fromUtf8(WriteConfirmed.of(which)));
    }
}

// In a box with typing of its own, Ctrl+Z takes back the typing first; then the write.
TEST(WindowHistory, CtrlZInABoxTakesBackItsTypingFirst)
{
    for (int which = 0; which < ToolCount; ++which) {
        Opened o(which);
        SCOPED_TRACE(o.d.tool->name());
        o.d.tool->write();
        const Bytes written = readFile(o.d.file);
        ASSERT_NE(written, o.original);
        QLineEdit* box = o.d.tool->typingBox();
        ASSERT_TRUE(box);
        box->setFocus();
        const QString before = box->text();
        QTest::keyClicks(box, QStringLiteral("99"));
        ASSERT_EQ(box->text(), before + QStringLiteral("99"));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->text(), before);
        EXPECT_EQ(readFile(o.d.file), written) << "the typing went, not the write";
        // Nothing typed is left to take back: the window's undo takes the write back.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(readFile(o.d.file), o.original);
        EXPECT_EQ(box->text(), before);
    }
}

struct Outside {
    const char* name;
    const char* told; // what the window tells, in either language
    // Done to the file after the write; the file's bytes then.
    std::function<void(const fs::path& file, const Bytes& original)> change;
};

const std::vector<Outside>& outsides()
{
    static const std::vector<Outside> rows = {
        // A byte that the write changed, changed again by another program.
        {"changed in what the write wrote", "изменён вне программы|changed outside the program",
         [](const fs::path& file, const Bytes& original) {
             Bytes bytes = readFile(file);
             std::size_t at = 0;
             for (std::size_t i = 0; i < std::min(bytes.size(), original.size()); ++i)
                 if (bytes[i] != original[i])
                     at = i;
             bytes[at] ^= std::byte{0x21};
             writeFile(file, bytes);
         }},
#ifndef _WIN32
        // Taken away while the window holds it open.
        {"removed", "не найден|cannot be read", [](const fs::path& file, const Bytes&) { fs::remove(file); }},
#endif
        {"read-only", "только для чтения|read-only",
         [](const fs::path& file, const Bytes&) {
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         }},
    };
    return rows;
}

// The undo writes nothing and says why; the history stays, so the undo goes through once the file
// can be written again.
TEST(WindowHistory, UndoIsRefusedAndToldWhenTheFileChangedOutsideOrCannotBeWritten)
{
    for (int which = 0; which < ToolCount; ++which)
        for (const Outside& outside : outsides()) {
            Opened o(which);
            SCOPED_TRACE(std::string(o.d.tool->name()) + ", " + outside.name);
            o.d.tool->write();
            outside.change(o.d.file, o.original);
            const bool there = fs::exists(o.d.file);
            const Bytes now = there ? readFile(o.d.file) : Bytes{};
            const std::size_t told = o.d.tool->told();
            o.d.tool->undo();
            ASSERT_EQ(o.d.tool->told(), told + 1);
            EXPECT_TRUE(toldOneOf(o.d.tool->lastTold(), outside.told)) << o.d.tool->lastTold().toStdString();
            EXPECT_TRUE(toldOneOf(o.d.tool->lastTold(), "ичего не записано|othing was written|othing was changed"))
                << o.d.tool->lastTold().toStdString();
            if (!there) {
                EXPECT_FALSE(fs::exists(o.d.file));
                continue;
            }
            EXPECT_EQ(readFile(o.d.file), now) << "nothing was written";
            fs::permissions(o.d.file, fs::perms::owner_read | fs::perms::owner_write);
            if (std::string_view(outside.name) == "read-only") {
                o.d.tool->undo();
                EXPECT_EQ(readFile(o.d.file), o.original);
            }
        }
}

} // namespace
} // namespace kvtest
