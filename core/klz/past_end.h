// SPDX-License-Identifier: MIT
#pragma once
// Records that a file is too short to hold: the counts of the collision header promise more
// records than the sections that follow can fit before the end of the file.
#include "klz/document.h"
#include "klz/primitive_kind.h"

#include <array>
#include <cstdint>

namespace kv::klz {

struct RecordsPastEnd {
    std::array<std::int64_t, AllKinds.size()> count{}; // by kindIndex

    std::int64_t of(PrimitiveKind kind) const noexcept { return count[kindIndex(kind)]; }
    bool any() const noexcept;
};

// For each kind, how many of its recordCount records do not lie wholly inside a file of fileSize
// bytes, counted from the end of the section: a record that ends past the end of the file is one.
// A kind with no records (count 0 or -1) has none past the end.
RecordsPastEnd recordsPastEnd(const KlzDocument& document, std::uint64_t fileSize) noexcept;

} // namespace kv::klz
