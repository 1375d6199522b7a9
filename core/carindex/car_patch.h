// SPDX-License-Identifier: MIT
#pragma once
// A patch of a car index: field bytes by record and field, each with the bytes it is to hold
// ("to") and, when the patch knows them, the bytes it held where the patch was made ("from").
// Several patches are planned against the records before anything is written, by the one field
// rule of every patch (io/patch_rule.h). Record 1 is never written; a record past the file's
// records is refused.
#include "carindex/car_diff.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::carindex {

struct CarPatchChange {
    std::int32_t record = 0;
    CarFieldId field = CarFieldId::CarName;
    std::optional<std::vector<std::byte>> from; // of the field's width
    std::vector<std::byte> to;
    std::size_t patch = 0;
    std::string where;
};

struct CarPatchRefusal {
    enum class Why {
        FirstRecord, // record 1 is never written
        PastFile,    // the file holds fewer records
        GivenTwice,  // one patch gives the field twice, the other time at otherWhere
    };
    Why why = Why::FirstRecord;
    std::int32_t record = 0;
    CarFieldId field = CarFieldId::CarName;
    std::size_t patch = 0;
    std::string where;
    std::string otherWhere;
};

struct CarPatchConflict {
    std::int32_t record = 0;
    CarFieldId field = CarFieldId::CarName;
    std::vector<std::byte> current;
    std::optional<std::vector<std::byte>> from;
    std::vector<std::byte> to;
    std::size_t patch = 0;
    std::string where;
    std::optional<std::size_t> otherPatch; // two patches set the field differently
    std::string otherWhere;
    std::vector<std::byte> otherTo;
};

struct CarPatchPlan {
    std::vector<CarFieldChange> writes; // from: the bytes now; by record and field
    std::vector<CarIndexRecord> after;  // the records with the writes made
    std::size_t alreadyApplied = 0;
    std::vector<CarPatchRefusal> refusals;
    std::vector<CarPatchConflict> conflicts;
    std::vector<CarPatchConflict> overwritten;

    bool refused() const noexcept { return !refusals.empty() || !conflicts.empty(); }
    // The records written, each once.
    std::vector<std::int32_t> records() const;
};

// records: 1 ... n of the file as read.
CarPatchPlan planCarPatch(std::span<const CarIndexRecord> records, std::span<const CarPatchChange> changes, bool force);

// The changes that give record n (all records when 0) the original's bytes.
std::vector<CarPatchChange> carRevertChanges(std::span<const CarIndexRecord> records,
                                             std::span<const CarIndexRecord> original, std::int32_t n);

} // namespace kv::carindex
