// SPDX-License-Identifier: MIT
#pragma once
// KlzDocument: the state of one opened collision-tree file, and the arithmetic over it.
#include "klz/primitive_kind.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::klz {

// One kind's section: its count as read, its start and the selected object's records in it.
struct KindSection {
    std::int32_t Count = 0;
    std::int32_t Start = 0;              // 1-based position of the section's first record
    std::vector<std::int32_t> Positions; // record positions of the selected object's records, in file order
};

struct KlzDocument {
    std::filesystem::path Path;

    std::int32_t CollisionBase = 0;
    std::int32_t ObjectCount = 0;
    std::int32_t TableCountA = 0;
    std::int32_t TableCountB = 0;

    std::array<KindSection, AllKinds.size()> Sections{}; // by kindIndex, in section order

    std::vector<std::int32_t> ObjectOffsets;
    std::vector<std::u16string> ObjectNames; // 30 characters each, taken whole

    KindSection& section(PrimitiveKind kind) noexcept { return Sections[kindIndex(kind)]; }
    const KindSection& section(PrimitiveKind kind) const noexcept { return Sections[kindIndex(kind)]; }
};

inline std::int32_t recordCount(const KlzDocument& document, PrimitiveKind kind) noexcept
{
    return document.section(kind).Count;
}

inline std::int32_t sectionStart(const KlzDocument& document, PrimitiveKind kind) noexcept
{
    return document.section(kind).Start;
}

// sectionStart + recordSize·j, in 64 bits so that no caller can overflow.
inline std::int64_t recordPosition(const KlzDocument& document, PrimitiveKind kind, std::int64_t j) noexcept
{
    return std::int64_t{sectionStart(document, kind)} + std::int64_t{recordSize(kind)} * j;
}

inline std::vector<std::int32_t>& positions(KlzDocument& document, PrimitiveKind kind) noexcept
{
    return document.section(kind).Positions;
}

inline const std::vector<std::int32_t>& positions(const KlzDocument& document, PrimitiveKind kind) noexcept
{
    return document.section(kind).Positions;
}

} // namespace kv::klz
