// SPDX-License-Identifier: MIT
#pragma once
// The text of a car field as the editor shows it, and the field bytes of an edited text.
#include "carindex/car_index_record.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kv::carindex {

// Spaces (0x20) are removed from the end of the whole field, then the text is cut at its first
// zero byte: "ABC" + 29 spaces and "ABC" + 29 zeros both show "ABC", while "ABC  " + 27 zeros
// keeps its two spaces. Windows-1251, one character per byte.
std::u16string decodeCarField(std::span<const std::byte> field);

// The text in Windows-1251 ("?" for a character outside the code page), zero-padded to 32 bytes.
// The boxes hold at most 32 characters; anything past the 32nd byte is cut off.
CarField encodeCarField(std::u16string_view text);

} // namespace kv::carindex
