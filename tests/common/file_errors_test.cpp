// SPDX-License-Identifier: MIT
// The causes of failed file operations in the window's language.
#include "common/file_errors.h"
#include "common/qt_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// One error code with the words expected for it in each window language. The table of portable
// codes and the one of Windows codes both use it, and each row goes through expectCauses.
struct Case {
    std::error_code code;
    const char16_t* russian;
    const char* english;
};

void expectCauses(const Case& c)
{
    // A failure in a shared function points to this line whichever row caused it, so the system's
    // message for the code is added to tell the rows apart.
    EXPECT_EQ(kvapp::failureCause(c.code, kvapp::Language::Russian), QString::fromUtf16(c.russian)) << c.code.message();
    EXPECT_EQ(kvapp::failureCause(c.code, kvapp::Language::English), QString::fromUtf8(c.english)) << c.code.message();
}

} // namespace

TEST(FailureCause, CommonSystemErrorsAreWordedInTheWindowsLanguage)
{
    using std::errc;
    // These codes belong to the generic category, whose values mean the same on each system.
    // Different codes may share their words: file_too_large reads as a full disk, just like
    // no_space_on_device.
    const auto e = [](errc code) { return std::make_error_code(code); };
    for (const Case& c : {
             Case{e(errc::no_such_file_or_directory), u"файл или папка не найдены", "the file or folder does not exist"},
             Case{e(errc::permission_denied), u"нет прав доступа", "access is denied"},
             Case{e(errc::operation_not_permitted), u"нет прав доступа", "access is denied"},
             Case{e(errc::read_only_file_system), u"диск доступен только для чтения", "the disk is read-only"},
             Case{e(errc::no_space_on_device), u"на диске нет места", "the disk is full"},
             Case{e(errc::file_too_large), u"на диске нет места", "the disk is full"},
             Case{e(errc::device_or_resource_busy), u"файл занят другой программой", "the file is in use by another program"},
             Case{e(errc::filename_too_long), u"слишком длинный путь", "the path is too long"},
             Case{e(errc::is_a_directory), u"на этом месте папка, а не файл", "a folder stands where the file should be"},
         })
        expectCauses(c);
}

#ifdef _WIN32
// Windows reports its own codes; the same words come out, not the system's English.
TEST(FailureCause, WindowsErrorCodesAreWordedToo)
{
    // The system category carries the raw Windows numbers, which differ from the errc values:
    // ERROR_ACCESS_DENIED is 5, while permission_denied is 13. The number alone therefore does not
    // decide the words.
    const auto w = [](DWORD code) { return std::error_code(static_cast<int>(code), std::system_category()); };
    for (const Case& c : {
             Case{w(ERROR_FILE_NOT_FOUND), u"файл или папка не найдены", "the file or folder does not exist"},
             Case{w(ERROR_PATH_NOT_FOUND), u"файл или папка не найдены", "the file or folder does not exist"},
             Case{w(ERROR_ACCESS_DENIED), u"нет прав доступа", "access is denied"},
             Case{w(ERROR_WRITE_PROTECT), u"диск доступен только для чтения", "the disk is read-only"},
             Case{w(ERROR_DISK_FULL), u"на диске нет места", "the disk is full"},
             Case{w(ERROR_SHARING_VIOLATION), u"файл занят другой программой", "the file is in use by another program"},
             Case{w(ERROR_LOCK_VIOLATION), u"файл занят другой программой", "the file is in use by another program"},
             Case{w(ERROR_FILENAME_EXCED_RANGE), u"слишком длинный путь", "the path is too long"},
         })
        expectCauses(c);
}
#endif

// Another error keeps the system's own text with its number; none at all is "unknown".
TEST(FailureCause, OtherErrorsNameTheSystemsTextAndNumber)
{
    // bad_address is in neither table, so it has no words of its own.
    const auto other = std::make_error_code(std::errc::bad_address);
    const QString text = kvapp::failureCause(other, kvapp::Language::English);
    // Only the start is compared, because the text after the number comes from the system and
    // differs between platforms.
    EXPECT_TRUE(text.startsWith(QStringLiteral("system error %1: ").arg(other.value()))) << text.toStdString();
    // A default-made error_code has the value 0, which means no error.
    EXPECT_EQ(kvapp::failureCause({}, kvapp::Language::Russian), QStringLiteral("неизвестна"));
}

// Paths in messages carry the system's separators, from Qt's text and from a path alike.
TEST(DisplayPath, UsesTheSystemsSeparators)
{
#ifdef _WIN32
    const QString expected = QStringLiteral("C:\\Игры\\Пустая папка\\carindex.def");
#else
    const QString expected = QStringLiteral("C:/Игры/Пустая папка/carindex.def");
#endif
    EXPECT_EQ(kvapp::displayPath(QStringLiteral("C:/Игры/Пустая папка/carindex.def")), expected);
    // The / operator of path joins with the system's separator, so on Windows this path mixes
    // forward slashes with one backslash before the file name. The result still has to use one
    // kind throughout.
    EXPECT_EQ(kvapp::displayPath(std::filesystem::path(u"C:/Игры/Пустая папка") / u"carindex.def"), expected);
}
