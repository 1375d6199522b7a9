// SPDX-License-Identifier: MIT
#include "klz/tree_patch.h"

#include "klz/field_tables.h"
#include "klz/fields.h"
#include "klz/record_batch.h"
#include "klz/section_view.h"
#include "io/patch_rule.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <set>
#include <string_view>
#include <tuple>

namespace kv::klz {

namespace {

using Why = PatchRefusal::Why;

// Sorts the changes so that those of one record, and within it those of one field, lie side by
// side, then judges them group by group and gathers the results in plan_. Refusals and conflicts
// do not stop the run, so one plan shows all it met; only a failed read ends it early. It refers
// to the caller's changes and serves a single run.
class Planner {
public:
    Planner(const KlzDocument& document, ByteSource& source, std::span<const FieldChange> changes, bool force,
            std::uint64_t size)
        : changes_(changes), force_(force), size_(size)
    {
        for (PrimitiveKind kind : AllKinds)
            readers_.emplace_back(source, document, kind, size);
    }

    Expected<PatchPlan, KlzError> run()
    {
        // By record in file order, then by field, then by patch, then as given.
        std::vector<std::size_t> order(changes_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // The grouping below compares neighbours only, so it depends on this order. NoField is the
        // largest size_t and therefore sorts behind a record's real fields. Stability keeps a
        // field given twice in one patch in the order given.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            const FieldChange& a = changes_[x];
            const FieldChange& b = changes_[y];
            return std::tuple(kindIndex(a.at.kind), a.at.record, a.at.row, a.patch) <
                   std::tuple(kindIndex(b.at.kind), b.at.record, b.at.row, b.patch);
        });
        // Each round takes the run of changes with the same kind and record. Sorted records 4, 4,
        // 9 of one kind give the groups [0, 2) and [2, 3).
        for (std::size_t first = 0; first < order.size();) {
            std::size_t last = first + 1;
            const FieldChange& head = changes_[order[first]];
            while (last < order.size() && changes_[order[last]].at.kind == head.at.kind &&
                   changes_[order[last]].at.record == head.at.record)
                ++last;
            if (auto done = record(std::span<const std::size_t>(order).subspan(first, last - first)); !done)
                return unexpected(done.error());
            first = last;
        }
        // Moves the plan out, so run cannot be called a second time for a useful result.
        return std::move(plan_);
    }

private:
    void refuse(Why why, const FieldChange& change, std::int64_t value, std::string otherWhere = {})
    {
        plan_.refusals.push_back(PatchRefusal{why, change.at, value, change.patch, change.where, std::move(otherWhere)});
    }

    // The changes of one record, sorted by field and patch.
    Expected<void, KlzError> record(std::span<const std::size_t> group)
    {
        // Kind and record are shared by the whole group, but the object is not: changes may claim
        // different owners, so each is checked against the stored link below.
        const FieldChange& head = changes_[group.front()];
        SectionReader& section = readers_[kindIndex(head.at.kind)];
        const std::int64_t j = head.at.record;
        // Each entry (a patch's element) is refused once for the record as a whole.
        // (A set: a patch may name one record many thousand times.)
        std::set<std::pair<std::size_t, std::string_view>> told;
        // True the first time an entry is seen. An entry that sets three fields makes three
        // changes with the same patch and where, yet yields one refusal. The set's views point
        // into changes_, which outlives it.
        const auto once = [&](const FieldChange& change) {
            return told.emplace(change.patch, std::string_view(change.where)).second;
        };
        // Checked before reading, as the record's bytes are not all there to read.
        if (!section.bounds().holds(j)) {
            for (std::size_t i : group)
                if (once(changes_[i]))
                    refuse(Why::OutsideFile, changes_[i], static_cast<std::int64_t>(size_));
            return {};
        }
        auto bytes = section.at(j);
        if (!bytes)
            return unexpected(bytes.error());
        const std::int32_t link = section.linkAt(*bytes);
        const std::int64_t offset = section.offsetOf(j);
        bool refused = false;
        for (std::size_t i : group) {
            const FieldChange& change = changes_[i];
            // A negative offset means the patch gave none. The offset is tested before the object,
            // so a change wrong in both is refused for its offset.
            if (change.offset >= 0 && change.offset != offset) {
                refused = true;
                if (once(change))
                    refuse(Why::OtherOffset, change, offset);
            } else if (change.at.object != link) {
                refused = true;
                if (once(change))
                    refuse(Why::OtherObject, change, link);
            }
        }
        // One refused change holds back the whole record, including changes that fit. Planning
        // goes on with the next record.
        if (refused)
            return {};
        const auto table = fieldTable(head.at.kind);
        std::array<FieldValue, 32> stored{};
        decodeFields(std::span<const std::byte>(*bytes, static_cast<std::size_t>(section.recordBytes())), table, stored);

        RecordWrite write{head.at.kind, j, link, offset, {}, {}, {}};
        for (std::size_t first = 0; first < group.size();) {
            std::size_t last = first + 1;
            const std::size_t row = changes_[group[first]].at.row;
            while (last < group.size() && changes_[group[last]].at.row == row)
                ++last;
            // A change without a field has done its work once its offset and object have been
            // checked. Any other row must be a row of the kind's table, as it indexes stored.
            if (row != NoField)
                field(group.subspan(first, last - first), stored[row], write);
            first = last;
        }
        // A record whose fields are all applied already or in conflict gets no entry, so each
        // write has at least one field.
        if (!write.rows.empty()) {
            plan_.fieldsToWrite += write.rows.size();
            plan_.writes.push_back(std::move(write));
        }
        return {};
    }

