// SPDX-License-Identifier: MIT
// The mission tool's insertion, text change and import of translations on a disk that fills up while the new database is
// written (a file size limit, which binds root as well): the failure is reported, the database,
// the list and the directory stay as they were, and the same operation goes through once there is
// room again.
#include "norvane/edit_text_dialog.h"
#include "norvane/import_plan_dialog.h"

#include "interchange/po.h"
#include "support/file_size_limit.h"
#include "support/norvane_window_fixture.h"
#include "textdb_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Names come back without their directory, so they compare with DatabaseAndBackup. They are sorted
// because directory_iterator gives no fixed order; "textdb_en.def" comes before
// "textdb_en.def.bak", being a prefix of it. Any leftover entry makes the vectors differ.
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

const kvtest::Bytes& database()
{
    static const kvtest::Bytes db = kvtest::buildDb({{100, "abcd"}, {5000, "First mission"}, {6000, "end"}, {6001, "after"}});
    return db;
}

// After a write that the full disk refused: one message saying so, the database and its folder as
// they were (no temporary left, the backup holding the database as it was), the list unchanged.
void expectNothingChanged(const kvtest::NorvaneWindow& w, const QStringList& listed)
{
    const auto& messages = w.dialogs.messages;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains("writing the database")) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains("Nothing was changed.")) << messages[0].text.toStdString();
    EXPECT_EQ(kvtest::readFile(w.path), database());
    EXPECT_EQ(filesIn(w.dir.path()), DatabaseAndBackup) << "no temporary file is left";
    EXPECT_EQ(kvtest::readFile(w.dir.file("textdb_en.def.bak")), database());
    EXPECT_EQ(w.items(), listed);
}

TEST(NorvaneFullDisk, FailedCommitIsReportedAndLeavesEverything)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    const auto& db = database();
    kvtest::NorvaneWindow w;
    w.openDatabase(db);
    auto* insert = w.button("Command1");
    ASSERT_TRUE(insert);
    const QStringList listed = w.items();
    ASSERT_EQ(listed, QStringList{"First mission"});

    w.box("Text1")->setText("new text");
    {
        // Room for a file as long as the old database, not for the longer new one.
        kvtest::FileSizeLimit full(db.size());
        QTest::mouseClick(insert, Qt::LeftButton);
    }
    expectNothingChanged(w, listed);

    QTest::mouseClick(insert, Qt::LeftButton);
    ASSERT_EQ(w.dialogs.messages.size(), 2u);
    EXPECT_EQ(w.dialogs.messages[1].text, "All Right!");
    EXPECT_EQ(w.items(), (QStringList{"First mission", "new text"}));
    EXPECT_EQ(kvtest::readFile(w.path).size(), db.size() + 8 + 8 + 1);
}

TEST(NorvaneFullDisk, FailedTextChangeIsReportedAndKeepsTheDialog)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    const auto& db = database();
    kvtest::NorvaneWindow w;
    w.openDatabase(db);
    ASSERT_EQ(w.items(), QStringList{"First mission"});
    w.action("EditText")->trigger();
    auto* dialog = w.window->findChild<norvane::EditTextDialog*>("EditTextDialog");
    ASSERT_TRUE(dialog);
    auto* text = dialog->findChild<QPlainTextEdit*>("TextBox");
    auto* ok = dialog->findChild<QPushButton*>("OkButton");
    ASSERT_TRUE(text && ok);
    text->setPlainText("The first mission, with a longer text");
    {
        kvtest::FileSizeLimit full(db.size());
        QTest::mouseClick(ok, Qt::LeftButton);
    }
    expectNothingChanged(w, QStringList{"First mission"});
    EXPECT_TRUE(dialog->isVisible());

    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(w.dialogs.messages.size(), 2u);
    EXPECT_EQ(w.dialogs.messages[1].text, "Text changed.");
    EXPECT_EQ(w.items(), QStringList{"The first mission, with a longer text"});
    EXPECT_EQ(kvtest::readFile(w.path),
              kvtest::buildDb({{100, "abcd"}, {5000, "The first mission, with a longer text"}, {6000, "end"}, {6001, "after"}}));
}

TEST(NorvaneFullDisk, FailedImportIsReportedAndKeepsThePlan)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    kvtest::TempDir elsewhere;
    const auto& db = database();
    const auto po = elsewhere.file("textdb_en.po");
    std::vector<kv::interchange::TranslationUnit> units(1);
    units[0].key = "5000";
    units[0].source = "First mission";
    units[0].translation = "The first mission, translated at length";
    std::ofstream(po, std::ios::binary) << kv::interchange::writePo(units, {"textdb_en.def"});

    kvtest::NorvaneWindow w;
    w.openDatabase(db);
    w.dialogs.answerOpen(kvtest::qtPath(po));
    w.action("ImportTexts")->trigger();
    auto* plan = w.window->findChild<norvane::ImportPlanDialog*>("ImportPlanDialog");
    ASSERT_TRUE(plan);
    auto* import = plan->findChild<QPushButton*>("ImportButton");
    ASSERT_TRUE(import && import->isEnabled());
    {
        kvtest::FileSizeLimit full(db.size());
        QTest::mouseClick(import, Qt::LeftButton);
    }
    expectNothingChanged(w, QStringList{"First mission"});
    EXPECT_TRUE(plan->isVisible());

    QTest::mouseClick(import, Qt::LeftButton);
    ASSERT_EQ(w.dialogs.messages.size(), 2u);
    EXPECT_EQ(w.dialogs.messages[1].text, "1 text changed.");
    EXPECT_EQ(w.items(), QStringList{"The first mission, translated at length"});
}

} // namespace
