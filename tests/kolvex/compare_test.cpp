// SPDX-License-Identifier: MIT
// "Compare with the original" in the collision-tree editor: the marks of the objects, records and
// fields that differ from NAME.bak (the original value in the field's tooltip), F8 and Shift+F8,
// taking a record back as one undoable step, the patch, and the originals that cannot be compared.
#include "common/compare_marks.h"
#include "common/qt_text.h"
#include "history/backup.h"
#include "kvtool_harness.h"
#include "support/tree_fixture.h"
#include "window_driver.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <filesystem>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

QString q(const char* s) { return QString::fromUtf8(s); }

std::string pathText(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

constexpr std::size_t PropertyOffset = 3; // the U8 of every kind, box 0 of every pane

struct Session {
    TempDir dir;
    fs::path path = dir.file("tree.klz");
    TreeFixture tree;
    Bytes original;
    Bytes current;
    WindowDriver ui;

    // Objects 0, 1 and 2; object 0 has spheres 0 and 2 and faces 0 and 2, object 1 face 1 and
    // sphere 1, object 2 nothing. The current tree changes sphere 2's property and face 1's property.
    Session(bool withBackup = true)
    {
        tree.names = {"first", "second", "third"};
        for (PrimitiveKind k : kv::klz::AllKinds)
            tree.of(k) = {0, 1, 0};
        original = tree.bytes();
        current = original;
        current[tree.recordOffset(PrimitiveKind::Sphere, 2) + PropertyOffset] = std::byte{200};
        current[tree.recordOffset(PrimitiveKind::Face, 1) + PropertyOffset] = std::byte{201};
        writeFile(path, current);
        if (withBackup)
            writeFile(kv::history::backupPath(path), original);
        ui.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&ui.window()));
        ui.open(path);
    }
    QAction* command(const char* name)
    {
        for (QAction* action : ui.list(q("List1"))->actions())
            if (action->objectName() == QLatin1String(name))
                return action;
        ADD_FAILURE() << "no context menu command " << name;
        return nullptr;
    }
    void trigger(const char* name)
    {
        QAction* action = command(name);
        ASSERT_TRUE(action && action->isEnabled()) << name;
        action->trigger();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &ui.window(), k, modifiers);
    }
    std::vector<int> marked(const char* list)
    {
        std::vector<int> rows;
        QListWidget* l = ui.list(q(list));
        for (int row = 0; row < l->count(); ++row) {
            QListWidgetItem* item = l->item(row);
            EXPECT_EQ(item->font().bold() && item->font().underline(), kvapp::isMarked(item)) << list << row;
            EXPECT_EQ(item->foreground().color() == kvapp::ChangedColour, kvapp::isMarked(item)) << list << row;
            if (kvapp::isMarked(item))
                rows.push_back(row);
        }
        return rows;
    }
    // Where the window stands: the object, the shown pane's list and its selected item.
    std::tuple<int, QString, int> place()
    {
        for (const char* list : {"List2", "List3", "List4", "List5", "List6", "List7"}) {
            QListWidget* l = ui.list(q(list));
            if (l->isVisible())
                return {ui.list(q("List1"))->currentRow(), q(list), l->selectedItems().isEmpty() ? -1 : l->currentRow()};
        }
        return {ui.list(q("List1"))->currentRow(), QString(), -1};
    }
};

