// SPDX-License-Identifier: MIT
#include "textdb/text_patch.h"

#include "interchange/utf8.h"
#include "io/patch_rule.h"
#include "text/cp1251.h"
#include "textdb/text_diff.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace kv::textdb {

// Plans text patches against the database's current texts without writing anything. Changes are
// sorted so that those for one key are adjacent, and each such group gets a single verdict from
// judgeField. A text to be written must still pass the zero and Windows-1251 checks before it is
// encoded into the plan; other outcomes are counted, refused or listed as conflicts. Reverting
// produces changes of the same form from a diff against the original.
TextPatchPlan planTextPatch(std::span<const ExportedText> texts, std::span<const TextPatchChange> changes, bool force)
{
    TextPatchPlan plan;
    std::unordered_map<std::string_view, const ExportedText*> byKey;
    for (const ExportedText& text : texts)
        byKey.emplace(text.key, &text);
    std::vector<const TextPatchChange*> order;
    for (const TextPatchChange& change : changes)
        order.push_back(&change);
    // By the entry's place, then by patch.
    const auto place = [&](const TextPatchChange* change) {
        const auto found = byKey.find(change->key);
        // Entries are 1-based, so 0 puts unknown keys ahead of the known ones.
        return found == byKey.end() ? 0u : found->second->entry;
    };
    std::stable_sort(order.begin(), order.end(), [&](const TextPatchChange* a, const TextPatchChange* b) {
        // Unknown keys all share place 0, so the key must be compared before the patch to keep
        // each group together; the group scan below only joins neighbours.
        return std::tuple(place(a), a->key, a->patch) < std::tuple(place(b), b->key, b->patch);
    });
    using Why = TextPatchRefusal::Why;
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() && order[last]->key == order[first]->key)
            ++last;
        const std::span<const TextPatchChange* const> group(order.data() + first, last - first);
        // Advanced before any continue below, since the loop header has no step; group already
        // holds its own range.
        first = last;
        const auto found = byKey.find(group.front()->key);
        if (found == byKey.end()) {
            for (const TextPatchChange* change : group)
                plan.refusals.push_back(TextPatchRefusal{Why::UnknownKey, change->key, change->patch, change->where, {}, {}});
            continue;
        }
        const ExportedText& entry = *found->second;
        const FieldVerdict verdict = judgeField<TextPatchChange>(group, entry.text, force);
        const TextPatchChange& taken = *group[verdict.taken];
        for (const auto& [n, other] : verdict.between) {
            const TextPatchChange& change = *group[n];
            const TextPatchChange& earlier = *group[other];
            // With force these pairs are only reported as overwritten and do not make the plan
            // refused.
            TextPatchConflict conflict{change.key, entry.text, change.from, change.to, change.patch, change.where,
                                       earlier.patch, earlier.where, earlier.to};
            (force ? plan.overwritten : plan.conflicts).push_back(std::move(conflict));
        }
        using Outcome = FieldVerdict::Outcome;
        switch (verdict.outcome) {
        case Outcome::GivenTwice:
            // The other occurrence is the neighbour just before the taken change, so taken must be
            // at least 1 here.
            plan.refusals.push_back(TextPatchRefusal{Why::GivenTwice, taken.key, taken.patch, taken.where,
                                                     group[verdict.taken - 1]->where, {}});
            continue;
        case Outcome::Between:
        case Outcome::NothingToDo: continue;
        case Outcome::AlreadyApplied: ++plan.alreadyApplied; continue;
        case Outcome::Conflict:
            // The empty otherPatch marks a conflict with the database's text rather than with
            // another patch.
            plan.conflicts.push_back(
                TextPatchConflict{taken.key, entry.text, taken.from, taken.to, taken.patch, taken.where, {}, {}, {}});
            continue;
        case Outcome::Write: break;
        }
        const std::u16string wide = interchange::toUtf16(taken.to);
        // Tested before the code page, so a text failing both checks is refused once, as
        // ZeroCharacter.
        if (wide.find(u'\0') != std::u16string::npos) {
            plan.refusals.push_back(TextPatchRefusal{Why::ZeroCharacter, taken.key, taken.patch, taken.where, {}, {}});
            continue;
        }
        if (const auto missing = charactersOutsideCp1251(wide); !missing.empty()) {
            plan.refusals.push_back(TextPatchRefusal{Why::OutsideCp1251, taken.key, taken.patch, taken.where, {},
                                                     interchange::toUtf8(missing.front())});
            continue;
        }
        // Recorded only after the text checks, so a refused text does not appear here as an
        // overwrite of the stored one.
        if (verdict.overStored)
            plan.overwritten.push_back(
                TextPatchConflict{taken.key, entry.text, taken.from, taken.to, taken.patch, taken.where, {}, {}, {}});
        plan.changes.push_back(TextChange{entry.entry, entry.id, entry.key, encodeCp1251(wide)});
        // Pushed together with the change, so before[i] is the current text of changes[i].
        plan.before.push_back(entry.text);
    }
    return plan;
}

// The present text becomes "from" and the original's becomes "to": if the database holds "New" and
// the original "Old", the change goes from "New" to "Old". An unknown or unchanged key yields an
// empty list, not an error.
std::vector<TextPatchChange> textRevertChanges(std::span<const ExportedText> texts,
                                               std::span<const ExportedText> original, const std::string& key)
{
    std::vector<TextPatchChange> out;
    for (const TextDiff& diff : diffTexts(texts, original))
        if (diff.kind == TextDiffKind::Changed && (key.empty() || diff.key == key))
            out.push_back(TextPatchChange{diff.key, diff.from, diff.to, 0, {}});
    return out;
}

} // namespace kv::textdb
