// SPDX-License-Identifier: MIT
#pragma once
// The window's own reports: refused texts and failed file access, in Russian.
#include "history/file_write.h"
#include "klz/klz_error.h"
#include "klz/past_end.h"
#include "text/field_text.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kolvex {

enum class FileAction { Select, Show, Save, Plan };

struct Report {
    QString title;
    QString text;
};

// A text box whose text cannot be saved: names the row's label, the text, the reason and the range
// of values the field takes. A text that is a number written with the other decimal separator
// ("5,5" where the locale writes "5.5") is told which separator to type.
Report refusalReport(const QString& label, const QString& text, const kv::FieldTextError& error,
                     char16_t decimalSeparator);

// A file that could not be opened, read or written: names the path and the system's reason.
Report fileErrorReport(FileAction action, const kv::klz::KlzError& error);

// The file was changed or replaced by another program since it was shown: nothing was written;
// asks whether to show the record again.
Report changedOutsideReport(const std::filesystem::path& path);
// A save that the write step refused (locked, gone, read-only), nothing written.
Report writeRefusalReport(const kv::history::WriteError& error);

// A load that failed: names the file and what was wrong where. fileSize is the file's length when
// it could be had.
Report loadFailureReport(const kv::klz::KlzError& error, std::optional<std::uint64_t> fileSize);

// A file that loaded but is shorter than its sections: how many records of which kinds lie past
// its end.
Report pastEndReport(const QString& path, std::uint64_t fileSize, const kv::klz::RecordsPastEnd& past);

} // namespace kolvex
