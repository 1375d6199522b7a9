// SPDX-License-Identifier: MIT
#pragma once
// Decimal text of stored integers: digits with a leading "-" for negatives, no padding, no grouping.
#include <cstdint>
#include <string>

namespace kv {

std::u16string intToText(std::int64_t value);

inline std::u16string intToText(std::int32_t value) { return intToText(static_cast<std::int64_t>(value)); }
inline std::u16string intToText(std::int16_t value) { return intToText(static_cast<std::int64_t>(value)); }
inline std::u16string intToText(std::uint8_t value) { return intToText(static_cast<std::int64_t>(value)); }

} // namespace kv
