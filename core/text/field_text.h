// SPDX-License-Identifier: MIT
#pragma once
// Field values of the record editors and their text forms, in the user's decimal separator.
//
// toFieldText: U8 and I16 as decimal integers; F32 rounded to seven significant digits in the
// shortest form (trailing zeros and separator dropped, "0.5", no grouping), with an exponent
// ("1.234568E+07", "1E-05") from 10 000 000 and below 0.0001; zero is "0"; the non-finite singles
// are "NaN", "Inf" and "-Inf".
//
// parseFieldText is strict: blanks around one number with an optional sign, digits, the locale's
// separator and an optional exponent. U8 and I16 round to the nearest integer (ties to even) and
// must then fit their range; F32 rounds to the nearest single and refuses magnitudes beyond it.
// "NaN", "Inf" and "-Inf" are letters like any others and are refused: a box that still shows a
// stored non-finite single saves that single's bits through the pane, never through this parse.
#include "io/expected.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

enum class FieldType : std::uint8_t { U8, I16, F32 };

constexpr int fieldWidth(FieldType type) noexcept
{
    switch (type) {
    case FieldType::U8: return 1;
    case FieldType::I16: return 2;
    case FieldType::F32: return 4;
    }
    return 0;
}

// A stored field value as its raw bits: the byte, the 16 bits of the integer, or the 32 bits of
// the single. Keeping bits keeps every value, NaN payloads included, exactly as stored.
struct FieldValue {
    std::uint32_t bits = 0;

    static FieldValue fromU8(std::uint8_t v) noexcept { return {v}; }
    static FieldValue fromI16(std::int16_t v) noexcept { return {static_cast<std::uint16_t>(v)}; }
    static FieldValue fromF32(float v) noexcept;

    std::uint8_t asU8() const noexcept { return static_cast<std::uint8_t>(bits); }
    std::int16_t asI16() const noexcept { return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits)); }
    float asF32() const noexcept;

    friend bool operator==(const FieldValue&, const FieldValue&) = default;
};

enum class FieldTextRefusal {
    Empty,      // nothing but blanks
    NotANumber, // not one number in the locale's form
    OutOfRange, // a number outside the type's range (after rounding for the integer types)
};

struct FieldTextError {
    FieldTextRefusal refusal = FieldTextRefusal::NotANumber;
    FieldType type = FieldType::U8;
};

// The integers an U8 or I16 field holds (an F32 has no integer range: low = high = 0).
struct IntegerRange {
    std::int64_t low = 0;
    std::int64_t high = 0;
};

constexpr IntegerRange integerRange(FieldType type) noexcept
{
    switch (type) {
    case FieldType::U8: return {0, 255};
    case FieldType::I16: return {-32768, 32767};
    case FieldType::F32: return {};
    }
    return {};
}

// The smallest magnitude that rounds to infinity as a single: FLT_MAX plus half its last step.
inline constexpr double SingleOverflow = 0x1.ffffffp+127;

// A number already read from a text, taken by its type's range rules: U8 and I16 round to the
// nearest integer (ties to even) and must then lie in integerRange; F32 rounds to the nearest
// single and must stay below SingleOverflow in magnitude. A NaN is refused.
Expected<FieldValue, FieldTextError> fieldValueOfNumber(double number, FieldType type);

// The range a type accepts, as text in the given separator ("0 … 255", "-32768 … 32767",
// "±3,402823E+38"), for messages.
std::u16string fieldRangeText(FieldType type, char16_t decimalSeparator);

std::u16string toFieldText(FieldValue value, FieldType type, char16_t decimalSeparator);
Expected<FieldValue, FieldTextError> parseFieldText(std::u16string_view text, FieldType type,
                                                    char16_t decimalSeparator);

// The single's text alone (the F32 form of toFieldText).
std::u16string singleToText(float value, char16_t decimalSeparator);

} // namespace kv
