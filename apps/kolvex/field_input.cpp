// SPDX-License-Identifier: MIT
#include "field_input.h"

#include "text/leading_number.h"

namespace kolvex {

// Turns a box's text into a field value by the given parse rule: LeadingNumber ignores
// decimalSeparator and converts the number parseLeadingNumber yields, any other rule leaves text,
// type and separator to parseFieldText.
kv::Expected<kv::FieldValue, kv::FieldTextError> fieldValueFromText(std::u16string_view text, kv::FieldType type,
                                                                    TextParse parse, char16_t decimalSeparator)
{
    if (parse == TextParse::LeadingNumber)
        return kv::fieldValueOfNumber(kv::parseLeadingNumber(text), type);
    return kv::parseFieldText(text, type, decimalSeparator);
}

} // namespace kolvex
