// SPDX-License-Identifier: MIT
#pragma once
// The rule every patch of every file follows for one field, given the changes one or more patches
// make to it (in patch order) and the value it holds now. A change has `from` (an optional value:
// what the field held where the patch was made), `to` and `patch` (which patch of the call).
//
// - The same patch gives the field twice: refused.
// - Two patches set it to different values: a conflict between them; with force the later wins.
// - It holds `to` already: already applied when a change knows `from`, else nothing to do.
// - It holds the `from` of a change that sets `to`, or no change knows `from`: written.
// - Anything else is a conflict with the file; with force `to` is written over it.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace kv {

struct FieldVerdict {
    enum class Outcome {
        Write,          // taken's `to` is written
        AlreadyApplied, // the field holds `to`, as a patch that knew `from` meant it to
        NothingToDo,    // the field holds `to`; no change knew `from`
        Conflict,       // the field holds neither `from` nor `to` (taken: the change)
        Between,        // patches set it differently (pairs: a change and the earlier one it differs from)
        GivenTwice,     // one patch gives it twice (taken: the second, taken - 1 the first)
    };
    Outcome outcome = Outcome::NothingToDo;
    std::size_t taken = 0;
    // With force: the conflicts written over (Write with overStored: the file's value).
    bool overStored = false;
    std::vector<std::pair<std::size_t, std::size_t>> between;
};

template <class Change, class Value>
FieldVerdict judgeField(std::span<const Change* const> group, const Value& current, bool force)
{
    using Outcome = FieldVerdict::Outcome;
    FieldVerdict verdict;
    for (std::size_t n = 1; n < group.size(); ++n) {
        if (group[n]->patch == group[n - 1]->patch) {
            verdict.outcome = Outcome::GivenTwice;
            verdict.taken = n;
            return verdict;
        }
        if (!(group[n]->to == group[verdict.taken]->to)) {
            verdict.between.emplace_back(n, verdict.taken);
            if (force)
                verdict.taken = n;
        }
    }
    if (!verdict.between.empty() && !force) {
        verdict.outcome = Outcome::Between;
        return verdict;
    }
    const Value& to = group[verdict.taken]->to;
    bool known = false;
    bool expected = false;
    for (const Change* change : group) {
        if (!(change->to == to) || !change->from)
            continue;
        known = true;
        expected = expected || *change->from == current;
    }
    if (current == to) {
        verdict.outcome = known ? Outcome::AlreadyApplied : Outcome::NothingToDo;
        return verdict;
    }
    if (known && !expected) {
        verdict.overStored = true;
        verdict.outcome = force ? Outcome::Write : Outcome::Conflict;
        return verdict;
    }
    verdict.outcome = Outcome::Write;
    return verdict;
}

} // namespace kv
