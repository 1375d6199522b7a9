// SPDX-License-Identifier: MIT
#include "history/backup.h"

namespace kv::history {

namespace fs = std::filesystem;

fs::path backupPath(const fs::path& path)
{
    fs::path backup = path;
    // += adds to the last name itself, where /= would start a new path component.
    backup += u".bak";
    return backup;
}

Expected<BackupOutcome, BackupError> ensureBackup(const fs::path& path)
{
    const fs::path backup = backupPath(path);
    std::error_code ec;
    // symlink_status does not follow a link, so even a link that leads nowhere counts as something
    // standing at the backup's name.
    if (fs::exists(fs::symlink_status(backup, ec)))
        return BackupOutcome::AlreadyThere;
    if (!fs::is_regular_file(fs::status(path, ec)))
        return BackupOutcome::NoFile;
    fs::path part = backup;
    part += u".part";
    // Clears a partial copy left by an earlier run that was interrupted.
    fs::remove(part, ec);
    const auto fail = [&](std::error_code reason) -> Expected<BackupOutcome, BackupError> {
        std::error_code ignored;
        fs::remove(part, ignored);
        // copy_file can return false without setting a code; io_error then keeps the error from
        // looking like success.
        return unexpected(BackupError{backup, reason ? reason : std::make_error_code(std::errc::io_error)});
    };
    if (!fs::copy_file(path, part, fs::copy_options::overwrite_existing, ec) || ec)
        return fail(ec);
    const auto size = fs::file_size(path, ec);
    if (ec)
        return fail(ec);
    // The copy counts as whole only when its size equals the source's. A mismatch without a system
    // error is reported as a full disk.
    if (fs::file_size(part, ec) != size || ec)
        return fail(ec ? ec : std::make_error_code(std::errc::no_space_on_device));
    // Another program may have made a backup meanwhile: it is kept.
    if (fs::exists(fs::symlink_status(backup, ec))) {
        fs::remove(part, ec);
        return BackupOutcome::AlreadyThere;
    }
    // Both names are in the same directory, so the rename moves no data and the backup's name
    // never shows a half-written copy.
    fs::rename(part, backup, ec);
    if (ec)
        return fail(ec);
    return BackupOutcome::Made;
}

} // namespace kv::history
