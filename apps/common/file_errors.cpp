// SPDX-License-Identifier: MIT
#include "common/file_errors.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kvapp {

namespace {

// Sorts a system error code into one of a few causes and words that cause in Russian or English.
// failureCause asks causeOf for the cause and picks the text; a code that fits no cause is quoted
// with its number and the system's own message. A new cause needs both a rule in causeOf and a
// wording in failureCause.
enum class Cause { Unknown, Missing, NoPermission, ReadOnly, DiskFull, InUse, PathTooLong, IsDirectory, NotDirectory };

// The first matching rule wins. On Windows a system code is looked up by its raw number first, and
// one without a case there still goes through the portable comparisons below.
Cause causeOf(const std::error_code& code)
{
#ifdef _WIN32
    // A Windows error code, as the system reports it.
    if (code.category() == std::system_category()) {
        // Raw numbers mean something only within their category, hence the test above: 5 is
        // ERROR_ACCESS_DENIED in the Windows system category, but an input/output error as an
        // errno.
        switch (code.value()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE: return Cause::Missing;
        case ERROR_ACCESS_DENIED: return Cause::NoPermission;
        case ERROR_WRITE_PROTECT: return Cause::ReadOnly;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return Cause::InUse;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL: return Cause::DiskFull;
        case ERROR_FILENAME_EXCED_RANGE: return Cause::PathTooLong;
        case ERROR_DIRECTORY: return Cause::NotDirectory;
        default: break;
        }
    }
#endif
    using std::errc;
    // Comparing with std::errc goes through the code's category, which maps its own values to
    // portable conditions, so the same rules serve errno values and codes of other categories that
    // define such a mapping.
    if (code == errc::no_such_file_or_directory || code == errc::no_such_device)
        return Cause::Missing;
    if (code == errc::permission_denied || code == errc::operation_not_permitted)
        return Cause::NoPermission;
    if (code == errc::read_only_file_system)
        return Cause::ReadOnly;
    // A file that passes the size limit is reported as a full disk as well.
    if (code == errc::no_space_on_device || code == errc::file_too_large)
        return Cause::DiskFull;
    // A lock that cannot be had and a request to try again later count as a file in use too.
    if (code == errc::device_or_resource_busy || code == errc::text_file_busy ||
        code == errc::resource_unavailable_try_again || code == errc::no_lock_available)
        return Cause::InUse;
    if (code == errc::filename_too_long)
        return Cause::PathTooLong;
    if (code == errc::is_a_directory)
        return Cause::IsDirectory;
    if (code == errc::not_a_directory)
        return Cause::NotDirectory;
    // A zero code, meaning no error, also ends here; failureCause tells it from a real error that
    // has no rule.
    return Cause::Unknown;
}

} // namespace

QString failureCause(const std::error_code& code, Language language)
{
    const bool ru = language == Language::Russian;
    switch (causeOf(code)) {
    case Cause::Missing: return ru ? QStringLiteral("файл или папка не найдены") : QStringLiteral("the file or folder does not exist");
    case Cause::NoPermission: return ru ? QStringLiteral("нет прав доступа") : QStringLiteral("access is denied");
    case Cause::ReadOnly: return ru ? QStringLiteral("диск доступен только для чтения") : QStringLiteral("the disk is read-only");
    case Cause::DiskFull: return ru ? QStringLiteral("на диске нет места") : QStringLiteral("the disk is full");
    case Cause::InUse: return ru ? QStringLiteral("файл занят другой программой") : QStringLiteral("the file is in use by another program");
    case Cause::PathTooLong: return ru ? QStringLiteral("слишком длинный путь") : QStringLiteral("the path is too long");
    case Cause::IsDirectory: return ru ? QStringLiteral("на этом месте папка, а не файл") : QStringLiteral("a folder stands where the file should be");
    case Cause::NotDirectory: return ru ? QStringLiteral("часть пути — файл, а не папка") : QStringLiteral("a part of the path is a file, not a folder");
    case Cause::Unknown: break;
    }
    // The system's text for zero would speak of success, so a fixed word stands in for it. For
    // other codes the number is filled in before the message, so a percent sign in the message is
    // not taken for a placeholder. An errno of 5 on Linux reads "system error 5: Input/output
    // error" in English.
    if (!code)
        return ru ? QStringLiteral("неизвестна") : QStringLiteral("unknown");
    // The system's own text, in the system's language, with its number to look up.
    return (ru ? QStringLiteral("ошибка системы %1: %2") : QStringLiteral("system error %1: %2"))
        .arg(code.value())
        .arg(QString::fromLocal8Bit(code.message()).trimmed());
}

} // namespace kvapp
