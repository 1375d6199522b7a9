// SPDX-License-Identifier: MIT
// What may differ on Windows: the program's folder (where its carindex.def lies) with Cyrillic
// letters and spaces, and a carindex.def that another program holds open (a sharing violation:
// reported like any file that cannot be opened, and nothing lost).
#include "car_file_fixture.h"

#include "rovint/startup.h"
#include "support/held_open.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace kvtest;
namespace fs = std::filesystem;

// The folder the program passes on is that of its own executable, wherever it was started from.
TEST(RovintProgramFolder, IsTheFolderOfTheExecutable)
{
#ifdef _WIN32
    std::wstring name(32768, L'\0');
    name.resize(GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    const fs::path executable(name);
#else
    const fs::path executable = fs::read_symlink("/proc/self/exe");
#endif
    ASSERT_FALSE(executable.empty());
    EXPECT_TRUE(fs::equivalent(fs::path(QCoreApplication::applicationDirPath().toStdU16String()),
                               executable.parent_path()));
}

TEST(RovintProgramFolder, CyrillicLettersAndSpacesInItsPath)
{
    kvtest::TempDir dir;
    const fs::path folder = dir.path() / fs::path(u"Игра с пробелами") / fs::path(u"папка 2");
    fs::create_directories(folder);
    const fs::path path = folder / "carindex.def";
    const Bytes file = carFile(82);
    kvtest::writeFile(path, file);

    kvtest::ScriptedDialogs dialogs;
    auto window = rovint::startRovint(qtPath(folder), dialogs);
    ASSERT_TRUE(window);
    window->show();
    auto* list = window->findChild<QListWidget*>(QStringLiteral("List1"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 81);
    EXPECT_EQ(list->item(3)->text(), carNameOf(5));

    list->setCurrentRow(3);
    window->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("Новая"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.empty());
    const Bytes after = kvtest::readFile(path);
    ASSERT_EQ(after.size(), file.size());
    const std::size_t record5 = 4 * RecordSize;
    EXPECT_NE(slice(after, record5, RecordSize), slice(file, record5, RecordSize));
    EXPECT_EQ(slice(after, 0, record5), slice(file, 0, record5));
    EXPECT_EQ(slice(after, record5 + RecordSize, file.size() - record5 - RecordSize),
              slice(file, record5 + RecordSize, file.size() - record5 - RecordSize));
}

#ifdef _WIN32
// Held open with no sharing by another program, the file cannot be opened for reading and
// writing: the start-up refuses it with the message of any such file and changes nothing.
TEST(RovintHeldOpen, ByAnotherProgramEndsTheStartWithTheOpenFailureMessage)
{
    kvtest::TempDir dir;
    const fs::path path = dir.file("carindex.def");
    const Bytes file = carFile(82);
    kvtest::writeFile(path, file);

    kvtest::ScriptedDialogs dialogs;
    bool ran = false;
    int status = 0;
    {
        kvtest::HeldOpen other(path, 0);
        status = rovint::runRovint(qtPath(dir.path()), dialogs, [&] {
            ran = true;
            return 0;
        });
    }
    EXPECT_NE(status, 0);
    EXPECT_FALSE(ran);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const auto& m = dialogs.messages.front();
    EXPECT_EQ(m.title, QStringLiteral("Редактор файла carindex.def"));
    EXPECT_EQ(m.icon, kvapp::MessageIcon::Critical);
    EXPECT_TRUE(m.text.contains(QStringLiteral("Не удалось открыть файл для чтения и записи"))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(qtPath(path))) << m.text.toStdString();
    EXPECT_EQ(kvtest::readFile(path), file);
}

// While the editor has the file open, another program can still read it (the game, a copy).
TEST(RovintHeldOpen, OpenFileStaysReadableForOtherPrograms)
{
    Editor editor;
    editor.start(carFile(82));
    EXPECT_NO_THROW(kvtest::HeldOpen reader(editor.path, FILE_SHARE_READ | FILE_SHARE_WRITE));
    EXPECT_EQ(kvtest::readFile(editor.path), carFile(82));
}
#endif
