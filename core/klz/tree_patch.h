// SPDX-License-Identifier: MIT
#pragma once
// A patch of a collision tree: field values by address (object, kind, record, field), each with
// the value it is to hold ("to") and, when the patch knows it, the value it held where the patch
// was made ("from"). One or more patches are planned against the tree before anything is written:
//
// - a record outside the file, at another offset than the patch says or that belongs to another
//   object, and a field given twice in one patch, refuse the call;
// - a field that holds "from" is written; one that holds "to" already is already applied; any
//   other value is a conflict (with force, "to" is written over it and the conflict is kept as
//   overwritten);
// - two patches that set one field to different values conflict with each other (with force, the
//   later patch's value is taken);
// - a change without "from" is written wherever its value differs.
#include "klz/document.h"
#include "klz/klz_error.h"
#include "klz/tree_diff.h"
#include "io/byte_source.h"
#include "io/expected.h"
#include "text/field_text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::klz {

// A row that names no field: the change only claims the record (its object, its offset).
inline constexpr std::size_t NoField = static_cast<std::size_t>(-1);

struct FieldAddress {
    std::int32_t object = 0;
    PrimitiveKind kind = PrimitiveKind::Face;
    std::int64_t record = 0;
    std::size_t row = 0; // into the kind's field table, or NoField
};

struct FieldChange {
    FieldAddress at;
    std::optional<FieldValue> from;
    FieldValue to{};
    std::int64_t offset = -1; // the record's offset as the patch gives it, -1 when not given
    std::size_t patch = 0;    // which of the call's patches
    std::string where;        // the entry's place in its patch
};

struct PatchRefusal {
    enum class Why : std::uint8_t {
        OutsideFile, // the record does not lie wholly inside the file (value: the file's size)
        OtherOffset, // the record lies at value, not where the patch says
        OtherObject, // the record belongs to object value (or to none: not 0 to ObjectCount - 1)
        GivenTwice,  // the field is given twice in one patch, the other time at otherWhere
    };
    Why why = Why::OutsideFile;
    FieldAddress at;
    std::int64_t value = 0;
    std::size_t patch = 0;
    std::string where;
    std::string otherWhere;
};

struct PatchConflict {
    FieldAddress at;
    FieldValue current{};
    // The field's value in the current tree against one patch's from and to.
    std::optional<FieldValue> from;
    FieldValue to{};
    std::size_t patch = 0;
    std::string where;
    // Set when two patches set the field differently: the other one, and its value.
    std::optional<std::size_t> otherPatch;
    std::string otherWhere;
    FieldValue otherTo{};
};

// The fields of one record to write, in table order.
struct RecordWrite {
    PrimitiveKind kind = PrimitiveKind::Face;
    std::int64_t record = 0;
    std::int32_t object = 0;
    std::int64_t offset = 0; // of the record in the file
    std::vector<std::size_t> rows;
    std::vector<FieldValue> before;
    std::vector<FieldValue> after;
};

struct PatchPlan {
    std::vector<RecordWrite> writes; // in file order
    std::size_t fieldsToWrite = 0;
    std::size_t alreadyApplied = 0;
    std::vector<PatchRefusal> refusals;
    std::vector<PatchConflict> conflicts;   // refuse the call
    std::vector<PatchConflict> overwritten; // written over with force

    bool refused() const noexcept { return !refusals.empty() || !conflicts.empty(); }
};

// Checks every change against the tree (read through source, its size taken once). A failed
// read is the error.
Expected<PatchPlan, KlzError> planPatch(const KlzDocument& document, ByteSource& source,
                                        std::span<const FieldChange> changes, bool force);

// Writes the plan's fields into source, record by record, in file order.
Expected<void, KlzError> applyPlan(ByteSource& source, const PatchPlan& plan);

// The part of a tree a revert names: everything, or an object, a kind of it, a record, a field.
struct TreePart {
    std::optional<std::int32_t> object;
    std::optional<PrimitiveKind> kind;
    std::optional<std::int64_t> record;
    std::optional<std::size_t> row;

    bool holds(const TreeDifference& d) const noexcept;
};

// The changes that give the part of the tree the original's values, from the differences of the
// tree (A) against the original (B): each changed field from its value now to the original's.
std::vector<FieldChange> revertChanges(std::span<const TreeDifference> differences, const TreePart& part);

} // namespace kv::klz
