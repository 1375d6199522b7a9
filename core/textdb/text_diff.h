// SPDX-License-Identifier: MIT
#pragma once
// What differs between two text databases, entry by entry, by key: an entry's key is its id, or
// "id#n" for the n-th entry with that id (the translation files' keys), so an entry is found in the
// other database whatever its place and its text offset.
#include "textdb/translation.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kv::textdb {

enum class TextDiffKind {
    Changed, // the key is in both, with other texts
    Added,   // only in to
    Removed, // only in from
};

struct TextDiff {
    TextDiffKind kind = TextDiffKind::Changed;
    std::string key;
    std::int32_t id = 0;
    std::uint32_t fromEntry = 0; // the entry's place (1-based) in from; 0 when added
    std::uint32_t toEntry = 0;   // in to; 0 when removed
    std::string from;            // the stored texts (UTF-8, decoded exactly); empty where absent
    std::string to;
    friend bool operator==(const TextDiff&, const TextDiff&) = default;
};

// The changed and removed keys in from's index order, then the added ones in to's order. The texts
// are exportTexts' of each database (which checks them).
std::vector<TextDiff> diffTexts(std::span<const ExportedText> from, std::span<const ExportedText> to);

} // namespace kv::textdb
