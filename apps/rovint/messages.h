#pragma once
// The editor's own texts: its caption and the reports of a file that cannot be used.
#include "io/binary_file.h"

#include <QString>

namespace rovint {

QString formCaption();

// The file cannot be opened (or read) at start-up; the editor then closes.
QString openFailureText(const kv::FileError& error);
// A save did not reach the file.
QString saveFailureText(const kv::FileError& error);

} // namespace rovint
