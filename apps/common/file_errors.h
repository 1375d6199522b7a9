// SPDX-License-Identifier: MIT
#pragma once
// The cause of a failed file operation in the window's language, for the system errors a user
// meets (a missing file, no permission, a read-only file or disk, a full disk, a file in use, a
// path too long), whether the code is a POSIX errno or a Windows error.
#include "history/file_write.h"

#include <QString>

#include <system_error>

namespace kvapp {

enum class Language { Russian, English };

// A short clause, without a final period: "нет прав на запись" / "access is denied". A code that
// none of these fits is named with the system's own text and its number.
QString failureCause(const std::error_code& code, Language language);

// Why the one write step refused or failed: a clause naming the file (or folder), without a final
// period; nothing was written.
QString writeFailure(const kv::history::WriteError& error, Language language);

} // namespace kvapp
