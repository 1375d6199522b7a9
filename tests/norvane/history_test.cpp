// SPDX-License-Identifier: MIT
// Undo and redo of every rewrite of the database (insertions, text changes, imports), driven
// through the window and checked byte by byte; refusals when the database changed anywhere
// outside the program or cannot be replaced. The cases the three windows share (the history
// window, typing taken back first, refusals) are one table in tests/common.
#include "norvane/atomic_commit.h"
#include "norvane/edit_text_dialog.h"
#include "norvane/import_plan_dialog.h"
#include "interchange/po.h"
#include "history/backup.h"
#include "history/file_target.h"
#include "support/file_size_limit.h"
#include "support/norvane_window_fixture.h"
#include "support/unprivileged.h"
#include "textdb_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using kvtest::Bytes;

const std::vector<kvtest::DbEntry> Database = {
    {100, "abcd"}, {5000, "First mission"}, {5001, "Second mission"}, {6000, "end"}, {6001, "after"}};

struct Session : kvtest::NorvaneWindow {
    Bytes original = kvtest::buildDb(Database);

    Session()
    {
        kvtest::writeFile(path, original);
        EXPECT_TRUE(activate());
        open(path);
    }
    Bytes disk() const { return kvtest::readFile(path); }

    void changeText(int row, const QString& text)
    {
        list()->setCurrentRow(row);
        find<QAction>("EditText")->trigger();
        // The one just opened: those closed before go only at the next turn of the event loop.
        norvane::EditTextDialog* dialog = nullptr;
        for (auto* d : window->findChildren<norvane::EditTextDialog*>("EditTextDialog"))
            if (d->isVisible())
                dialog = d;
        ASSERT_TRUE(dialog);
        dialog->findChild<QPlainTextEdit*>("TextBox")->setPlainText(text);
        QTest::mouseClick(dialog->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    }
    void keys(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // The edit dialog that closed hands the keyboard back to the window.
        EXPECT_TRUE(activate());
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key, modifiers);
    }
    void undo() { keys(Qt::Key_Z, Qt::ControlModifier); }
    void redo(bool y) { y ? keys(Qt::Key_Y, Qt::ControlModifier) : keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
};

std::vector<Bytes> randomWrites(Session& s, int count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<Bytes> states{s.disk()};
    for (int i = 0; i < count; ++i) {
        const QString text = QStringLiteral("Text %1").arg(random() % 100000);
        if (random() % 2 == 0 || s.list()->count() == 0)
            s.insert(text);
        else
            s.changeText(static_cast<int>(random() % static_cast<unsigned>(s.list()->count())), text + text);
        states.push_back(s.disk());
    }
    return states;
}

TEST(NorvaneHistory, UndoOfEveryWriteGivesTheOriginalAndRedoTheLastWrite)
{
    Session s;
    const std::vector<Bytes> states = randomWrites(s, 20, 9);
    for (std::size_t k = 1; k < states.size(); ++k)
        ASSERT_NE(states[k], states[k - 1]);
    for (std::size_t k = states.size() - 1; k-- > 0;) {
        s.undo();
        ASSERT_EQ(s.disk(), states[k]) << "undo to " << k;
    }
    EXPECT_EQ(s.disk(), s.original);
    EXPECT_EQ(s.list()->count(), 2) << "the list shows the database as it is again";
    for (std::size_t k = 1; k < states.size(); ++k) {
        s.redo(k % 2 == 0);
        ASSERT_EQ(s.disk(), states[k]) << "redo to " << k;
    }
    EXPECT_EQ(kvtest::readFile(kv::history::backupPath(s.path)), s.original);
    // Only the confirmations of the writes themselves were shown.
    for (const auto& message : s.dialogs.messages)
        EXPECT_TRUE(message.text == "All Right!" || message.text == "Text changed.") << message.text.toStdString();
}

TEST(NorvaneHistory, InsertionLineNamesTheEntryAndTheSelectionStays)
{
    Session s;
    s.list()->setCurrentRow(0);
    s.changeText(0, "Changed first");
    s.insert("Brand new");
    auto* list = s.window->findChild<QWidget*>("HistoryWindow")->findChild<QListWidget*>("HistoryList");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(),
              QStringLiteral("1. Entry 5000 changed: ID 5000: \"First mission\" → \"Changed first\""));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("2. Entry 5002 inserted: ID 5002: (none) → \"Brand new\""));
    s.list()->setCurrentRow(1);
    s.undo();
    EXPECT_EQ(s.list()->count(), 2);
    EXPECT_EQ(s.list()->currentRow(), 1) << "the mission selected before stays selected";
}

