// SPDX-License-Identifier: MIT
#pragma once
// What a rewrite of the database changed, entry by entry, for the history's lines: entries
// added or removed, and entries whose text differs, with both texts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::textdb {

struct EntryChange {
    std::int32_t id = 0;
    std::optional<std::u16string> oldText; // none: the entry was added
    std::optional<std::u16string> newText; // none: the entry was removed
};

// Compares the two databases' indexes in order (an entry with the same id in the same place is
// the same entry) and their texts. At most limit changes are returned; a database whose index
// does not fit in it counts as empty.
std::vector<EntryChange> rewriteChanges(std::span<const std::byte> before, std::span<const std::byte> after,
                                        std::size_t limit);

} // namespace kv::textdb
