#include "atomic_commit.h"

#include <QFile>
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
    if (!file.open(QIODevice::WriteOnly))
        return failure(file);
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
