// SPDX-License-Identifier: MIT
#pragma once
// A tree.klz built from its own table of the container layout: every offset, record size and
// link width below is written here as a number, never taken from the code under test, so that
// a wrong constant in the code cannot move fixture and loader together.
//
// The layout: the file header (CollisionBase at 8, ObjectCount at 12), the object table at 24,
// the object records (4 bytes, then the 30-byte name), the collision header at CollisionBase
// (TableCountA at +24, TableCountB at +28, a count per kind at its offset below), the
// intermediate table of 4·(A + B + 2) bytes from +108, then the six sections back to back.
// Every byte the layout leaves uninterpreted holds a non-zero pattern, so a stray write shows.
#include "klz/primitive_kind.h"
#include "support/fixture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

using kv::klz::PrimitiveKind;

struct TreeKindLayout {
    PrimitiveKind kind;
    int recordSize;
    int countOffset; // from CollisionBase
    int linkOffset;  // record offset of the object link
    int linkWidth;   // bytes
};

// One row per kind, in the file's section order.
inline constexpr std::array<TreeKindLayout, 6> TreeLayout = {{
    {PrimitiveKind::Face, 32, 48, 6, 2},
    {PrimitiveKind::Box, 32, 64, 4, 4},
    {PrimitiveKind::RotatedBox, 184, 56, 4, 4},
    {PrimitiveKind::Cylinder, 20, 88, 4, 4},
    {PrimitiveKind::Plane, 160, 80, 4, 4},
    {PrimitiveKind::Sphere, 24, 72, 4, 4},
}};

inline constexpr std::size_t TreeObjectTableOffset = 24;
inline constexpr std::size_t TreeObjectRecordSize = 34; // 4 uninterpreted bytes, then the name
inline constexpr std::size_t TreeNameBytes = 30;
inline constexpr std::size_t TreeCollisionHeaderSize = 108;

const TreeKindLayout& treeLayoutOf(PrimitiveKind kind);

// Link value of records that belong to no listed object.
inline constexpr std::int32_t NoObject = 0x7123;

class TreeFixture {
public:
    // Raw Windows-1251 bytes of each name; shorter names are padded with zero bytes to 30.
    std::vector<std::string> names;
    std::int32_t tableCountA = 0;
    std::int32_t tableCountB = 0;

    // The object link of each record of the kind present in the file, in section order.
    std::vector<std::int32_t>& of(PrimitiveKind kind);
    const std::vector<std::int32_t>& of(PrimitiveKind kind) const;

    TreeFixture& object(std::string_view nameBytes);
    // The count the header claims; the file then holds max(n, 0) records, linked to NoObject.
    TreeFixture& count(PrimitiveKind kind, std::int32_t n);
    // The count the header claims, whatever records the file holds.
    TreeFixture& claim(PrimitiveKind kind, std::int32_t n);
    TreeFixture& tables(std::int32_t a, std::int32_t b);
    // Sets the link of record j of the kind (adding NoObject records up to it).
    TreeFixture& link(PrimitiveKind kind, std::size_t j, std::int32_t value);
    // Places the collision header and the object records at given offsets instead of after the
    // object table (the records are written last, over whatever else lies there).
    TreeFixture& placeAt(std::size_t collisionBase, std::vector<std::size_t> objectRecords);

    std::size_t collisionBase() const;
    // 0-based offset of record j of the kind's section.
    std::size_t recordOffset(PrimitiveKind kind, std::size_t j) const;
    // Offset just past the last section's last record.
    std::size_t size() const;

    ByteBuilder build() const;
    Bytes bytes() const { return build().bytes(); }

private:
    std::size_t objectRecordOffset(std::size_t i) const;

    std::array<std::vector<std::int32_t>, 6> links_{};
    std::array<std::optional<std::int32_t>, 6> claimed_{};
    std::optional<std::size_t> collisionBase_;
    std::vector<std::size_t> objectRecords_;
};

// Writes the link field of the record at recordOffset, when it lies wholly inside the file.
void writeLink(Bytes& file, PrimitiveKind kind, std::size_t recordOffset, std::int32_t value);

} // namespace kvtest