TEST(KolvexCompare, MarksObjectsRecordsAndFieldsAndF8GoesThroughTheChangedRecords)
{
    Session s;
    s.trigger("Compare");
    EXPECT_TRUE(s.ui.dialogs.messages.empty());
    EXPECT_EQ(s.marked("List1"), (std::vector<int>{0, 1}));

    // F8 from nowhere: object 0, its sphere 2 (the second sphere of the object); the field shows
    // the original's value in its tooltip.
    s.key(Qt::Key_F8);
    EXPECT_EQ(s.place(), std::make_tuple(0, q("List7"), 1));
    EXPECT_EQ(s.marked("List7"), std::vector<int>{1});
    EXPECT_TRUE(s.marked("List2").empty());
    QLineEdit* property = s.ui.box(q("Text5(0)"));
    EXPECT_EQ(property->text(), q("200"));
    EXPECT_TRUE(property->font().bold() && property->font().underline());
    EXPECT_EQ(property->palette().color(QPalette::Text), kvapp::ChangedColour);
    const auto originalProperty = static_cast<int>(s.original[s.tree.recordOffset(PrimitiveKind::Sphere, 2) + PropertyOffset]);
    EXPECT_EQ(property->toolTip(), q("Оригинал: ") + QString::number(originalProperty));
    QLineEdit* other = s.ui.box(q("Text5(1)"));
    EXPECT_FALSE(other->font().underline());
    EXPECT_TRUE(other->toolTip().isEmpty());
    // The unchanged sphere shows no mark in its boxes.
    s.ui.clickItem(q("List7"), 0);
    EXPECT_FALSE(property->font().underline());
    EXPECT_TRUE(property->toolTip().isEmpty());

    // From the unchanged sphere 0 on: sphere 2, face 1 of object 1, round to sphere 2, and back.
    const std::tuple<int, QString, int> sphere{0, q("List7"), 1};
    const std::tuple<int, QString, int> face{1, q("List2"), 0};
    const std::pair<Qt::KeyboardModifiers, std::tuple<int, QString, int>> steps[] = {
        {{}, sphere}, {{}, face}, {{}, sphere}, {Qt::ShiftModifier, face}, {Qt::ShiftModifier, sphere}};
    for (const auto& [modifiers, stop] : steps) {
        s.key(Qt::Key_F8, modifiers);
        EXPECT_EQ(s.place(), stop);
    }
    EXPECT_TRUE(property->font().underline()); // sphere 2 shown again
    EXPECT_EQ(s.ui.dialogs.beeps, 0);

    s.trigger("EndCompare");
    EXPECT_TRUE(s.marked("List1").empty());
    EXPECT_TRUE(s.marked("List7").empty());
    EXPECT_FALSE(property->font().underline());
    EXPECT_EQ(readFile(s.path), s.current);
}

TEST(KolvexCompare, SaveAndUndoMoveTheMarksAndRevertIsOneUndoableWrite)
{
    Session s;
    s.trigger("Compare");
    // A save that gives sphere 0 of object 0 another property marks it.
    s.ui.clickItem(q("List1"), 0);
    s.ui.click(q("Command7"));
    s.ui.clickItem(q("List7"), 0);
    EXPECT_FALSE(s.command("RevertOriginal")->isEnabled());
    s.ui.type(q("Text5(0)"), q("9"));
    s.ui.click(q("Command17"));
    EXPECT_EQ(s.marked("List7"), (std::vector<int>{0, 1}));
    s.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(readFile(s.path), s.current);
    EXPECT_EQ(s.marked("List7"), std::vector<int>{1});
    s.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(s.marked("List7"), (std::vector<int>{0, 1}));
    const Bytes saved = readFile(s.path);

    // Revert both spheres of object 0 (the boxes show what the file holds then), and face 1 of object 1.
    for (int item : {0, 1}) {
        s.ui.clickItem(q("List7"), item);
        s.trigger("RevertOriginal");
    }
    EXPECT_TRUE(s.marked("List7").empty());
    EXPECT_EQ(s.ui.text(q("Text5(0)")),
              QString::number(static_cast<int>(s.original[s.tree.recordOffset(PrimitiveKind::Sphere, 2) + PropertyOffset])));
    EXPECT_EQ(s.marked("List1"), std::vector<int>{1});
    s.ui.clickItem(q("List1"), 1);
    s.ui.click(q("Command4"));
    s.ui.clickItem(q("List2"), 0);
    s.trigger("RevertOriginal");
    EXPECT_EQ(readFile(s.path), s.original);
    EXPECT_TRUE(s.marked("List1").empty());
    EXPECT_FALSE(s.command("RevertOriginal")->isEnabled());
    s.key(Qt::Key_F8);
    EXPECT_EQ(s.ui.dialogs.beeps, 1); // nothing differs any more

    // Each revert is one step: three undos give the saved file back, with its marks.
    for (int i = 0; i < 3; ++i)
        s.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(readFile(s.path), saved);
    EXPECT_EQ(s.marked("List1"), (std::vector<int>{0, 1}));
    EXPECT_TRUE(s.ui.dialogs.messages.empty());
}

