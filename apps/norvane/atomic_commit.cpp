// SPDX-License-Identifier: MIT
#include "atomic_commit.h"

#include "common/file_errors.h"
#include "common/qt_text.h"
#include "filecommit/system_calls.h"

namespace norvane {

using kv::history::WriteErrorKind;

kv::Expected<kv::history::ReadFile, kv::history::WriteError> readDatabase(const std::filesystem::path& path)
{
    return kv::history::readForWrite(kv::filecommit::systemCalls(), path);
}

kv::Expected<kv::history::Written, kv::history::WriteError> commitChecked(const kv::history::ReadFile& shown,
                                                                          std::span<const std::byte> bytes,
                                                                          const kv::history::BackupStep& backup)
{
    return kv::history::replaceWhole(kv::filecommit::systemCalls(), shown, bytes, backup);
}

kv::Expected<void, kv::textdb::CommitError> commitAtomically(const std::filesystem::path& path,
                                                             std::span<const std::byte> bytes)
{
    auto read = readDatabase(path);
    if (!read)
        return kv::unexpected(kv::textdb::CommitError{writeFailureText(read.error())});
    auto done = commitChecked(*read, bytes, {});
    if (!done)
        return kv::unexpected(kv::textdb::CommitError{writeFailureText(done.error())});
    return {};
}

std::u16string writeFailureText(const kv::history::WriteError& error)
{
    const QString path = kvapp::displayPath(error.path);
    const QString cause = kvapp::failureCause(error.system, kvapp::Language::English);
    QString text;
    switch (error.kind) {
    case WriteErrorKind::Missing:
    case WriteErrorKind::ChangedOutside:
        text = QStringLiteral("the database was changed or replaced by another program since it was shown; nothing "
                              "was written");
        break;
    case WriteErrorKind::Locked:
        text = QStringLiteral("another program is writing the database; nothing was written");
        break;
    case WriteErrorKind::ReadOnly: text = QStringLiteral("the database %1 is read-only; nothing was written").arg(path); break;
    case WriteErrorKind::FolderNotWritable:
        text = QStringLiteral("the folder %1 is not writable; the database is replaced through a new file written in its "
                              "folder, so the folder must be writable")
                   .arg(path);
        break;
    case WriteErrorKind::SeveralNames:
        text = QStringLiteral("the database %1 has %2 names (hard links); replacing it would leave the other names with "
                              "the old texts; nothing was written: give it a copy of its own first")
                   .arg(path)
                   .arg(error.names);
        break;
    case WriteErrorKind::SameAsInput:
    case WriteErrorKind::BackupFailed:
    case WriteErrorKind::ReadFailed:
    case WriteErrorKind::WriteFailed:
        text = QStringLiteral("cannot write %1: %2").arg(path, cause);
        break;
    }
    return text.toStdU16String();
}

} // namespace norvane
