#pragma once
// The message that tells the user why a mission's text was not changed.
#include "textdb/textdb_error.h"

#include <QString>

#include <cstdint>

namespace norvane {

QString changeFailureText(std::int32_t missionId, const kv::textdb::TextDbError& error);

} // namespace norvane
