#pragma once
// The window's own messages: why a text was not inserted.
#include "textdb/textdb_error.h"

#include <QString>

namespace norvane {

QString insertFailureText(const kv::textdb::TextDbError& error);

} // namespace norvane
