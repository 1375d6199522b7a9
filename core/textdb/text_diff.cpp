// SPDX-License-Identifier: MIT
#include "textdb/text_diff.h"

#include <string_view>
#include <unordered_map>

namespace kv::textdb {

namespace {

// Compares two exported text lists and reports the changed, removed and added entries. Lists with
// the same ids in the same order are compared position by position; otherwise both sides are
// indexed by key and looked up in each other. The maps hold views and pointers into the inputs,
// while the returned diffs own their strings.
bool sameKeys(std::span<const ExportedText> from, std::span<const ExportedText> to)
{
    if (from.size() != to.size())
        return false;
    // Equal ids at every position imply equal occurrence numbers: 5000, 6000, 6000 gives 5000,
    // 6000, 6000#2 on both sides.
    for (std::size_t i = 0; i < from.size(); ++i)
        if (from[i].id != to[i].id)
            return false;
    return true;
}

TextDiff changed(const ExportedText& a, const ExportedText& b)
{
    return {TextDiffKind::Changed, a.key, a.id, a.entry, b.entry, a.text, b.text};
}

} // namespace

std::vector<TextDiff> diffTexts(std::span<const ExportedText> from, std::span<const ExportedText> to)
{
    std::vector<TextDiff> diffs;
    // The usual case, texts changed in place: the same ids in the same order give the same keys.
    if (sameKeys(from, to)) {
        for (std::size_t i = 0; i < from.size(); ++i)
            if (from[i].text != to[i].text)
                diffs.push_back(changed(from[i], to[i]));
        return diffs;
    }
    std::unordered_map<std::string_view, const ExportedText*> inTo;
    inTo.reserve(to.size());
    for (const ExportedText& b : to)
        inTo.emplace(b.key, &b);
    std::unordered_map<std::string_view, bool> inFrom;
    inFrom.reserve(from.size());
    for (const ExportedText& a : from) {
        inFrom.emplace(a.key, true);
        const auto other = inTo.find(a.key);
        if (other == inTo.end())
            diffs.push_back({TextDiffKind::Removed, a.key, a.id, a.entry, 0, a.text, {}});
        else if (other->second->text != a.text)
            diffs.push_back(changed(a, *other->second));
    }
    // A second pass, so added entries follow all the changed and removed ones.
    for (const ExportedText& b : to)
        if (!inFrom.contains(b.key))
            diffs.push_back({TextDiffKind::Added, b.key, b.id, 0, b.entry, {}, b.text});
    return diffs;
}

} // namespace kv::textdb
