// SPDX-License-Identifier: MIT
// "Compare with the original" in the mission list: the marks of the missions whose text differs from
// NAME.bak (or a chosen database) or that it lacks, F8 and Shift+F8, taking a text back as one
// undoable step, the patch, the originals that cannot be compared, and another database opened.
#include "common/compare_marks.h"
#include "common/qt_text.h"
#include "history/backup.h"
#include "kvtool_harness.h"
#include "support/norvane_window_fixture.h"
#include "textdb_fixture.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using kvtest::Bytes;
using kvtest::DbEntry;

const std::vector<DbEntry> Original = {
    {100, "menu"}, {5000, "First mission"}, {5001, "Second mission"}, {6000, "end"}, {6001, "after"}};

struct Session : kvtest::NorvaneWindow {
    // Opens current as the database, with original as its NAME.bak unless empty.
    Session(const std::vector<DbEntry>& current, const std::vector<DbEntry>& original)
    {
        kvtest::writeFile(path, kvtest::buildDb(current));
        if (!original.empty())
            kvtest::writeFile(kv::history::backupPath(path), kvtest::buildDb(original));
        EXPECT_TRUE(activate());
        open(path);
    }
    QString shownId() { return box("Text4")->text(); }
    QAction* command(const char* name)
    {
        for (QAction* action : list()->actions())
            if (action->objectName() == QLatin1String(name))
                return action;
        throw std::runtime_error(std::string("no context menu command ") + name);
    }
    void trigger(const char* name)
    {
        ASSERT_TRUE(command(name)->isEnabled()) << name;
        command(name)->trigger();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), k, modifiers);
    }
    // The ids of the marked missions.
    std::vector<int> marked()
    {
        std::vector<int> ids;
        for (int row = 0; row < list()->count(); ++row) {
            QListWidgetItem* item = list()->item(row);
            // Underlined as well as coloured: the list's face is bold already.
            EXPECT_EQ(item->font().underline(), kvapp::isMarked(item)) << row;
            EXPECT_EQ(item->foreground().color() == kvapp::ChangedColour, kvapp::isMarked(item)) << row;
            if (kvapp::isMarked(item))
                ids.push_back(5000 + row);
        }
        return ids;
    }
    Bytes disk() const { return kvtest::readFile(path); }
};

// The original with a mission inserted before the end marker and the text of 5001 changed.
const std::vector<DbEntry> Modded = {{100, "menu"},  {5000, "First mission"}, {5001, "Second, better"},
                                     {5002, "New"},  {6000, "end"},           {6001, "after"}};

TEST(NorvaneCompare, MarksChangedAndNewMissionsAndF8GoesRoundThem)
{
    Session s(Modded, Original);
    EXPECT_FALSE(s.command("NextChange")->isEnabled());
    s.trigger("Compare");
    EXPECT_TRUE(s.dialogs.messages.empty());
    EXPECT_EQ(s.marked(), (std::vector<int>{5001, 5002}));
    EXPECT_EQ(s.list()->item(1)->text(), QStringLiteral("Second, better"));

    // The load selected the last mission, 5002.
    struct Step {
        Qt::KeyboardModifiers modifiers;
        QString id;
    };
    const Step steps[] = {{{}, "5001"}, {{}, "5002"}, {Qt::ShiftModifier, "5001"}, {Qt::ShiftModifier, "5002"}};
    for (const Step& step : steps) {
        s.key(Qt::Key_F8, step.modifiers);
        EXPECT_EQ(s.shownId(), step.id);
    }

    s.trigger("EndCompare");
    EXPECT_TRUE(s.marked().empty());
    EXPECT_FALSE(s.command("SavePatch")->isEnabled());
}

TEST(NorvaneCompare, RevertWritesTheOriginalTextBackAsOneStep)
{
    Session s(Modded, Original);
    const Bytes modded = s.disk();
    s.trigger("Compare");
    s.list()->setCurrentRow(1);
    s.trigger("RevertOriginal");
    std::vector<DbEntry> reverted = Modded;
    reverted[2].text = "Second mission";
    EXPECT_EQ(s.disk(), kvtest::buildDb(reverted));
    EXPECT_EQ(s.marked(), std::vector<int>{5002});
    EXPECT_EQ(s.shownId(), QStringLiteral("5001"));

    // A new mission has no original text: told, nothing written.
    s.list()->setCurrentRow(2);
    s.trigger("RevertOriginal");
    ASSERT_EQ(s.dialogs.messages.size(), 1u);
    EXPECT_TRUE(s.dialogs.messages[0].text.contains(QStringLiteral("5002")));
    EXPECT_EQ(s.disk(), kvtest::buildDb(reverted));

    ASSERT_TRUE(s.activate());
    s.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.disk(), modded);
    EXPECT_EQ(s.marked(), (std::vector<int>{5001, 5002}));
}