TEST(KolvexCompare, SavesTheFieldDifferencesAsAPatch)
{
    Session s;
    s.trigger("Compare");
    const fs::path patch = s.dir.file("mod.json");
    s.ui.dialogs.answerSave(qpath(patch));
    s.trigger("SavePatch");
    const Bytes bytes = readFile(patch);
    const QJsonObject root =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))).object();
    EXPECT_EQ(root.value("kvtool").toString(), q("klz patch"));
    QStringList changes;
    for (const QJsonValue& change : root.value("changes").toArray()) {
        const QJsonObject c = change.toObject();
        changes << QStringLiteral("%1 %2 %3 %4 %5 -> %6")
                       .arg(c.value("object").toInt())
                       .arg(c.value("kind").toString())
                       .arg(c.value("record").toInt())
                       .arg(c.value("field").toString())
                       .arg(c.value("from").toInt())
                       .arg(c.value("to").toInt());
    }
    changes.sort();
    const auto was = [&s](PrimitiveKind kind, int j) {
        return QString::number(static_cast<int>(s.original[s.tree.recordOffset(kind, static_cast<std::size_t>(j)) + PropertyOffset]));
    };
    EXPECT_EQ(changes, (QStringList{q("0 Sphere 2 property ") + was(PrimitiveKind::Sphere, 2) + q(" -> 200"),
                                    q("1 Face 1 property ") + was(PrimitiveKind::Face, 1) + q(" -> 201")}));
    ASSERT_EQ(s.ui.dialogs.messages.size(), 1u);
    EXPECT_TRUE(s.ui.dialogs.messages[0].text.contains(kvapp::displayPath(qpath(patch))));

    // The same bytes as kvtool's patch of the two files.
    const fs::path backup = kv::history::backupPath(s.path);
    const KvtoolRun run = runKvtool({"klz", "diff", "--format", "patch", pathText(backup), pathText(s.path)});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), run.out);
}

TEST(KolvexCompare, AMissingOrDamagedOriginalIsToldAndNothingIsMarked)
{
    Session s(false);
    const QString backup = kvapp::displayPath(qpath(kv::history::backupPath(s.path)));
    s.trigger("Compare");
    ASSERT_EQ(s.ui.dialogs.confirms.size(), 1u);
    EXPECT_TRUE(s.ui.dialogs.confirms[0].text.contains(backup));
    EXPECT_FALSE(s.command("NextChange")->isEnabled());

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"cut inside its last section", Bytes(s.original.begin(), s.original.end() - 5)},
        {"no tree at all", Bytes(10, std::byte{0x41})},
    };
    for (const Case& c : cases) {
        const fs::path damaged = s.dir.file("damaged.klz");
        writeFile(damaged, c.bytes);
        s.ui.dialogs.messages.clear();
        s.ui.dialogs.answerConfirm(true);
        s.ui.dialogs.answerOpen(qpath(damaged));
        s.trigger("Compare");
        ASSERT_EQ(s.ui.dialogs.messages.size(), 1u) << c.what;
        EXPECT_TRUE(s.ui.dialogs.messages[0].text.contains(kvapp::displayPath(qpath(damaged)))) << c.what;
        EXPECT_TRUE(s.marked("List1").empty()) << c.what;
        EXPECT_FALSE(s.command("SavePatch")->isEnabled()) << c.what;
    }

    // Another tree loaded ends a comparison.
    const fs::path good = s.dir.file("original.klz");
    writeFile(good, s.original);
    s.ui.dialogs.answerOpen(qpath(good));
    s.trigger("CompareFile");
    EXPECT_EQ(s.marked("List1"), (std::vector<int>{0, 1}));
    s.ui.open(good);
    EXPECT_TRUE(s.marked("List1").empty());
    EXPECT_FALSE(s.command("NextChange")->isEnabled());
}

} // namespace
} // namespace kvtest
