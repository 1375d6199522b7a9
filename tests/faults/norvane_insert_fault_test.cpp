// The mission tool's insertion on a disk that fills up while the new database is written (a file
// size limit, which binds root as well): the failure is reported, the database, the list and the
// directory stay as they were, and the same insertion goes through once there is room again.
#include "main_window.h"

#include "support/file_size_limit.h"
#include "support/scripted_dialogs.h"
#include "textdb_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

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
    return out;
}

TEST(NorvaneFullDisk, FailedCommitIsReportedAndLeavesEverything)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    kvtest::TempDir dir;
    const auto path = dir.file("textdb_en.def");
    const auto db = kvtest::buildDb({{100, "abcd"}, {5000, "First mission"}, {6000, "end"}, {6001, "after"}});
    kvtest::writeFile(path, db);

    kvtest::ScriptedDialogs dialogs;
    norvane::MainWindow window(dialogs);
    window.show();
    dialogs.answerOpen(QString::fromStdString(path.string()));
    window.findChild<QAction*>("tb")->trigger();
    auto* list = window.findChild<QListWidget*>("List1");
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
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"textdb_en.def"}) << "no temporary file is left";
    EXPECT_EQ(items(list), listed);

    QTest::mouseClick(insert, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text, "All Right!");
    EXPECT_EQ(items(list), (QStringList{"First mission", "new text"}));
    EXPECT_EQ(kvtest::readFile(path).size(), db.size() + 8 + 8 + 1);
}

} // namespace
