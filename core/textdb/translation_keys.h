// SPDX-License-Identifier: MIT
#pragma once
// The key of an index entry in a translation file, and finding the entry a file's key names.
//
// An entry's key is its id as decimal text ("1042", "-7"). Where an id occurs more than once in the
// index, its first entry keeps the plain form and the n-th (n >= 2) is keyed "id#n" in index order
// ("1042#2"); "1042#1", leading zeros, "+" or spaces are no keys.
#include "interchange/translation_unit.h"
#include "textdb/text_layout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::textdb {

struct EntryKey {
    std::int32_t id = 0;
    std::uint32_t occurrence = 1; // 1 for the first entry with the id
    friend bool operator==(const EntryKey&, const EntryKey&) = default;
};
std::string entryKeyText(EntryKey key);
std::optional<EntryKey> parseEntryKey(std::string_view text);

// The key's text in buffer (an id and "#n" take at most 22 characters).
std::string_view keyInto(std::array<char, 32>& buffer, EntryKey key);

// Each entry's occurrence of its id, in index order: the n-th entry of an id is its n-th.
std::vector<std::uint32_t> occurrencesOf(const TextLayout& layout);

// The entry (position in layout.places) each unit's key names, or NoEntry. A file in the export's
// order needs no search.
inline constexpr std::uint32_t NoEntry = UINT32_MAX;
std::vector<std::uint32_t> resolveKeys(const TextLayout& layout, const std::vector<std::uint32_t>& occurrence,
                                       std::span<const interchange::TranslationUnit> units);

} // namespace kv::textdb