// An import of translated texts is one step: undo gives the database as it was before it.
TEST(NorvaneHistory, AnImportIsOneStepTakenBackWhole)
{
    Session s;
    s.insert("before the import");
    const Bytes inserted = s.disk();
    kvtest::TempDir elsewhere;
    const fs::path po = elsewhere.file("textdb_en.po");
    std::vector<kv::interchange::TranslationUnit> units(2);
    units[0].key = "5000";
    units[0].source = "First mission";
    units[0].translation = "Erste Mission";
    units[1].key = "5001";
    units[1].source = "Second mission";
    units[1].translation = "Zweite Mission";
    std::ofstream(po, std::ios::binary) << kv::interchange::writePo(units, {"textdb_en.def"});
    s.dialogs.answerOpen(QString::fromStdU16String(po.u16string()));
    s.find<QAction>("ImportTexts")->trigger();
    auto* plan = s.window->findChild<norvane::ImportPlanDialog*>("ImportPlanDialog");
    ASSERT_TRUE(plan);
    QTest::mouseClick(plan->findChild<QPushButton*>("ImportButton"), Qt::LeftButton);
    const Bytes imported = s.disk();
    ASSERT_NE(imported, inserted);
    auto* list = s.window->findChild<QWidget*>("HistoryWindow")->findChild<QListWidget*>("HistoryList");
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->item(2)->text().startsWith(QStringLiteral("2. 2 entries changed"))) << list->item(2)->text().toStdString();
    s.undo();
    EXPECT_EQ(s.disk(), inserted);
    s.undo();
    EXPECT_EQ(s.disk(), s.original);
    s.redo(true);
    s.redo(false);
    EXPECT_EQ(s.disk(), imported);
}

// A byte changed anywhere, also far from what the step changed, refuses the undo of a rewrite:
// nothing is written.
TEST(NorvaneHistory, UndoIsRefusedWhenTheDatabaseChangedAnywhere)
{
    Session s;
    s.insert("inserted");
    Bytes changed = s.disk();
    changed[4] = std::byte{0x55}; // the 4 bytes at offset 4 that no write touches
    kvtest::writeFile(s.path, changed);
    const std::size_t shown = s.dialogs.messages.size();
    s.undo();
    ASSERT_EQ(s.dialogs.messages.size(), shown + 1);
    EXPECT_TRUE(s.dialogs.messages.back().text.contains("changed outside the program")) << s.dialogs.messages.back().text.toStdString();
    EXPECT_EQ(s.disk(), changed);
}

// A redo that does not fit on the disk is told, leaves the database whole and the history as it
// was; with room again it goes through.
TEST(NorvaneHistory, RedoOnAFullDiskIsToldAndLeavesTheDatabase)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    Session s;
    s.insert("a longer inserted text");
    const Bytes inserted = s.disk();
    s.undo();
    ASSERT_EQ(s.disk(), s.original);
    const std::size_t shown = s.dialogs.messages.size();
    {
        kvtest::FileSizeLimit full(s.original.size());
        s.redo(true);
    }
    ASSERT_EQ(s.dialogs.messages.size(), shown + 1);
    EXPECT_TRUE(s.dialogs.messages.back().text.contains("cannot be written")) << s.dialogs.messages.back().text.toStdString();
    EXPECT_EQ(s.disk(), s.original);
    s.redo(true);
    EXPECT_EQ(s.disk(), inserted);
}

#ifdef __unix__
// The database in a folder that cannot be written: the undo through the atomic commit is
// refused, the database stays whole.
TEST(NorvaneHistory, UndoInAReadOnlyFolderIsRefusedAndLeavesTheDatabase)
{
    kvtest::TempDir dir;
    const fs::path path = dir.file("textdb.def");
    const Bytes before = kvtest::buildDb(Database);
    const Bytes after = kvtest::buildDb({{100, "abcd"}, {5000, "Other"}, {5001, "Second mission"}, {6000, "end"}, {6001, "after"}});
    kvtest::writeFile(path, after);
    using P = fs::perms;
    fs::permissions(path, P::owner_read | P::owner_write | P::group_read | P::others_read);
    fs::permissions(dir.path(), P::owner_read | P::owner_exec | P::group_read | P::group_exec | P::others_read | P::others_exec);
    kvtest::asUnprivilegedUser({dir.path(), path}, [&] {
        kv::history::WriteHistory history;
        history.record(kv::history::replacedStep(before, after));
        kv::history::ReplacedFile file(path, [](const fs::path& p, std::span<const std::byte> bytes) -> kv::Expected<void, std::u16string> {
            auto done = norvane::commitAtomically(p, bytes);
            if (!done)
                return kv::unexpected(done.error().reason);
            return {};
        });
        const auto undone = history.undo(file);
        ASSERT_FALSE(undone);
        EXPECT_EQ(undone.error().kind, kv::history::HistoryErrorKind::WriteFailed);
        EXPECT_TRUE(undone.error().restored);
        EXPECT_FALSE(undone.error().reason.empty());
        EXPECT_EQ(history.applied(), 1u);
    });
    fs::permissions(dir.path(), P::owner_all);
    EXPECT_EQ(kvtest::readFile(path), after);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
#endif

} // namespace
