#include "field_input.h"

#include "text/leading_number.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kolvex {
namespace {

using kv::FieldTextError;
using kv::FieldTextRefusal;
using kv::FieldType;
using kv::FieldValue;

kv::Expected<FieldValue, FieldTextError> outOfRange(FieldType type)
{
    return kv::unexpected(FieldTextError{FieldTextRefusal::OutOfRange, type});
}

// The smallest magnitude that rounds to infinity as a single: FLT_MAX plus half its last step.
constexpr double SingleOverflow = 0x1.ffffffp+127;

} // namespace

kv::Expected<FieldValue, FieldTextError> leadingNumberValue(std::u16string_view text, FieldType type)
{
    const double number = kv::parseLeadingNumber(text);
    switch (type) {
    case FieldType::U8:
    case FieldType::I16: {
        const double rounded = std::nearbyint(number); // the default rounding: ties to even
        const double low = type == FieldType::U8 ? 0.0 : -32768.0;
        const double high = type == FieldType::U8 ? 255.0 : 32767.0;
        if (!(rounded >= low && rounded <= high))
            return outOfRange(type);
        return type == FieldType::U8 ? FieldValue::fromU8(static_cast<std::uint8_t>(rounded))
                                     : FieldValue::fromI16(static_cast<std::int16_t>(rounded));
    }
    case FieldType::F32:
        if (!(std::fabs(number) < SingleOverflow))
            return outOfRange(type);
        return FieldValue::fromF32(static_cast<float>(number));
    }
    return outOfRange(type);
}

kv::Expected<FieldValue, FieldTextError> fieldValueFromText(std::u16string_view text, FieldType type,
                                                            TextParse parse, char16_t decimalSeparator)
{
    if (parse == TextParse::LeadingNumber)
        return leadingNumberValue(text, type);
    return kv::parseFieldText(text, type, decimalSeparator);
}

} // namespace kolvex
