#pragma once
// The messages that tell the user why a text was not inserted, and what failed in the database
// file itself whatever the operation.
#include "textdb/textdb_error.h"

#include <QString>

#include <optional>

namespace norvane {

// The database's path as the user's system writes it.
QString nativePath(const kv::textdb::TextDbError& error);
// What failed in opening, reading or writing the database, or in its header; nothing for a
// refusal that belongs to one operation.
std::optional<QString> databaseFailureText(const kv::textdb::TextDbError& error);

QString insertFailureText(const kv::textdb::TextDbError& error);

} // namespace norvane