TEST(NorvaneCompare, SavesChangedTextsAsAPatchAndRefusesOneWithNewEntries)
{
    std::vector<DbEntry> changed = Original;
    changed[0].text = "Menu\r\n\"quoted\"";
    changed[1].text = "First, again";
    Session s(changed, Original);
    s.trigger("Compare");
    EXPECT_EQ(s.marked(), std::vector<int>{5000}); // entry 100 differs too, but is no mission
    const fs::path patch = s.dir.file("mod.json");
    s.dialogs.answerSave(kvtest::qtPath(patch));
    s.trigger("SavePatch");
    const Bytes bytes = kvtest::readFile(patch);
    const QJsonObject root =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))).object();
    EXPECT_EQ(root.value("kvtool").toString(), QStringLiteral("textdb patch"));
    const QJsonArray changes = root.value("changes").toArray();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].toObject().value("key").toString(), QStringLiteral("100"));
    EXPECT_EQ(changes[0].toObject().value("from").toString(), QStringLiteral("menu"));
    EXPECT_EQ(changes[0].toObject().value("to").toString(), QStringLiteral("Menu\r\n\"quoted\""));
    EXPECT_EQ(changes[1].toObject().value("key").toString(), QStringLiteral("5000"));
    EXPECT_EQ(changes[1].toObject().value("to").toString(), QStringLiteral("First, again"));
    // The same bytes as kvtool's patch of the two databases.
    const auto utf8 = [](const fs::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    };
    const kvtest::KvtoolRun run =
        kvtest::runKvtool({"textdb", "diff", "--format", "patch", utf8(kv::history::backupPath(s.path)), utf8(s.path)});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), run.out);

    // A database with an entry that the original lacks gives no patch.
    Session added(Modded, Original);
    added.trigger("Compare");
    added.trigger("SavePatch");
    EXPECT_TRUE(added.dialogs.saveRequests.empty());
    ASSERT_EQ(added.dialogs.messages.size(), 1u);
    EXPECT_TRUE(added.dialogs.messages[0].text.contains(QStringLiteral("5002")));
}

TEST(NorvaneCompare, AMissingOrDamagedOriginalIsToldAndAnotherDatabaseEndsTheComparison)
{
    Session s(Modded, {});
    const QString backup = kvapp::displayPath(kv::history::backupPath(s.path));
    s.trigger("Compare");
    ASSERT_EQ(s.dialogs.confirms.size(), 1u);
    EXPECT_TRUE(s.dialogs.confirms[0].text.contains(backup));
    EXPECT_EQ(s.dialogs.openRequests.size(), 1u); // the database's own
    EXPECT_FALSE(s.command("NextChange")->isEnabled());

    // A file whose header claims more entries than it holds.
    const fs::path damaged = s.dir.file("damaged.def");
    Bytes bytes = kvtest::buildDb(Original);
    bytes[0] = std::byte{0x70};
    kvtest::writeFile(damaged, bytes);
    s.dialogs.answerOpen(kvtest::qtPath(damaged));
    s.trigger("CompareFile");
    ASSERT_EQ(s.dialogs.messages.size(), 1u);
    EXPECT_TRUE(s.dialogs.messages[0].text.contains(kvapp::displayPath(damaged)));
    EXPECT_TRUE(s.marked().empty());
    EXPECT_FALSE(s.command("SavePatch")->isEnabled());

    const fs::path original = s.dir.file("original.def");
    kvtest::writeFile(original, kvtest::buildDb(Original));
    s.dialogs.answerOpen(kvtest::qtPath(original));
    s.trigger("CompareFile");
    EXPECT_EQ(s.marked(), (std::vector<int>{5001, 5002}));
    s.open(original);
    EXPECT_TRUE(s.marked().empty());
    EXPECT_FALSE(s.command("NextChange")->isEnabled());
}

} // namespace
