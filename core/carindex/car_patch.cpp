// SPDX-License-Identifier: MIT
#include "carindex/car_patch.h"

#include "io/patch_rule.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace kv::carindex {

// Plans a patch of car fields in memory, without writing a file. Changes are sorted so that those
// for one field form a group, judgeField gives each group one verdict, and the verdict leads to a
// write, a conflict, a refusal or nothing. Accepted writes are applied to plan.after as they are
// listed, so the two stay in step. records() drops repeats by looking only at the last number,
// which works because writes are added in record order.
std::vector<std::int32_t> CarPatchPlan::records() const
{
    std::vector<std::int32_t> out;
    for (const CarFieldChange& write : writes)
        if (out.empty() || out.back() != write.record)
            out.push_back(write.record);
    return out;
}

CarPatchPlan planCarPatch(std::span<const CarIndexRecord> records, std::span<const CarPatchChange> changes, bool force)
{
    CarPatchPlan plan;
    plan.after.assign(records.begin(), records.end());
    std::vector<const CarPatchChange*> order;
    for (const CarPatchChange& change : changes)
        order.push_back(&change);
    // Within a field the changes run by patch number, and the stable sort keeps those of one patch
    // in the order given.
    std::stable_sort(order.begin(), order.end(), [](const CarPatchChange* a, const CarPatchChange* b) {
        return std::tuple(a->record, a->field, a->patch) < std::tuple(b->record, b->field, b->patch);
    });
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() && order[last]->record == order[first]->record &&
               order[last]->field == order[first]->field)
            ++last;
        const std::span<const CarPatchChange* const> group(order.data() + first, last - first);
        // Moved on before the group is judged, since many branches below leave with continue.
        first = last;
        const CarPatchChange& head = *group.front();
        // Checked before the record is indexed; zero and negative numbers are refused as PastFile,
        // record 1 as FirstRecord.
        if (head.record <= 1 || static_cast<std::size_t>(head.record) > records.size()) {
            const auto why = head.record == 1 ? CarPatchRefusal::Why::FirstRecord : CarPatchRefusal::Why::PastFile;
            for (const CarPatchChange* change : group)
                plan.refusals.push_back(CarPatchRefusal{why, change->record, change->field, change->patch, change->where, {}});
            continue;
        }
        CarIndexRecord& record = plan.after[static_cast<std::size_t>(head.record - 1)];
        const std::span<const std::byte> stored = fieldBytes(record, head.field);
        // A copy, because stored views the record in plan.after, which setFieldBytes overwrites
        // before current goes into the write.
        const std::vector<std::byte> current(stored.begin(), stored.end());
        const FieldVerdict verdict = judgeField<CarPatchChange>(group, current, force);
        const CarPatchChange& taken = *group[verdict.taken];
        // Each pair holds two positions in the group: the change and the earlier one it clashes
        // with. With force the clash is listed as overwritten, not as a conflict.
        for (const auto& [n, other] : verdict.between) {
            const CarPatchChange& change = *group[n];
            const CarPatchChange& earlier = *group[other];
            CarPatchConflict conflict{change.record, change.field, current, change.from, change.to, change.patch,
                                      change.where, earlier.patch, earlier.where, earlier.to};
            (force ? plan.overwritten : plan.conflicts).push_back(std::move(conflict));
        }
        using Outcome = FieldVerdict::Outcome;
        // Each continue goes to the next group; only Write leaves the switch for the code that
        // changes the record.
        switch (verdict.outcome) {
        case Outcome::GivenTwice:
            plan.refusals.push_back(CarPatchRefusal{CarPatchRefusal::Why::GivenTwice, taken.record, taken.field, taken.patch,
                                                    taken.where, group[verdict.taken - 1]->where});
            continue;
        case Outcome::Between:
        case Outcome::NothingToDo: continue;
        case Outcome::AlreadyApplied: ++plan.alreadyApplied; continue;
        case Outcome::Conflict:
            plan.conflicts.push_back(CarPatchConflict{taken.record, taken.field, current, taken.from, taken.to, taken.patch,
                                                      taken.where, {}, {}, {}});
            continue;
        case Outcome::Write: break;
        }
        if (verdict.overStored)
            plan.overwritten.push_back(CarPatchConflict{taken.record, taken.field, current, taken.from, taken.to,
                                                        taken.patch, taken.where, {}, {}, {}});
        setFieldBytes(record, taken.field, taken.to);
        plan.writes.push_back(CarFieldChange{taken.record, taken.field, current, taken.to});
    }
    return plan;
}

std::vector<CarPatchChange> carRevertChanges(std::span<const CarIndexRecord> records,
                                             std::span<const CarIndexRecord> original, std::int32_t n)
{
    std::vector<CarPatchChange> out;
    // The current records are the from side and the original the to side, so a change expects what
    // is stored now and puts the original bytes back; n = 0 takes every record.
    for (const CarFieldChange& change : diffCarRecords(records, original))
        if (n == 0 || change.record == n)
            out.push_back(CarPatchChange{change.record, change.field, change.from, change.to, 0, {}});
    return out;
}

} // namespace kv::carindex
