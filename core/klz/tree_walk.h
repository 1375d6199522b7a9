// SPDX-License-Identifier: MIT
#pragma once
// An object's records of every kind, object after object, read from one open collision tree in
// few large reads: what the dump and the comparison walk.
//
// A first pass over each section reads the records' links. Where a section's links never
// decrease (records grouped by object, in object order) the walk follows the section with a
// cursor and keeps nothing; otherwise it keeps the record numbers sorted by object (4 bytes a
// record). Only records inside the section's bounds belong to an object.
#include "klz/section_view.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kv::klz {

class TreeWalk {
public:
    // Reads every section's links once.
    static Expected<TreeWalk, KlzError> start(const KlzDocument& document, ByteSource& source);

    // The record numbers of the object's records of the kind, in file order. Objects are asked
    // for in increasing index.
    Expected<void, KlzError> recordsOf(std::int32_t object, PrimitiveKind kind, std::vector<std::int64_t>& out);
    SectionReader& section(PrimitiveKind kind) { return readers_[kindIndex(kind)]; }
    // Records inside the file that belong to no listed object.
    std::int64_t ownerless(PrimitiveKind kind) const { return kinds_[kindIndex(kind)].ownerless; }

private:
    struct KindState {
        bool sorted = true;
        std::int64_t cursor = 0;                // sorted: next record to look at
        std::vector<std::uint32_t> objectStart; // unsorted: index into records, per object (+1)
        std::vector<std::int32_t> records;      // unsorted: record numbers grouped by object
        std::int64_t ownerless = 0;
    };

    TreeWalk(std::vector<SectionReader> readers, std::int32_t objectCount)
        : readers_(std::move(readers)), objectCount_(objectCount)
    {
    }
    Expected<void, KlzError> scan(std::size_t k);

    std::vector<SectionReader> readers_;
    std::array<KindState, 6> kinds_{};
    std::int32_t objectCount_ = 0;
};

} // namespace kv::klz
