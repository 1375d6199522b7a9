// SPDX-License-Identifier: MIT
// What may differ on Windows: folders and names with Cyrillic letters and spaces, and a database
// that another program holds open (a sharing violation: reported like any file that cannot be
// opened or written, and nothing lost, no temporary file left behind).
#include "support/held_open.h"
#include "support/norvane_window_fixture.h"
#include "textdb_fixture.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using kvtest::buildDb;
using kvtest::Bytes;
using kvtest::qtPath;
using kvtest::DbEntry;

namespace {

const std::vector<DbEntry> Database = {{100, "abcd"}, {5000, "First mission"}, {6000, "end"}};
const Bytes Inserted = buildDb({{100, "abcd"}, {5000, "First mission"}, {5001, "new text"}, {6000, "end"}});

// Files in dir besides the backup that the first write makes ("NAME.bak").
std::size_t filesIn(const fs::path& dir)
{
    return static_cast<std::size_t>(std::count_if(fs::directory_iterator(dir), fs::directory_iterator(),
                                                  [](const fs::directory_entry& e) { return e.path().extension() != ".bak"; }));
}

} // namespace

TEST(NorvanePaths, CyrillicLettersAndSpacesInFoldersAndName)
{
    kvtest::TempDir dir;
    const fs::path folder = dir.path() / fs::path(u"Папка с пробелами") / fs::path(u"тексты 1");
    fs::create_directories(folder);
    const fs::path path = folder / fs::path(u"textdb_ru копия.def");
    kvtest::writeFile(path, buildDb(Database));

    kvtest::NorvaneWindow w;
    w.open(path);
    EXPECT_TRUE(w.dialogs.messages.empty());
    EXPECT_EQ(w.find<QLineEdit>("Text2")->text(), QDir::toNativeSeparators(qtPath(path)));
    EXPECT_EQ(w.list()->count(), 1);
    w.insert("new text");
    ASSERT_EQ(w.dialogs.messages.size(), 1u);
    EXPECT_EQ(w.dialogs.messages[0].text, "All Right!");
    EXPECT_EQ(kvtest::readFile(path), Inserted);
    EXPECT_EQ(filesIn(folder), 1u);
}

#ifdef _WIN32
TEST(NorvaneHeldOpen, OpenIsReportedLikeAMissingFile)
{
    kvtest::TempDir dir;
    const fs::path path = dir.file("textdb_en.def");
    kvtest::writeFile(path, buildDb(Database));
    kvtest::NorvaneWindow missing;
    missing.open(dir.file("missing.def"));
    ASSERT_EQ(missing.dialogs.messages.size(), 1u);

    kvtest::NorvaneWindow w;
    {
        kvtest::HeldOpen other(path, 0);
        w.open(path);
    }
    ASSERT_EQ(w.dialogs.messages.size(), 1u);
    // The same words but for the path and the system's reason in parentheses.
    const auto form = [](QString text, const fs::path& file) {
        text.replace(QDir::toNativeSeparators(qtPath(file)), QStringLiteral("<path>"));
        return text.left(text.indexOf(QLatin1Char('(')));
    };
    EXPECT_EQ(form(w.dialogs.messages[0].text, path), form(missing.dialogs.messages[0].text, dir.file("missing.def")));
    EXPECT_EQ(form(w.dialogs.messages[0].text, path),
              QStringLiteral("ERROR!\n\nThe database <path> was not loaded. It cannot be opened "));
    EXPECT_EQ(w.dialogs.messages[0].icon, missing.dialogs.messages[0].icon);
    EXPECT_EQ(w.list()->count(), 0);
    EXPECT_EQ(kvtest::readFile(path), buildDb(Database));
}

// Held by a program that lets others read but not write or replace it: the insertion is refused
// with the reason, the database keeps its old bytes and no temporary file stays; once the other
// program lets go, the same insertion goes through.
TEST(NorvaneHeldOpen, InsertionIsRefusedAndLeavesTheOldDatabase)
{
    kvtest::TempDir dir;
    const fs::path path = dir.file("textdb_en.def");
    kvtest::writeFile(path, buildDb(Database));
    kvtest::NorvaneWindow w;
    w.open(path);
    ASSERT_TRUE(w.dialogs.messages.empty());
    for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
        SCOPED_TRACE(share);
        w.dialogs.messages.clear();
        {
            kvtest::HeldOpen other(path, share);
            w.insert("new text");
        }
        ASSERT_EQ(w.dialogs.messages.size(), 1u);
        const QString text = w.dialogs.messages[0].text;
        EXPECT_EQ(w.dialogs.messages[0].icon, kvapp::MessageIcon::Exclamation);
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(qtPath(path)))) << text.toStdString();
        EXPECT_TRUE(text.contains("Nothing was changed.")) << text.toStdString();
        EXPECT_EQ(kvtest::readFile(path), buildDb(Database));
        EXPECT_EQ(filesIn(dir.path()), 1u);
        EXPECT_EQ(w.list()->count(), 1);
    }
    w.dialogs.messages.clear();
    w.insert("new text");
    ASSERT_EQ(w.dialogs.messages.size(), 1u);
    EXPECT_EQ(w.dialogs.messages[0].text, "All Right!");
    EXPECT_EQ(kvtest::readFile(path), Inserted);
}

// A reader that allows the file to be deleted: whether the system then lets the new database
// replace it or refuses, the name holds the old database or the new one whole, the reader reads
// the old one whole, and no temporary file stays.
TEST(NorvaneHeldOpen, ReplacedUnderAReaderThatAllowsItWhole)
{
    kvtest::TempDir dir;
    const fs::path path = dir.file("textdb_en.def");
    const Bytes old = buildDb(Database);
    kvtest::writeFile(path, old);
    kvtest::NorvaneWindow w;
    w.open(path);
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    w.insert("new text");
    Bytes seen(old.size() + 16);
    DWORD read = 0;
    const BOOL ok = ReadFile(reader, seen.data(), static_cast<DWORD>(seen.size()), &read, nullptr);
    CloseHandle(reader);
    ASSERT_TRUE(ok);
    seen.resize(read);
    ASSERT_EQ(w.dialogs.messages.size(), 1u);
    const bool replaced = w.dialogs.messages[0].text == "All Right!";
    if (!replaced) {
        EXPECT_TRUE(w.dialogs.messages[0].text.contains("Nothing was changed.")) << w.dialogs.messages[0].text.toStdString();
    }
    EXPECT_EQ(kvtest::readFile(path), replaced ? Inserted : old);
    EXPECT_EQ(seen, old);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}
#endif
