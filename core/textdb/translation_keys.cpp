// SPDX-License-Identifier: MIT
#include "textdb/translation_keys.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace kv::textdb {

// Writes the id and, from the second occurrence on, "#" and the number: {-7, 1} gives "-7" and
// {1042, 2} gives "1042#2". The result is a view into buffer, without a terminating zero, and
// holds only until the buffer is written again or goes away.
std::string_view keyInto(std::array<char, 32>& buffer, EntryKey key)
{
    char* const first = buffer.data();
    // The longest id, "-2147483648", has 11 characters, so 16 are enough and the conversion cannot
    // fail; the rest of the buffer has room for "#" and ten digits.
    std::size_t length = static_cast<std::size_t>(std::to_chars(first, first + 16, key.id).ptr - first);
    if (key.occurrence > 1) {
        buffer[length] = '#';
        length = static_cast<std::size_t>(std::to_chars(first + length + 1, first + buffer.size(), key.occurrence).ptr - first);
    }
    return {first, length};
}

std::vector<std::uint32_t> occurrencesOf(const TextLayout& layout)
{
    const std::size_t n = layout.places.size();
    // Ids that increase along the index (the usual layout) each occur once.
    bool increasing = true;
    for (std::size_t i = 1; i < n && increasing; ++i)
        increasing = layout.places[i - 1].id < layout.places[i].id;
    if (increasing)
        return std::vector<std::uint32_t>(n, 1);
    // (id, place) pairs sorted: the places of one id follow each other in index order.
    std::vector<std::uint64_t> byId(n);
    // The id goes into the upper half and the place into the lower, so sorting the plain numbers
    // groups equal ids and keeps each group in index order.
    for (std::size_t i = 0; i < n; ++i)
        byId[i] = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(layout.places[i].id) ^ 0x80000000u) << 32) | i;
    std::sort(byId.begin(), byId.end());
    std::vector<std::uint32_t> occurrence(n, 1);
    // Each place counts on from the one before it in its group: an id at places 0, 2 and 5 gets
    // the occurrences 1, 2 and 3. The first of a group keeps the 1 it was filled with.
    for (std::size_t k = 1; k < n; ++k)
        if ((byId[k] >> 32) == (byId[k - 1] >> 32))
            occurrence[byId[k] & 0xFFFFFFFFu] = occurrence[byId[k - 1] & 0xFFFFFFFFu] + 1;
    return occurrence;
}

std::string entryKeyText(EntryKey key)
{
    std::array<char, 32> buffer{};
    return std::string(keyInto(buffer, key));
}

// Accepts just the spellings keyInto can write, so no two different texts name the same entry.
// Whether the entry exists is not checked here; resolveKeys finds that out.
std::optional<EntryKey> parseEntryKey(std::string_view text)
{
    const auto hash = text.find('#');
    const std::string_view idText = text.substr(0, hash);
    // The canonical decimal form only: no sign but "-", no leading zeros, no spaces.
    const auto canonical = [](std::string_view digits, bool allowMinus) {
        if (allowMinus && !digits.empty() && digits.front() == '-')
            digits.remove_prefix(1);
        if (digits.empty() || (digits.size() > 1 && digits.front() == '0'))
            return false;
        return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // "-0" needs its own test: without the minus it is a single "0", which canonical lets through.
    if (!canonical(idText, true) || idText == "-0")
        return std::nullopt;
    EntryKey key;
    // The digits are known to be good, but the number may still be too large: "2147483648" is
    // canonical and fails here.
    if (auto [p, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), key.id);
        ec != std::errc() || p != idText.data() + idText.size())
        return std::nullopt;
    if (hash == std::string_view::npos)
        return key;
    const std::string_view n = text.substr(hash + 1);
    if (!canonical(n, false))
        return std::nullopt;
    // "1042#1" and "1042#0" end here, as the first entry has only the plain form. "1042#" and
    // "1042#2#3" have already failed canonical.
    if (auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), key.occurrence);
        ec != std::errc() || p != n.data() + n.size() || key.occurrence < 2)
        return std::nullopt;
    return key;
}

namespace {

// Two keys (at most 22 characters) compared byte by byte: cheaper than a call of memcmp.
bool sameShortText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// text is the canonical decimal form of id (as keyInto writes it): no call of to_chars, and no
// buffer, for the usual key.
bool isIdText(std::string_view text, std::int32_t id)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        i = 1;
    const std::size_t digits = text.size() - i;
    if (digits == 0 || digits > 10 || (text[i] == '0' && digits > 1))
        return false;
    // Ten digits fit in 64 bits, so a number beyond the id's range stays itself and matches no id,
    // instead of wrapping round to one.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        // A character below '0' wraps to a huge unsigned value, so the one comparison with 9
        // rejects it too.
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
        if (digit > 9)
            return false;
        value = value * 10 + digit;
    }
    if (negative && value == 0)
        return false;
    return (negative ? -value : value) == id;
}

} // namespace

// Tries the entry after the last one found and searches only when that fails. With ids 5, 7, 7, 9,
// the keys "5", "7", "7#2", "9" need no search. occurrence must come from occurrencesOf for this
// same layout. A malformed or unknown key leaves NoEntry and does not move next; a key given twice
// resolves to the same entry both times.
std::vector<std::uint32_t> resolveKeys(const TextLayout& layout, const std::vector<std::uint32_t>& occurrence,
                                       std::span<const interchange::TranslationUnit> units)
{
    const auto packed = [](EntryKey key) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.id)) << 32) | key.occurrence;
    };
    std::vector<std::uint32_t> resolved(units.size(), NoEntry);
    std::unordered_map<std::uint64_t, std::uint32_t> byKey;
    const std::size_t n = layout.places.size();
    std::size_t next = 0; // where the file's order is expected to go on
    std::array<char, 32> buffer{};
    for (std::size_t u = 0; u < units.size(); ++u) {
        // The next entry's own key text needs no parsing.
        if (next < n && (occurrence[next] == 1 ? isIdText(units[u].key, layout.places[next].id)
                                               : sameShortText(units[u].key, keyInto(buffer, {layout.places[next].id, occurrence[next]})))) {
            resolved[u] = static_cast<std::uint32_t>(next++);
            continue;
        }
        const auto key = parseEntryKey(units[u].key);
        if (!key)
            continue;
        if (next < n && layout.places[next].id == key->id && occurrence[next] == key->occurrence) {
            resolved[u] = static_cast<std::uint32_t>(next++);
            continue;
        }
        // Built at the first key out of order and then kept, so a file in index order never pays
        // for it.
        if (byKey.empty()) {
            byKey.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i)
                byKey.emplace(packed({layout.places[i].id, occurrence[i]}), i);
        }
        if (const auto found = byKey.find(packed(*key)); found != byKey.end()) {
            resolved[u] = found->second;
            // Going on behind the entry found lets a moved block cost one search for its first
            // key, not one for each.
            next = found->second + 1;
        }
    }
    return resolved;
}

} // namespace kv::textdb