    // The changes of one field, by patch.
    void field(std::span<const std::size_t> group, FieldValue current, RecordWrite& write)
    {
        std::vector<const FieldChange*> entries;
        for (std::size_t i : group)
            entries.push_back(&changes_[i]);
        // The indexes in the verdict count within entries, which keeps the group's order by patch.
        const FieldVerdict verdict = judgeField<FieldChange>(entries, current, force_);
        const FieldChange& taken = *entries[verdict.taken];
        for (const auto& [n, other] : verdict.between) {
            const FieldChange& change = *entries[n];
            const FieldChange& earlier = *entries[other];
            PatchConflict conflict{change.at, current, change.from, change.to, change.patch, change.where,
                                   earlier.patch, earlier.where, earlier.to};
            (force_ ? plan_.overwritten : plan_.conflicts).push_back(std::move(conflict));
        }
        using Outcome = FieldVerdict::Outcome;
        switch (verdict.outcome) {
        // The sort puts one patch's changes to a field next to each other, so the other mention is
        // the entry just before the taken one.
        case Outcome::GivenTwice: refuse(Why::GivenTwice, taken, 0, entries[verdict.taken - 1]->where); return;
        // Needs nothing more: the loop above has already recorded each clashing pair.
        case Outcome::Between:
        case Outcome::NothingToDo: return;
        case Outcome::AlreadyApplied: ++plan_.alreadyApplied; return;
        case Outcome::Conflict:
            plan_.conflicts.push_back(PatchConflict{taken.at, current, taken.from, taken.to, taken.patch, taken.where, {}, {}, {}});
            return;
        case Outcome::Write: break;
        }
        if (verdict.overStored)
            plan_.overwritten.push_back(
                PatchConflict{taken.at, current, taken.from, taken.to, taken.patch, taken.where, {}, {}, {}});
        // The three lists grow together, so index n means the same field in each. Groups arrive by
        // ascending row, which gives the table order.
        write.rows.push_back(taken.at.row);
        write.before.push_back(current);
        write.after.push_back(taken.to);
    }

    std::span<const FieldChange> changes_;
    bool force_;
    std::uint64_t size_;
    std::vector<SectionReader> readers_;
    PatchPlan plan_;
};

} // namespace

Expected<PatchPlan, KlzError> planPatch(const KlzDocument& document, ByteSource& source,
                                        std::span<const FieldChange> changes, bool force)
{
    auto size = source.size();
    if (!size)
        return unexpected(klzErrorFrom(size.error()));
    return Planner(document, source, changes, force, *size).run();
}

// Writes whatever the plan lists without looking at refused(), so the caller must check that
// first. It stops at the first failed write and does not undo the records before it.
Expected<void, KlzError> applyPlan(ByteSource& source, const PatchPlan& plan)
{
    std::vector<FieldSpec> rows;
    for (const RecordWrite& write : plan.writes) {
        const auto table = fieldTable(write.kind);
        rows.clear();
        // Built in the order of write.rows, so that each field spec meets its value at the same
        // index in write.after.
        for (std::size_t row : write.rows)
            rows.push_back(table[row]);
        if (auto done = writeFields(source, write.offset + 1, rows, write.after); !done)
            return done;
    }
    return {};
}

bool TreePart::holds(const TreeDifference& d) const noexcept
{
    using What = TreeDifference::What;
    // An unset member of the part matches everything. A difference wider than the part is left
    // out: header values and counts belong only to the whole tree, a name not to a single kind,
    // and a one-sided record not to a single field.
    switch (d.what) {
    case What::Header:
    case What::Count: return !object;
    case What::ObjectOnly: return !object || *object == d.object;
    case What::ObjectName: return (!object || *object == d.object) && !kind;
    case What::RecordOnly:
        return (!object || *object == d.object) && (!kind || *kind == d.kind) && (!record || *record == d.record) && !row;
    case What::Field:
        return (!object || *object == d.object) && (!kind || *kind == d.kind) && (!record || *record == d.record) &&
               (!row || *row == d.row);
    }
    return false;
}

std::vector<FieldChange> revertChanges(std::span<const TreeDifference> differences, const TreePart& part)
{
    std::vector<FieldChange> out;
    for (const TreeDifference& d : differences)
        if (d.what == TreeDifference::What::Field && part.holds(d))
            out.push_back(FieldChange{FieldAddress{d.object, d.kind, d.record, d.row}, d.valueA, d.valueB, -1, 0, {}});
    return out;
}

} // namespace kv::klz
