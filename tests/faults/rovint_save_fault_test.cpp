// SPDX-License-Identifier: MIT
// The car index editor keeps "carindex.def" open for its whole run. When the file is removed
// meanwhile, or a directory takes its name, a save must be reported as failed and must create or
// change nothing: a write into the kept-open file would land where no one can read it again.
#include "car_file_fixture.h"

#include "carindex/car_index_file.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using namespace kvtest;
namespace fs = std::filesystem;

namespace {

// Two parameterised tests attempt a save after the file has gone: one calls the record writer
// directly, the other drives the editor window with clicks. Each opens the index from an intact
// file, lets takeAway change what the name stands for, tries the write, then has expectUntouched
// look at the name. The file must be open before it vanishes, otherwise the open would fail and
// the write would never be tested. The parameter decides both what takeAway leaves behind and what
// expectUntouched demands.
enum class Gone { Removed, DirectoryInItsPlace };

void takeAway(const fs::path& path, Gone how)
{
    // The name must be free first, because a directory cannot be created where a file still
    // stands. Neither call takes an error code, so a refusal by the system throws and ends the
    // test.
    fs::remove(path);
    if (how == Gone::DirectoryInItsPlace)
        fs::create_directory(path);
}

void expectUntouched(const fs::path& path, Gone how)
{
    if (how == Gone::Removed) {
        EXPECT_FALSE(fs::exists(path)) << "the save must not create the file anew";
    } else {
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_TRUE(fs::is_empty(path));
    }
}

class VanishedCarIndex : public ::testing::TestWithParam<Gone> {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        // A skip in SetUp also keeps the test body from running.
        GTEST_SKIP() << "Windows refuses to remove or replace a file that a program holds open";
#endif
    }
};

TEST_P(VanishedCarIndex, WriteIsRefused)
{
    kvtest::TempDir dir;
    const auto path = dir.file("carindex.def");
    kvtest::writeFile(path, carFile(82));
    auto index = kv::carindex::openCarIndex(dir.path());
    ASSERT_TRUE(index);
    takeAway(path, GetParam());
    const auto written = kv::carindex::writeCarIndexRecord(*index, 5, kv::carindex::CarIndexRecord{});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, kv::FileErrorKind::WriteFailed);
    EXPECT_EQ(written.error().path, path);
    EXPECT_TRUE(written.error().system);
    expectUntouched(path, GetParam());
}

TEST_P(VanishedCarIndex, SaveIsReportedAndChangesNothing)
{
    Editor editor;
    editor.start(carFile(82));
    // Row and car number differ: row 3 is the entry whose name is carNameOf(5).
    editor.clickRow(3);
    editor.text(1)->setText(QStringLiteral("Новая"));
    takeAway(editor.path, GetParam());

    QTest::mouseClick(editor.save(), Qt::LeftButton);
    // Stops here on an empty list, since front() below needs a message.
    ASSERT_EQ(editor.dialogs.messages.size(), 1u);
    const auto& message = editor.dialogs.messages.front();
    EXPECT_EQ(message.icon, kvapp::MessageIcon::Critical);
    EXPECT_TRUE(message.text.contains(QStringLiteral("не найден"))) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QStringLiteral("Изменения не сохранены"))) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(qtPath(editor.path))) << message.text.toStdString();
    EXPECT_EQ(editor.list()->item(3)->text(), carNameOf(5)) << "the entry keeps its old name";
    EXPECT_EQ(editor.text(1)->text(), QStringLiteral("Новая")) << "the typed text stays for another try";

    // Destroying the window first lets the check cover anything written while it closes.
    editor.window.reset();
    expectUntouched(editor.path, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Faults, VanishedCarIndex, ::testing::Values(Gone::Removed, Gone::DirectoryInItsPlace),
                         [](const auto& info) {
                             return info.param == Gone::Removed ? std::string("Removed")
                                                                : std::string("DirectoryInItsPlace");
                         });

} // namespace
