// SPDX-License-Identifier: MIT
#pragma once
// What the open tree changed from its original, as the window marks it: the records whose fields
// differ (or that belong to the object in one tree only), and the objects with such records or
// with differences of their own. Built from the core's tree diff, and brought up to date record
// by record after each write, so that a save costs the reads of one record in both trees.
#include "klz/document.h"
#include "klz/tree_diff.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace kolvex {

struct FieldDifference {
    std::size_t row = 0; // in the kind's field table
    kv::FieldValue original{};
    kv::FieldValue current{};
};

struct RecordDifference {
    std::int32_t object = 0;
    kv::klz::PrimitiveKind kind = kv::klz::PrimitiveKind::Face;
    std::int64_t record = 0; // in its section
    bool otherOwner = false; // the record belongs to the object in the current tree only
    std::vector<FieldDifference> fields;

    bool changed() const noexcept { return otherOwner || !fields.empty(); }
};

class TreeComparison {
public:
    // More field differences than this are not kept (told by cut()): an unrelated tree would
    // otherwise fill the memory.
    static constexpr std::size_t KeptFields = 200000;

    TreeComparison(std::filesystem::path original, kv::klz::KlzDocument originalDocument);

    const std::filesystem::path& original() const noexcept { return original_; }

    // Compares the whole trees anew. Both must hold every record their counts claim.
    kv::Expected<void, kv::klz::TreeDiffError> compare(const kv::klz::KlzDocument& current);
    // Compares record `record` of the kind again after a write, reading it in both trees; object
    // is its owner when known. False when the comparison cannot tell (a record it has not met
    // whose owner is not given): compare the whole trees then. A failed read is the error.
    kv::Expected<bool, kv::klz::KlzError> recompare(const kv::klz::KlzDocument& current, kv::klz::PrimitiveKind kind,
                                                    std::int64_t record, std::optional<std::int32_t> object);

    const RecordDifference* record(kv::klz::PrimitiveKind kind, std::int64_t record) const;
    bool objectChanged(std::int32_t object) const;
    // The changed records, by kind then record.
    std::vector<const RecordDifference*> changedRecords() const;
    // Objects marked without a changed record of theirs (a name, a record only the original gives it).
    std::vector<std::int32_t> objectsWithoutRecords() const;

    bool empty() const;
    bool cut() const noexcept { return cut_; }
    // Differences beyond field values: header, counts, names, objects or records of one tree only.
    bool structural() const noexcept { return structural_ > 0; }
    // Every field difference, in the order the core's diff hands them (valueA the original's).
    std::vector<kv::klz::TreeDifference> fieldDifferences() const;

private:
    static std::uint64_t key(kv::klz::PrimitiveKind kind, std::int64_t record);
    void count(std::int32_t object, int delta);

    std::filesystem::path original_;
    kv::klz::KlzDocument originalDocument_;
    std::map<std::uint64_t, RecordDifference> records_; // every record met, changed or not (any more)
    std::vector<int> objectMarks_;                       // per object: changed records + own differences
    std::vector<int> ownMarks_;                          // per object: its own differences
    std::size_t fields_ = 0;
    std::size_t structural_ = 0;
    bool cut_ = false;
};

} // namespace kolvex
