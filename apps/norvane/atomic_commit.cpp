// SPDX-License-Identifier: MIT
#include "atomic_commit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace norvane {

namespace {

kv::Unexpected<kv::textdb::CommitError> failure(const QFileDevice& file)
{
    return kv::unexpected(kv::textdb::CommitError{file.errorString().toStdU16String()});
}

} // namespace

kv::Expected<void, kv::textdb::CommitError> commitAtomically(const std::filesystem::path& path,
                                                             std::span<const std::byte> bytes)
{
    const QString name = QString::fromStdU16String(path.u16string());
    const QFileDevice::Permissions original = QFile::permissions(name);

    QSaveFile file(name);
    // Never fall back to writing the original in place (a read-only directory must fail).
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        // The new database is written beside the old one and renamed over it, so the folder
        // itself must be writable, even when the file is.
        const QFileInfo folder(QFileInfo(name).absolutePath());
        if (folder.isDir() && !folder.isWritable())
            return kv::unexpected(kv::textdb::CommitError{
                QStringLiteral("the folder %1 is not writable; the database is replaced through a new file "
                               "written in its folder, so the folder must be writable")
                    .arg(QDir::toNativeSeparators(folder.absoluteFilePath()))
                    .toStdU16String()});
        return failure(file);
    }
    // Qt copies the original's permissions onto the temporary file itself; set them here as well so
    // that a replaced database never ends up with the temporary file's private mode.
    if (original != QFileDevice::Permissions() && !file.setPermissions(original))
        return failure(file);
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(data, size) != size || !file.flush())
        return failure(file);
    // Syncs the temporary file to disk, then renames it over the original.
    if (!file.commit())
        return failure(file);
    return {};
}

} // namespace norvane
