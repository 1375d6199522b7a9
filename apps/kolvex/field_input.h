#pragma once
// Reading a pane's text box back into a field value, in the pane's way of parsing.
#include "pane_descriptor.h"
#include "io/expected.h"
#include "text/field_text.h"

#include <string_view>

namespace kolvex {

// The leading-number parse bound to a field type: integers round half to even and must then fit
// the type's range; singles round to the nearest single and must not go beyond its range. A text
// holding no number gives 0.
kv::Expected<kv::FieldValue, kv::FieldTextError> leadingNumberValue(std::u16string_view text, kv::FieldType type);

kv::Expected<kv::FieldValue, kv::FieldTextError> fieldValueFromText(std::u16string_view text, kv::FieldType type,
                                                                    TextParse parse, char16_t decimalSeparator);

} // namespace kolvex
