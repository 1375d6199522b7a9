// SPDX-License-Identifier: MIT
#include "atomic_commit.h"

#include "common/file_errors.h"
#include "common/qt_text.h"
#include "filecommit/file_commit.h"

#include <QFileInfo>

namespace norvane {

// Writes a database's whole new bytes through kv::filecommit and turns a failure into one English
// sentence, so a caller gets either success or a text ready to show. An unwritable folder gets an
// explanation of its own; other failures are told as action, file and system cause.
kv::Expected<void, kv::textdb::CommitError> commitAtomically(const std::filesystem::path& path,
                                                             std::span<const std::byte> bytes)
{
    auto done = kv::filecommit::replaceFile(path, bytes);
    if (done)
        return {};
    const kv::filecommit::FileCommitError& error = done.error();
    // The new database is written beside the old one and renamed over it, so the folder itself
    // must be writable, even when the file is.
    const QFileInfo folder(QFileInfo(kvapp::toQString(path.u16string())).absolutePath());
    // isDir() keeps a missing folder out of this branch: it is not writable either, but is told by
    // its system cause below.
    if (error.action == "cannot create" && folder.isDir() && !folder.isWritable())
        return kv::unexpected(kv::textdb::CommitError{
            QStringLiteral("the folder %1 is not writable; the database is replaced through a new file "
                           "written in its folder, so the folder must be writable")
                .arg(kvapp::displayPath(folder.absoluteFilePath()))
                .toStdU16String()});
    // A bare "cannot create" would seem to speak of the database itself; other actions pass
    // unchanged.
    const QString action = QString::fromStdString(error.action)
                               .replace(QStringLiteral("cannot create"), QStringLiteral("cannot create the new file"));
    return kv::unexpected(kv::textdb::CommitError{
        QStringLiteral("%1 %2: %3")
            .arg(action, kvapp::displayPath(error.file), kvapp::failureCause(error.system, kvapp::Language::English))
            .toStdU16String()});
}

} // namespace norvane
