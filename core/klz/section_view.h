// SPDX-License-Identifier: MIT
#pragma once
// A bounded view of one kind's section: the records that lie wholly inside the file and whose
// 1-based positions fit 32 bits, and whole records read through a window of a few hundred
// kilobytes. Only records inside these bounds belong to an object.
#include "io/byte_source.h"
#include "io/expected.h"
#include "klz/document.h"
#include "klz/klz_error.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kv::klz {

// Records [first, end) of the kind's section lie wholly inside a file of fileSize bytes.
struct SectionBounds {
    PrimitiveKind kind = PrimitiveKind::Face;
    std::int64_t recordBytes = 0;
    std::int64_t base = 0; // offset of record 0
    std::int64_t first = 0;
    std::int64_t end = 0;

    std::int64_t offsetOf(std::int64_t j) const noexcept { return base + recordBytes * j; }
    bool holds(std::int64_t j) const noexcept { return j >= first && j < end; }
};

SectionBounds sectionBounds(const KlzDocument& document, PrimitiveKind kind, std::uint64_t fileSize) noexcept;

// The object link stored in a record of the kind.
std::int32_t recordLink(PrimitiveKind kind, const std::byte* record) noexcept;

class SectionReader {
public:
    SectionReader(ByteSource& source, const KlzDocument& document, PrimitiveKind kind, std::uint64_t fileSize);

    const SectionBounds& bounds() const noexcept { return bounds_; }
    PrimitiveKind kind() const noexcept { return bounds_.kind; }
    std::int64_t first() const noexcept { return bounds_.first; }
    std::int64_t end() const noexcept { return bounds_.end; }
    std::int64_t offsetOf(std::int64_t j) const noexcept { return bounds_.offsetOf(j); }
    std::int64_t recordBytes() const noexcept { return bounds_.recordBytes; }

    // The bytes of record j, first() <= j < end(); valid until the next call.
    Expected<std::span<const std::byte>, KlzError> record(std::int64_t j);
    // The record's first byte when it is in the window already, else null (then call record).
    const std::byte* cached(std::int64_t j) const noexcept
    {
        return j >= windowFirst_ && j < windowFirst_ + windowCount_
                   ? window_.data() + static_cast<std::size_t>((j - windowFirst_) * bounds_.recordBytes)
                   : nullptr;
    }
    // The record's bytes, from the window or read.
    Expected<const std::byte*, KlzError> at(std::int64_t j);
    std::int32_t linkAt(const std::byte* record) const noexcept { return recordLink(bounds_.kind, record); }

private:
    ByteSource* source_;
    SectionBounds bounds_;
    std::vector<std::byte> window_;
    std::int64_t windowFirst_ = 0; // record number of the window's first record
    std::int64_t windowCount_ = 0;
};

} // namespace kv::klz
