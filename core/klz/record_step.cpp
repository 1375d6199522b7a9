// SPDX-License-Identifier: MIT
#include "klz/record_step.h"

#include "io/little_endian.h"

#include <algorithm>
#include <array>

namespace kv::klz {

namespace {

// Turns one record's before and after values into a write-history step. Each value becomes a
// little-endian byte string as wide as its field, paired with its file offset, and the changes are
// sorted by offset before being handed to the history.
std::vector<std::byte> fieldBytes(FieldValue value, FieldType type)
{
    std::array<std::byte, 4> bytes{};
    storeLE<std::uint32_t>(std::span<std::byte, 4>(bytes), value.bits);
    return {bytes.begin(), bytes.begin() + fieldWidth(type)};
}

} // namespace

history::WriteStep recordSaveStep(std::int64_t recordPosition, std::span<const FieldSpec> table,
                                  std::span<const FieldValue> before, std::span<const FieldValue> after)
{
    std::vector<history::ChangedBytes> changes;
    for (std::size_t row = 0; row < table.size() && row < before.size() && row < after.size(); ++row) {
        const FieldSpec& field = table[row];
        // recordPosition counts from 1, hence the - 1: position 101 and field offset 4 give file
        // offset 104. Fields whose value did not change are listed too.
        changes.push_back({static_cast<std::uint64_t>(recordPosition - 1 + field.offset), fieldBytes(before[row], field.type),
                           fieldBytes(after[row], field.type)});
    }
    // In increasing offset order, as the save writes them.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const history::ChangedBytes& a, const history::ChangedBytes& b) { return a.offset < b.offset; });
    return history::inPlaceStep(std::move(changes), 0, 0);
}

} // namespace kv::klz
