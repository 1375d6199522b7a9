// SPDX-License-Identifier: MIT
#pragma once
// The editor's own texts: its caption and the reports of a file that cannot be used.
#include "history/file_write.h"
#include "carindex/car_index_file.h"
#include "carindex/cars_in_file.h"
#include "io/binary_file.h"

#include <QString>

#include <cstdint>

namespace rovint {

QString formCaption();

// The file cannot be opened (or read) at start-up; the editor then closes.
QString openFailureText(const kv::FileError& error);
// A save did not reach the file.
QString saveFailureText(const kv::FileError& error);
// The file was missing beside the program and has been created empty at path.
QString createdEmptyText(const QString& path);
// The file at path, fileLength bytes, ends before record 82: which cars it holds, and that saving
// one of the others lengthens it.
QString shortFileText(const QString& path, std::uint64_t fileLength, const kv::carindex::CarsInFile& cars);
// The question before a save stores the listed characters, which Windows-1251 lacks, as "?".
QString lostCharactersText(const QString& listed);
// A save refused because the box labelled label is empty.
QString emptyBoxText(const QString& label);
// A save refused because the file was opened for reading alone (access says why), with what to do.
QString readOnlySaveText(kv::carindex::CarIndexAccess access, const QString& path);
// A save refused because record could not be read when it was selected.
QString unreadRecordText(std::int32_t record);
// The file was changed or replaced by another program since it was shown: nothing was written;
// asks whether to show it again.
QString changedOutsideText(const QString& path);
// A save the write step refused, or whose commit failed.
QString writeRefusalText(const kv::history::WriteError& error);

} // namespace rovint
