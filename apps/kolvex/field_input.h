// SPDX-License-Identifier: MIT
#pragma once
// Reading a pane's text box back into a field value, in the pane's way of parsing.
#include "io/expected.h"
#include "pane_descriptor.h"
#include "text/field_text.h"

#include <string_view>

namespace kolvex {

// The strict parse, or the leading-number parse (a text holding no number gives 0) followed by
// the type's range rules.
kv::Expected<kv::FieldValue, kv::FieldTextError> fieldValueFromText(std::u16string_view text, kv::FieldType type,
                                                                    TextParse parse, char16_t decimalSeparator);

} // namespace kolvex
