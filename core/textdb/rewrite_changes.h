// SPDX-License-Identifier: MIT
#pragma once
// What a rewrite of the database changed, entry by entry, for the history's lines: entries
// added or removed, and entries whose text differs, with both texts.
#include "history/write_history.h"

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

// Fills the history step of a rewrite (its bytes built by the write step) with where it wrote and
// a line per changed entry, at most 20: "Entry 5002 inserted", "Entry 5001 changed" or "3 entries
// changed"; each line "ID 5002" with the old and the new text quoted, or "(none)".
void describeRewrite(history::WriteStep& step, std::span<const std::byte> before, std::span<const std::byte> after);

} // namespace kv::textdb
