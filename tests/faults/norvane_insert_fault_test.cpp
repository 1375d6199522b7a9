// SPDX-License-Identifier: MIT
// The mission tool's insertion, text change and import of translations on a disk that fills up while the new database is
// written (a file size limit, which binds root as well): the failure is reported, the database,
// the list and the directory stay as they were, and the same operation goes through once there is
// room again.
#include "norvane/edit_text_dialog.h"
#include "norvane/import_plan_dialog.h"
#include "norvane/main_window.h"

#include "interchange/po.h"
#include "support/file_size_limit.h"
#include "support/scripted_dialogs.h"
#include "textdb_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

std::vector<fs::path> filesIn(const fs::path& dir)
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
        out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// The database and the backup its first write made, holding the database as it was.
const std::vector<fs::path> DatabaseAndBackup{"textdb_en.def", "textdb_en.def.bak"};

// The window with a database opened through its menu.
struct OpenedWindow {
    kvtest::ScriptedDialogs dialogs;
    norvane::MainWindow window{dialogs};
    QListWidget* list = nullptr;

    explicit OpenedWindow(const fs::path& path)
    {
        window.show();
        dialogs.answerOpen(QString::fromStdString(path.string()));
        window.findChild<QAction*>("tb")->trigger();
        list = window.findChild<QListWidget*>("List1");
    }
};

TEST(NorvaneFullDisk, FailedCommitIsReportedAndLeavesEverything)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    kvtest::TempDir dir;
    const auto path = dir.file("textdb_en.def");
    const auto db = kvtest::buildDb({{100, "abcd"}, {5000, "First mission"}, {6000, "end"}, {6001, "after"}});
    kvtest::writeFile(path, db);

    OpenedWindow opened(path);
    auto& [dialogs, window, list] = opened;
    auto* text = window.findChild<QLineEdit*>("Text1");
    auto* insert = window.findChild<QPushButton*>("Command1");
    ASSERT_TRUE(list && text && insert);
    const QStringList listed = items(list);
    ASSERT_EQ(listed, QStringList{"First mission"});
    ASSERT_TRUE(dialogs.messages.empty());

    text->setText("new text");
    {
        // Room for a file as long as the old database, not for the longer new one.
        kvtest::FileSizeLimit full(db.size());
        QTest::mouseClick(insert, Qt::LeftButton);
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("writing the database")) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains("Nothing was changed.")) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(kvtest::readFile(path), db);
    EXPECT_EQ(filesIn(dir.path()), DatabaseAndBackup) << "no temporary file is left";
    EXPECT_EQ(kvtest::readFile(dir.file("textdb_en.def.bak")), db);
    EXPECT_EQ(items(list), listed);

    QTest::mouseClick(insert, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text, "All Right!");
    EXPECT_EQ(items(list), (QStringList{"First mission", "new text"}));
    EXPECT_EQ(kvtest::readFile(path).size(), db.size() + 8 + 8 + 1);
}

TEST(NorvaneFullDisk, FailedTextChangeIsReportedAndKeepsTheDialog)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    kvtest::TempDir dir;
    const auto path = dir.file("textdb_en.def");
    const auto db = kvtest::buildDb({{100, "abcd"}, {5000, "First mission"}, {6000, "end"}, {6001, "after"}});
    kvtest::writeFile(path, db);

    OpenedWindow opened(path);
    auto& [dialogs, window, list] = opened;
    ASSERT_TRUE(list);
    ASSERT_EQ(items(list), QStringList{"First mission"});
    window.findChild<QAction*>("EditText")->trigger();
    auto* dialog = window.findChild<norvane::EditTextDialog*>("EditTextDialog");
    ASSERT_TRUE(dialog);
    auto* text = dialog->findChild<QPlainTextEdit*>("TextBox");
    auto* ok = dialog->findChild<QPushButton*>("OkButton");
    ASSERT_TRUE(text && ok);
    text->setPlainText("The first mission, with a longer text");
    {
        kvtest::FileSizeLimit full(db.size());
        QTest::mouseClick(ok, Qt::LeftButton);
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("writing the database")) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains("Nothing was changed.")) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(kvtest::readFile(path), db);
    EXPECT_EQ(filesIn(dir.path()), DatabaseAndBackup) << "no temporary file is left";
    EXPECT_EQ(kvtest::readFile(dir.file("textdb_en.def.bak")), db);
    EXPECT_EQ(items(list), QStringList{"First mission"});
    EXPECT_TRUE(dialog->isVisible());

    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text, "Text changed.");
    EXPECT_EQ(items(list), QStringList{"The first mission, with a longer text"});
    EXPECT_EQ(kvtest::readFile(path),
              kvtest::buildDb({{100, "abcd"}, {5000, "The first mission, with a longer text"}, {6000, "end"}, {6001, "after"}}));
}

TEST(NorvaneFullDisk, FailedImportIsReportedAndKeepsThePlan)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    kvtest::TempDir dir;
    kvtest::TempDir elsewhere;
    const auto path = dir.file("textdb_en.def");
    const auto db = kvtest::buildDb({{100, "abcd"}, {5000, "First mission"}, {6000, "end"}, {6001, "after"}});
    kvtest::writeFile(path, db);
    const auto po = elsewhere.file("textdb_en.po");
    std::vector<kv::interchange::TranslationUnit> units(1);
    units[0].key = "5000";
    units[0].source = "First mission";
    units[0].translation = "The first mission, translated at length";
    std::ofstream(po, std::ios::binary) << kv::interchange::writePo(units, {"textdb_en.def"});

    OpenedWindow opened(path);
    auto& [dialogs, window, list] = opened;
    ASSERT_TRUE(list);
    dialogs.answerOpen(QString::fromStdString(po.string()));
    window.findChild<QAction*>("ImportTexts")->trigger();
    auto* plan = window.findChild<norvane::ImportPlanDialog*>("ImportPlanDialog");
    ASSERT_TRUE(plan);
    auto* import = plan->findChild<QPushButton*>("ImportButton");
    ASSERT_TRUE(import && import->isEnabled());
    {
        kvtest::FileSizeLimit full(db.size());
        QTest::mouseClick(import, Qt::LeftButton);
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("writing the database")) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains("Nothing was changed.")) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(kvtest::readFile(path), db);
    EXPECT_EQ(filesIn(dir.path()), DatabaseAndBackup) << "no temporary file is left";
    EXPECT_EQ(kvtest::readFile(dir.file("textdb_en.def.bak")), db);
    EXPECT_EQ(items(list), QStringList{"First mission"});
    EXPECT_TRUE(plan->isVisible());

    QTest::mouseClick(import, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text, "1 text changed.");
    EXPECT_EQ(items(list), QStringList{"The first mission, translated at length"});
}

} // namespace
