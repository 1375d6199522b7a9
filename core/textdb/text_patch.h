// SPDX-License-Identifier: MIT
#pragma once
// A patch of a text database: texts by key (the translation files' keys: id, id#2, ...), each
// with the text it is to hold ("to") and, when the patch knows it, the text it held where the
// patch was made ("from"). Several patches are planned against the database's texts before
// anything is written, by the one field rule of every patch (io/patch_rule.h). A key that names
// no entry, a text Windows-1251 cannot hold and a text with a zero character are refused.
// The new texts are stored as given, byte for byte: their line breaks are not changed.
#include "textdb/translation.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::textdb {

struct TextPatchChange {
    std::string key;
    std::optional<std::string> from; // UTF-8
    std::string to;
    std::size_t patch = 0;
    std::string where;
};

struct TextPatchRefusal {
    enum class Why {
        UnknownKey,    // no entry has the key (or it is no key)
        OutsideCp1251, // the text holds a character Windows-1251 lacks (character)
        ZeroCharacter, // the text holds U+0000, which would end it
        GivenTwice,    // one patch gives the key twice, the other time at otherWhere
    };
    Why why = Why::UnknownKey;
    std::string key;
    std::size_t patch = 0;
    std::string where;
    std::string otherWhere;
    std::string character;
};

struct TextPatchConflict {
    std::string key;
    std::string current;
    std::optional<std::string> from;
    std::string to;
    std::size_t patch = 0;
    std::string where;
    std::optional<std::size_t> otherPatch; // two patches set the text differently
    std::string otherWhere;
    std::string otherTo;
};

struct TextPatchPlan {
    std::vector<TextChange> changes; // index order, for applyImport
    std::vector<std::string> before; // the text now of each change
    std::size_t alreadyApplied = 0;
    std::vector<TextPatchRefusal> refusals;
    std::vector<TextPatchConflict> conflicts;
    std::vector<TextPatchConflict> overwritten;

    bool refused() const noexcept { return !refusals.empty() || !conflicts.empty(); }
};

TextPatchPlan planTextPatch(std::span<const ExportedText> texts, std::span<const TextPatchChange> changes, bool force);

// The changes that give the entry of key (every entry when empty) the original's text, from the
// diff of the database (from) against the original (to); added or removed entries are not.
std::vector<TextPatchChange> textRevertChanges(std::span<const ExportedText> texts,
                                               std::span<const ExportedText> original, const std::string& key);

} // namespace kv::textdb
