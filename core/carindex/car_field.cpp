// SPDX-License-Identifier: MIT
#include "carindex/car_field.h"

#include "text/cp1251.h"

#include <algorithm>

namespace kv::carindex {

std::u16string decodeCarField(std::span<const std::byte> field)
{
    constexpr auto Space = std::byte{0x20};
    // Trailing spaces go before the search for a zero byte, so spaces that stand before a zero
    // survive. A field of spaces alone ends at 0 and gives an empty text.
    auto end = field.size();
    while (end > 0 && field[end - 1] == Space)
        --end;
    const auto kept = field.first(end);
    const auto zero = std::find(kept.begin(), kept.end(), std::byte{0});
    return decodeCp1251(kept.first(static_cast<std::size_t>(zero - kept.begin())));
}

CarField encodeCarField(std::u16string_view text)
{
    const auto bytes = encodeCp1251(text);
    CarField field{};
    // A shorter text leaves the zeros set above behind it; one of 32 bytes or more fills the field
    // with no zero at its end.
    std::copy_n(bytes.begin(), std::min(bytes.size(), field.size()), field.begin());
    return field;
}

} // namespace kv::carindex
