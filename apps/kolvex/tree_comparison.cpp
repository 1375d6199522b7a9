// SPDX-License-Identifier: MIT
#include "tree_comparison.h"

#include "io/binary_file.h"
#include "klz/field_tables.h"
#include "klz/fields.h"

#include <algorithm>
#include <tuple>

namespace kolvex {

using kv::klz::PrimitiveKind;
using kv::klz::TreeDifference;

// Holds what one whole-tree diff found between the original file and the current document, and
// corrects it record by record after writes. compare() sizes the per-object marks and fills the
// map and the totals; recompare() rereads one record from both files and adjusts those same
// totals, so it belongs after a compare(). An object's mark is a count of reasons, not a flag,
// which lets one reason go without losing the others. Records that went back to their original
// values stay in the map, so the queries that hand out records or objects test for a change rather
// than for presence.
TreeComparison::TreeComparison(std::filesystem::path original, kv::klz::KlzDocument originalDocument)
    : original_(std::move(original)), originalDocument_(std::move(originalDocument))
{
}

// The kind's index fills the top byte and the record number the bits below, so the map runs by
// kind and then by record, as changedRecords() promises. Kind index 2 with record 5 gives
// 0x0200000000000005. The record must be non-negative and below 2^56, or it would spill into the
// kind.
std::uint64_t TreeComparison::key(PrimitiveKind kind, std::int64_t record)
{
    return (static_cast<std::uint64_t>(kv::klz::kindIndex(kind)) << 56) | static_cast<std::uint64_t>(record);
}

// An object outside the current tree's range is passed over, so a difference of an object that
// only the original has leaves no mark.
void TreeComparison::count(std::int32_t object, int delta)
{
    if (object >= 0 && static_cast<std::size_t>(object) < objectMarks_.size())
        objectMarks_[static_cast<std::size_t>(object)] += delta;
}

kv::Expected<void, kv::klz::TreeDiffError> TreeComparison::compare(const kv::klz::KlzDocument& current)
{
    // Everything is emptied before the files are opened. After a failed open empty() therefore
    // answers true, and the caller must go by the returned error.
    records_.clear();
    fields_ = 0;
    structural_ = 0;
    cut_ = false;
    // A negative count is taken as zero, since the cast would turn it into an enormous size.
    const auto objects = static_cast<std::size_t>(std::max(current.ObjectCount, 0));
    objectMarks_.assign(objects, 0);
    ownMarks_.assign(objects, 0);
    const auto failed = [](kv::klz::KlzError error, bool inB) {
        return kv::unexpected(kv::klz::TreeDiffError{inB, std::move(error)});
    };
    auto a = kv::BinaryFile::open(original_, kv::BinaryFile::Mode::Read);
    if (!a)
        return failed(kv::klz::klzErrorFrom(a.error()), false);
    auto b = kv::BinaryFile::open(current.Path, kv::BinaryFile::Mode::Read);
    if (!b)
        return failed(kv::klz::klzErrorFrom(b.error()), true);
    return kv::klz::diffTrees({originalDocument_, *a}, {current, *b}, [this](const TreeDifference& d) {
        switch (d.what) {
        case TreeDifference::What::Field: {
            // At the limit further field differences are dropped but remembered through cut_,
            // while structural ones are still counted.
            if (fields_ >= KeptFields) {
                cut_ = true;
                return;
            }
            RecordDifference& r = records_[key(d.kind, d.record)];
            // Asked before the field is added, so a record marks its object once: with three
            // differing fields the first adds 1 and the other two find the record already changed.
            if (!r.changed())
                count(d.object, 1);
            r.object = d.object;
            r.kind = d.kind;
            r.record = d.record;
            r.fields.push_back({d.row, d.valueA, d.valueB});
            ++fields_;
            return;
        }
        case TreeDifference::What::RecordOnly:
            ++structural_;
            if (!d.inA) {
                RecordDifference& r = records_[key(d.kind, d.record)];
                if (!r.changed())
                    count(d.object, 1);
                r = RecordDifference{d.object, d.kind, d.record, true, {}};
            } else if (d.object >= 0 && static_cast<std::size_t>(d.object) < ownMarks_.size()) {
                // A record that only the original gives to the object gets no entry in the map. It
                // raises both marks instead, as a difference of the object's own.
                ++ownMarks_[static_cast<std::size_t>(d.object)];
                count(d.object, 1);
            }
            return;
        case TreeDifference::What::ObjectName:
            ++structural_;
            if (d.object >= 0 && static_cast<std::size_t>(d.object) < ownMarks_.size()) {
                ++ownMarks_[static_cast<std::size_t>(d.object)];
                count(d.object, 1);
            }
            return;
        case TreeDifference::What::Header:
        case TreeDifference::What::Count:
        case TreeDifference::What::ObjectOnly: ++structural_; return;
        }
    });
}

kv::Expected<bool, kv::klz::KlzError> TreeComparison::recompare(const kv::klz::KlzDocument& current, PrimitiveKind kind,
                                                                std::int64_t record, std::optional<std::int32_t> object)
{
    auto found = records_.find(key(kind, record));
    if (found == records_.end()) {
        if (!object)
            return false;
        found = records_.emplace(key(kind, record), RecordDifference{*object, kind, record, false, {}}).first;
    }
    RecordDifference& r = found->second;
    // A record of the current tree's object alone has no original fields to compare with.
    if (r.otherOwner || record >= kv::klz::recordCount(originalDocument_, kind) ||
        record >= kv::klz::recordCount(current, kind))
        return true;
    const auto table = kv::klz::fieldTable(kind);
    // Both reads are done before the entry is touched, so a failed read leaves its fields and the
    // totals as they were.
    auto was = kv::klz::readFields(original_, kv::klz::recordPosition(originalDocument_, kind, record), table);
    if (!was)
        return kv::unexpected(was.error());
    auto now = kv::klz::readFields(current.Path, kv::klz::recordPosition(current, kind, record), table);
    if (!now)
        return kv::unexpected(now.error());
    const bool before = r.changed();
    // The old fields leave the total before the new ones join it: with 10 in all and a record
    // going from 3 fields to 1, it goes to 7 and then 8.
    fields_ -= r.fields.size();
    r.fields.clear();
    for (std::size_t row = 0; row < table.size(); ++row)
        if ((*was)[row].bits != (*now)[row].bits)
            r.fields.push_back({row, (*was)[row], (*now)[row]});
    fields_ += r.fields.size();
    // The object's mark moves only when the record's state flips, up with its first differing
    // field and down when its last one matches again.
    if (before != r.changed())
        count(r.object, r.changed() ? 1 : -1);
    return true;
}

// Null stands both for a record never met and for one that matches its original again. The pointer
// stays good until the next compare() clears the map.
const RecordDifference* TreeComparison::record(PrimitiveKind kind, std::int64_t record) const
{
    const auto found = records_.find(key(kind, record));
    return found != records_.end() && found->second.changed() ? &found->second : nullptr;
}

bool TreeComparison::objectChanged(std::int32_t object) const
{
    return object >= 0 && static_cast<std::size_t>(object) < objectMarks_.size() &&
           objectMarks_[static_cast<std::size_t>(object)] > 0;
}

std::vector<const RecordDifference*> TreeComparison::changedRecords() const
{
    std::vector<const RecordDifference*> out;
    for (const auto& [k, r] : records_)
        if (r.changed())
            out.push_back(&r);
    return out;
}

std::vector<std::int32_t> TreeComparison::objectsWithoutRecords() const
{
    std::vector<std::int32_t> out;
    // Equal marks mean that no changed record adds to the object's count. A renamed object with
    // one changed record has 2 against 1 and is left out.
    for (std::size_t i = 0; i < ownMarks_.size(); ++i)
        if (ownMarks_[i] > 0 && objectMarks_[i] == ownMarks_[i])
            out.push_back(static_cast<std::int32_t>(i));
    return out;
}

// cut_ counts as a difference too, because recompare() can bring fields_ down to 0 while dropped
// differences were never kept.
bool TreeComparison::empty() const
{
    return structural_ == 0 && fields_ == 0 && !cut_;
}

std::vector<TreeDifference> TreeComparison::fieldDifferences() const
{
    std::vector<TreeDifference> out;
    out.reserve(fields_);
    for (const auto& [k, r] : records_)
        for (const FieldDifference& f : r.fields) {
            TreeDifference d;
            d.what = TreeDifference::What::Field;
            d.kind = r.kind;
            d.object = r.object;
            d.record = r.record;
            d.row = f.row;
            d.valueA = f.original;
            d.valueB = f.current;
            out.push_back(d);
        }
    // As the core's diff hands them: object after object, its records kind by kind in record order.
    std::sort(out.begin(), out.end(), [](const TreeDifference& x, const TreeDifference& y) {
        // The map is ordered by kind first, so the object has to be put in front here.
        return std::tuple(x.object, kv::klz::kindIndex(x.kind), x.record, x.row) <
               std::tuple(y.object, kv::klz::kindIndex(y.kind), y.record, y.row);
    });
    return out;
}

} // namespace kolvex
