// SPDX-License-Identifier: MIT
// What may differ on Windows: folders and names with Cyrillic letters and spaces, a tree.klz that
// another program holds open (a sharing violation, reported like any file that cannot be opened,
// and nothing lost), and the decimal separator of the system's region settings.
#include "support/held_open.h"
#include "io/little_endian.h"
#include "support/tree_fixture.h"
#include "window_driver.h"

#include <QDir>
#include <QLocale>

#include <bit>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kvtest {
namespace {

using kv::klz::PrimitiveKind;
namespace fs = std::filesystem;

QString q(const char* s) { return QString::fromUtf8(s); }

// Two objects with a face and a cylinder each.
TreeFixture twoObjects()
{
    TreeFixture tree;
    tree.names = {"\xEA\xEE\xEB\xEE\xED\xED\xE0", "second"}; // "колонна" in Windows-1251
    tree.of(PrimitiveKind::Cylinder) = {0, 1};
    tree.of(PrimitiveKind::Face) = {0, 1};
    return tree;
}

// Offset of the first cylinder's x.
const std::size_t FirstCylinderX = twoObjects().recordOffset(PrimitiveKind::Cylinder, 0) + 8;

// Writes twoObjects() to path with both cylinders' x set to x.
Bytes writeTree(const fs::path& path, float x = 2.0f)
{
    const TreeFixture tree = twoObjects();
    ByteBuilder file = tree.build();
    for (std::size_t j = 0; j < 2; ++j)
        file.f32(tree.recordOffset(PrimitiveKind::Cylinder, j) + 8, x);
    writeFile(path, file.bytes());
    return file.bytes();
}

// Selects object 0 and shows its cylinder's fields.
void showFirstCylinder(WindowDriver& ui)
{
    ui.clickItem(q("List1"), 0);
    ui.click(q("Command9"));
    ui.clickItem(q("List5"), 0);
}

TEST(KolvexPaths, CyrillicLettersAndSpacesInFoldersAndName)
{
    TempDir dir;
    const fs::path folder = dir.path() / fs::path(u"Папка с пробелами") / fs::path(u"игра 2");
    fs::create_directories(folder);
    const fs::path path = folder / fs::path(u"дерево столкновений.klz");
    Bytes expected = writeTree(path);

    WindowDriver ui;
    ui.open(path);
    EXPECT_EQ(ui.text(q("LabelP")), qpath(path));
    EXPECT_EQ(ui.items(q("List1")).size(), 2);
    showFirstCylinder(ui);
    EXPECT_EQ(ui.text(q("Text7(1)")), q("2"));
    ui.type(q("Text7(1)"), q("3"));
    ui.click(q("Command12"));
    EXPECT_TRUE(ui.dialogs.messages.empty());

    kv::storeLE<std::uint32_t>(expected.data() + FirstCylinderX, std::bit_cast<std::uint32_t>(3.0f));
    EXPECT_EQ(readFile(path), expected);
}

// The window shows numbers with the separator of the system's locale (on Windows its region
// settings; Wine takes them from LC_ALL). CTest runs this with a comma locale and names the
// separator in KV_SYSTEM_DECIMAL_SEPARATOR.
// The open dialog gives forward slashes (Qt's own form) on every system; the path line and the
// messages show the system's own separators.
TEST(KolvexPaths, PathLineShowsTheSystemsSeparators)
{
    TempDir dir;
    const fs::path folder = dir.path() / fs::path(u"игра 2");
    fs::create_directories(folder);
    const fs::path path = folder / "tree.klz";
    writeTree(path);

    WindowDriver ui;
    ui.dialogs.answerOpen(QDir::fromNativeSeparators(qpath(path)));
    ui.click(q("Command1"));
    EXPECT_EQ(ui.text(q("LabelP")), QDir::toNativeSeparators(qpath(path)));
    EXPECT_EQ(ui.items(q("List1")).size(), 2);
}

TEST(KolvexSystemLocale, FieldsShowTheSystemsDecimalSeparator)
{
    const QString expected = qEnvironmentVariable("KV_SYSTEM_DECIMAL_SEPARATOR");
    if (expected.isEmpty())
        GTEST_SKIP() << "runs under CTest with a comma locale";
    QLocale::setDefault(QLocale::system());
#ifdef _WIN32
    wchar_t separator[8] = {};
    ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8), 0);
    EXPECT_EQ(QString::fromWCharArray(separator), expected);
