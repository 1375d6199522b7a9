// SPDX-License-Identifier: MIT
#pragma once
// Field values and texts as kvtool writes and reads them.
//
// A U8 or I16 field is a JSON integer. An F32 field is the shortest decimal that reads back to
// the same single ("-0.0" for negative zero, so that it stays a float); a non-finite single is a
// string: "Inf", "-Inf", "NaN" (the quiet NaN 0x7FC00000) or "NaN:0x7FC00001" (any other NaN,
// its 32 bits in hex, sign included), so every stored bit pattern survives a dump and an apply.
#include "interchange/utf8.h"
#include "io/expected.h"
#include "text/field_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvtool {

// The value's text: in JSON (non-finite singles quoted) or plain (unquoted).
void appendValue(std::string& out, kv::FieldValue value, kv::FieldType type, bool json);
std::string valueText(kv::FieldValue value, kv::FieldType type, bool json);

// The bits of a single written as a non-finite string ("NaN", "NaN:0x...", "Inf", "-Inf",
// "+Inf"); nullopt when the text is none of them or names no NaN.
std::optional<std::uint32_t> nonFiniteBits(std::string_view text);

// A field value from a number's text as JSON spells it, by the window's range rules: U8 and
// I16 round to the nearest integer (ties to even) and must fit their range; F32 takes the single
// nearest to the decimal (-0 is negative zero) and refuses a magnitude beyond the single range.
// The error is the rule.
kv::Expected<kv::FieldValue, std::string> valueFromNumber(std::string_view text, kv::FieldType type);

const char* typeName(kv::FieldType type);

// UTF-8 and UTF-16 (an unpaired surrogate or a malformed sequence becomes U+FFFD).
inline std::string utf8(std::u16string_view text) { return kv::interchange::toUtf8(text); }
inline std::u16string utf16(std::string_view text) { return kv::interchange::toUtf16(text); }

// A string as a JSON string literal, quotes included (nlohmann's escaping).
void appendJsonString(std::string& out, std::string_view utf8Text);

// Lower-case hex of bytes.
std::string hexOf(const std::byte* data, std::size_t size);

} // namespace kvtool
