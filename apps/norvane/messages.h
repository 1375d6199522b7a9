// SPDX-License-Identifier: MIT
#pragma once
// The window's own messages: why a text was not inserted, why a mission's text was not changed, and
// why the texts were not exported or imported.
#include "textdb/textdb_error.h"

#include <QString>

#include <cstdint>

namespace norvane {

QString insertFailureText(const kv::textdb::TextDbError& error);
QString changeFailureText(std::int32_t missionId, const kv::textdb::TextDbError& error);

enum class TranslationStep { Export, Import };
QString translationFailureText(TranslationStep step, const kv::textdb::TextDbError& error);

} // namespace norvane