#endif
    EXPECT_EQ(QLocale().decimalPoint(), expected);

    TempDir dir;
    const Bytes bytes = writeTree(dir.file("tree.klz"), 1.5f);
    WindowDriver ui;
    ui.open(dir.file("tree.klz"));
    showFirstCylinder(ui);
    EXPECT_EQ(ui.text(q("Text7(1)")), q("1") + expected + q("5"));
    // The shown text saves the value unchanged.
    ui.click(q("Command12"));
    EXPECT_TRUE(ui.dialogs.messages.empty());
    EXPECT_EQ(readFile(dir.file("tree.klz")), bytes);
    QLocale::setDefault(QLocale::c());
}

#ifdef _WIN32
// Another program holds tree.klz open: the open goes as for a file that cannot be opened, a
// selection and a save report the file, and it keeps every byte.
TEST(KolvexHeldOpen, ByAnotherProgramIsReportedAndNothingIsLost)
{
    TempDir dir;
    const fs::path path = dir.file("tree.klz");
    const Bytes bytes = writeTree(path);

    // Held with no sharing at all, it opens as a file that is not there does.
    WindowDriver missing;
    missing.open(dir.file("missing.klz"));
    WindowDriver ui;
    {
        HeldOpen other(path, 0);
        ui.open(path);
    }
    ASSERT_EQ(ui.dialogs.messages.size(), missing.dialogs.messages.size());
    for (std::size_t i = 0; i < ui.dialogs.messages.size(); ++i) {
        EXPECT_EQ(ui.dialogs.messages[i].title, missing.dialogs.messages[i].title);
        EXPECT_EQ(ui.dialogs.messages[i].icon, missing.dialogs.messages[i].icon);
    }
    EXPECT_TRUE(ui.items(q("List1")).isEmpty());

    ui.dialogs.messages.clear();
    ui.open(path);
    ASSERT_TRUE(ui.dialogs.messages.empty());
    showFirstCylinder(ui);
    ui.type(q("Text7(1)"), q("3"));
    {
        // A reader that lets nobody else write: the save is refused.
        HeldOpen other(path, FILE_SHARE_READ);
        ui.click(q("Command12"));
        ASSERT_EQ(ui.dialogs.messages.size(), 1u);
        EXPECT_EQ(ui.dialogs.messages[0].icon, kvapp::MessageIcon::Critical);
        EXPECT_TRUE(ui.dialogs.messages[0].text.contains(q("Не удалось записать"))) << ui.dialogs.messages[0].text.toStdString();
    }
    {
        // Held with no sharing at all: the next selection cannot read the file.
        HeldOpen other(path, 0);
        ui.clickItem(q("List1"), 1);
        ASSERT_EQ(ui.dialogs.messages.size(), 2u);
        EXPECT_TRUE(ui.dialogs.messages[1].text.contains(q("Не удалось найти примитивы"))) << ui.dialogs.messages[1].text.toStdString();
    }
    EXPECT_EQ(readFile(path), bytes);

    // Once the other program lets go, the same save goes through.
    showFirstCylinder(ui);
    ui.type(q("Text7(1)"), q("3"));
    ui.click(q("Command12"));
    EXPECT_EQ(ui.dialogs.messages.size(), 2u);
    Bytes saved = bytes;
    kv::storeLE<std::uint32_t>(saved.data() + FirstCylinderX, std::bit_cast<std::uint32_t>(3.0f));
    EXPECT_EQ(readFile(path), saved);
}
#endif

} // namespace
} // namespace kvtest
