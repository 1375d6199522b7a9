// SPDX-License-Identifier: MIT
#pragma once
// An object's records of every kind, object after object, read from one open collision tree in
// few large reads: what the dump and the comparison walk.
//
// A first pass over each section reads the records' links. Where a section's links never
// decrease (records grouped by object, in object order) the walk follows the section with a
// cursor and keeps nothing; otherwise it keeps the record numbers sorted by object (4 bytes a
// record). Only records wholly inside the file, whose positions fit 32 bits, belong to an object.
#include "io/byte_source.h"
#include "io/expected.h"
#include "klz/document.h"
#include "klz/klz_error.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kvtool {

// Whole records of one kind's section through a window of a few hundred kilobytes.
class SectionReader {
public:
    SectionReader(kv::ByteSource& source, const kv::klz::KlzDocument& document, kv::klz::PrimitiveKind kind,
                  std::uint64_t fileSize);

    kv::klz::PrimitiveKind kind() const noexcept { return kind_; }
    // Records [first(), end()) lie wholly inside the file.
    std::int64_t first() const noexcept { return first_; }
    std::int64_t end() const noexcept { return end_; }
    std::int64_t offsetOf(std::int64_t j) const noexcept { return base_ + recordBytes_ * j; }

    // The bytes of record j, first() <= j < end(); valid until the next call.
    kv::Expected<std::span<const std::byte>, kv::klz::KlzError> record(std::int64_t j);
    // The record's first byte when it is in the window already, else null (then call record).
    const std::byte* cached(std::int64_t j) const noexcept
    {
        return j >= windowFirst_ && j < windowFirst_ + windowCount_
                   ? window_.data() + static_cast<std::size_t>((j - windowFirst_) * recordBytes_)
                   : nullptr;
    }
    std::int32_t linkAt(const std::byte* record) const noexcept;
    std::int64_t recordBytes() const noexcept { return recordBytes_; }
    std::int32_t linkOf(std::span<const std::byte> record) const noexcept;

private:
    kv::ByteSource* source_;
    kv::klz::PrimitiveKind kind_;
    std::int64_t recordBytes_;
    std::int64_t base_;  // offset of record 0
    std::int64_t first_ = 0;
    std::int64_t end_ = 0;
    std::vector<std::byte> window_;
    std::int64_t windowFirst_ = 0; // record number of the window's first record
    std::int64_t windowCount_ = 0;
};

class TreeWalk {
public:
    // Reads every section's links once.
    static kv::Expected<TreeWalk, kv::klz::KlzError> start(const kv::klz::KlzDocument& document,
                                                           kv::ByteSource& source);

    // The record numbers of the object's records of the kind, in file order. Objects are asked
    // for in increasing index.
    kv::Expected<void, kv::klz::KlzError> recordsOf(std::int32_t object, kv::klz::PrimitiveKind kind,
                                                    std::vector<std::int64_t>& out);
    SectionReader& section(kv::klz::PrimitiveKind kind) { return readers_[kv::klz::kindIndex(kind)]; }
    // Records inside the file that belong to no listed object.
    std::int64_t ownerless(kv::klz::PrimitiveKind kind) const { return kinds_[kv::klz::kindIndex(kind)].ownerless; }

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
    kv::Expected<void, kv::klz::KlzError> scan(std::size_t k);

    std::vector<SectionReader> readers_;
    std::array<KindState, 6> kinds_{};
    std::int32_t objectCount_ = 0;
};

} // namespace kvtool
