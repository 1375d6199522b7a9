// SPDX-License-Identifier: MIT
#include "common/file_errors.h"

#include "common/qt_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kvapp {

namespace {

// Turns failed file operations into Russian or English text for the user. causeOf reduces the
// platform's error codes to a few causes, and failureCause puts the cause into words or falls back
// to the system's own message. writeFailure words a WriteError by its kind and path, and adds
// failureCause's text only where the kind does not explain the failure by itself. The texts carry
// no final full stop and, apart from names and system messages, no capital, so they fit inside a
// longer sentence such as patchFailed.
enum class Cause { Unknown, Missing, NoPermission, ReadOnly, DiskFull, InUse, PathTooLong, IsDirectory, NotDirectory };

// Windows codes are first matched by their raw values, then codes from any category are compared
// with the portable errc conditions. The first match wins.
Cause causeOf(const std::error_code& code)
{
#ifdef _WIN32
    // A Windows error code, as the system reports it.
    if (code.category() == std::system_category()) {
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
        // Not the final answer: an unlisted Windows code still goes through the errc comparisons
        // below, where the system category may map it to a portable condition.
        default: break;
        }
    }
#endif
    using std::errc;
    // Comparing with an errc value asks the code's category whether the two are equivalent, so
    // these tests do not depend on the platform's own numbers.
    if (code == errc::no_such_file_or_directory || code == errc::no_such_device)
        return Cause::Missing;
    if (code == errc::permission_denied || code == errc::operation_not_permitted)
        return Cause::NoPermission;
    if (code == errc::read_only_file_system)
        return Cause::ReadOnly;
    // A file that exceeds the allowed size is also reported as a full disk.
    if (code == errc::no_space_on_device || code == errc::file_too_large)
        return Cause::DiskFull;
    // A lock that cannot be taken without waiting is commonly reported as
    // resource_unavailable_try_again, so it counts as a file in use.
    if (code == errc::device_or_resource_busy || code == errc::text_file_busy ||
        code == errc::resource_unavailable_try_again || code == errc::no_lock_available)
        return Cause::InUse;
    if (code == errc::filename_too_long)
        return Cause::PathTooLong;
    if (code == errc::is_a_directory)
        return Cause::IsDirectory;
    if (code == errc::not_a_directory)
        return Cause::NotDirectory;
    // A code that holds no error ends here too; failureCause tells it apart by testing the code
    // itself.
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
    // Unknown leaves the switch because its text depends on the code. With no default label,
    // compilers can warn when a new Cause has no text.
    case Cause::Unknown: break;
    }
    // A zero code means no system error was recorded, and its message would read like success. The
    // Russian word is feminine to agree with the word for "reason" that stands before it in
    // patchFailed.
    if (!code)
        return ru ? QStringLiteral("неизвестна") : QStringLiteral("unknown");
    // The system's own text, in the system's language, with its number to look up.
    return (ru ? QStringLiteral("ошибка системы %1: %2") : QStringLiteral("system error %1: %2"))
        .arg(code.value())
        .arg(QString::fromLocal8Bit(code.message()).trimmed());
}

QString writeFailure(const kv::history::WriteError& error, Language language)
{
    using kv::history::WriteErrorKind;
    const bool ru = language == Language::Russian;
    // What the path names depends on the kind: the texts below speak of it as a file, a folder or
    // a backup.
    const QString path = displayPath(error.path);
    // Worked out for every kind, but used only in the texts for BackupFailed, ReadFailed and
    // WriteFailed.
    const QString cause = failureCause(error.system, language);
    switch (error.kind) {
    case WriteErrorKind::Missing:
        return (ru ? QStringLiteral("файл %1 не найден: он удалён, перемещён или на его месте папка")
                   : QStringLiteral("the file %1 is not there: it was removed or moved, or a folder stands in its place"))
            .arg(path);
    case WriteErrorKind::ChangedOutside:
        return (ru ? QStringLiteral("файл %1 изменён или заменён другой программой после того, как был показан")
                   : QStringLiteral("the file %1 was changed or replaced by another program since it was shown"))
            .arg(path);
    case WriteErrorKind::Locked:
        return (ru ? QStringLiteral("файл %1 сейчас записывает другая программа")
                   : QStringLiteral("another program is writing the file %1 now"))
            .arg(path);
    case WriteErrorKind::HeldOpen:
        return (ru ? QStringLiteral("файл %1 держит открытым другая программа и не даёт его заменить: закройте его там")
                   : QStringLiteral("another program holds the file %1 open and does not let it be replaced: close it "
                                    "there"))
            .arg(path);
    case WriteErrorKind::ReadOnly:
        return (ru ? QStringLiteral("файл %1 только для чтения") : QStringLiteral("the file %1 is read-only")).arg(path);
    case WriteErrorKind::FolderNotWritable:
        return (ru ? QStringLiteral("в папку %1 нельзя записывать, а файл заменяется новым файлом, записанным в его папке")
                   : QStringLiteral("the folder %1 is not writable; the file is replaced through a new file written in its "
                                    "folder, so the folder must be writable"))
            .arg(path);
    case WriteErrorKind::SeveralNames:
        return (ru ? QStringLiteral("у файла %1 несколько имён (жёстких ссылок: %2): замена оставила бы под остальными "
                                    "именами прежнее содержимое; сделайте файлу отдельную копию")
                   : QStringLiteral("the file %1 has several names (%2 hard links): replacing it would leave the old "
                                    "contents under the other names; give the file a copy of its own first"))
            .arg(path)
            .arg(error.names);
    case WriteErrorKind::SameAsInput:
        return (ru ? QStringLiteral("файл %1 — это исходный файл") : QStringLiteral("the file %1 is the file read")).arg(path);
    case WriteErrorKind::BackupFailed:
        // Passing both values in one arg() call fills the two places together, so a percent sign
        // followed by a digit in the path is not taken for a place to fill.
        return (ru ? QStringLiteral("не удалось сделать резервную копию %1: %2") : QStringLiteral("the backup %1 cannot be made: %2"))
            .arg(path, cause);
    case WriteErrorKind::ReadFailed:
        return (ru ? QStringLiteral("не удалось прочитать файл %1: %2") : QStringLiteral("the file %1 cannot be read: %2"))
            .arg(path, cause);
    // Leaves for the return after the switch, which gives the function a result on every path; a
    // kind without a case of its own would get that general text too.
    case WriteErrorKind::WriteFailed:
        break;
    }
    return (ru ? QStringLiteral("не удалось записать файл %1: %2") : QStringLiteral("the file %1 cannot be written: %2"))
        .arg(path, cause);
}

} // namespace kvapp
