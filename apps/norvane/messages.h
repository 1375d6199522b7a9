// SPDX-License-Identifier: MIT
#pragma once
// The window's own messages: why a database did not load, why a text was not inserted, why a
// mission's text was not changed, and why the texts were not exported or imported; the question
// before characters are stored as "?".
#include "textdb/textdb_error.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace norvane {

// A failed load: "ERROR!", and below it the database and what is wrong where. fileSize is the
// file's length when it could be had.
QString loadFailureText(const kv::textdb::TextDbError& error, std::optional<std::uint64_t> fileSize);
QString insertFailureText(const kv::textdb::TextDbError& error);
QString changeFailureText(std::int32_t missionId, const kv::textdb::TextDbError& error);
// A write refused because the database changed outside since it was shown, and the offer to show
// it again.
QString showAgainQuestion(const QString& failure);
// The question before a text with characters that Windows-1251 lacks (listed) is stored.
QString lostCharactersText(const QString& listed);

enum class TranslationStep { Export, Import };
QString translationFailureText(TranslationStep step, const kv::textdb::TextDbError& error);
// A database (the open one or its original) whose texts cannot all be read for a comparison.
QString compareFailureText(const kv::textdb::TextDbError& error);

} // namespace norvane
