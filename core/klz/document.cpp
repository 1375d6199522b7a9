// SPDX-License-Identifier: MIT
#include "klz/document.h"

namespace kv::klz {

namespace {

// Looks up a kind's count, section start and record positions in a document through a table of
// member pointers. Each accessor takes the row for its kind and applies one of the row's pointers
// to the given document, so the choice by kind is made in one place. recordPosition reaches the
// table through sectionStart.
struct KindMembers {
    std::int32_t KlzDocument::*count;
    std::int32_t KlzDocument::*start;
    std::vector<std::int32_t> KlzDocument::*positions;
};

// Indexed by kindIndex, in section order.
constexpr KindMembers Members[] = {
    {&KlzDocument::FaceCount, &KlzDocument::FaceStart, &KlzDocument::FacePositions},
    {&KlzDocument::BoxCount, &KlzDocument::BoxStart, &KlzDocument::BoxPositions},
    {&KlzDocument::RotatedBoxCount, &KlzDocument::RotatedBoxStart, &KlzDocument::RotatedBoxPositions},
    {&KlzDocument::CylinderCount, &KlzDocument::CylinderStart, &KlzDocument::CylinderPositions},
    {&KlzDocument::PlaneCount, &KlzDocument::PlaneStart, &KlzDocument::PlanePositions},
    {&KlzDocument::SphereCount, &KlzDocument::SphereStart, &KlzDocument::SpherePositions},
};

// Indexes without a bounds check, so the rows must follow kindIndex's numbering and cover each
// value it returns.
const KindMembers& members(PrimitiveKind kind) noexcept { return Members[kindIndex(kind)]; }

} // namespace

std::int32_t recordCount(const KlzDocument& document, PrimitiveKind kind) noexcept
{
    return document.*members(kind).count;
}

std::int32_t sectionStart(const KlzDocument& document, PrimitiveKind kind) noexcept
{
    return document.*members(kind).start;
}

// j is not checked against the count; a start of 101 and a record size of 32 put j = 3 at 197.
std::int64_t recordPosition(const KlzDocument& document, PrimitiveKind kind, std::int64_t j) noexcept
{
    return std::int64_t{sectionStart(document, kind)} + std::int64_t{recordSize(kind)} * j;
}

std::vector<std::int32_t>& positions(KlzDocument& document, PrimitiveKind kind) noexcept
{
    return document.*members(kind).positions;
}

const std::vector<std::int32_t>& positions(const KlzDocument& document, PrimitiveKind kind) noexcept
{
    return document.*members(kind).positions;
}

// The reference points into the document, so assigning through it changes the count there.
std::int32_t& countField(KlzDocument& document, PrimitiveKind kind) noexcept
{
    return document.*members(kind).count;
}

std::int32_t& startField(KlzDocument& document, PrimitiveKind kind) noexcept
{
    return document.*members(kind).start;
}

} // namespace kv::klz
