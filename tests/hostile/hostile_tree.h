// SPDX-License-Identifier: MIT
#pragma once
// The hostile tests' collision tree: the one tree fixture, placed so that its structures lie in
// the order in which the load reads them, and a file cut at any offset shows which structure
// the cut falls into:
//
//   0     file header: 8 spare bytes, CollisionBase (32) at 8, ObjectCount (2) at 12, 8 spare bytes
//   24    object table: the offsets 144 and 178
//   32    collision header, 108 bytes: TableCountA 8 at 56, TableCountB 10 at 60, the counts
//         (4 each) at 80, 88, 96, 104, 112 and 120
//   140   intermediate table, 4·(8 + 10 + 2) = 80 bytes; it holds the two object records
//         (4 spare bytes, then the 30-byte names "first" at 148 and "second" at 182)
//   220   the six sections, four records each: faces, boxes, rotated boxes, cylinders, planes,
//         spheres; record j links to TreeLinks[j]
#include "support/tree_fixture.h"

#include <array>
#include <cstdint>

namespace kvtest {

inline constexpr std::int32_t TreeBase = 32;
inline constexpr std::int32_t TreeObjects = 2;
inline constexpr std::int64_t TreeFirstRecord = 220;
inline constexpr std::int64_t TreeRecordsPerKind = 4;

// The object each record j links to. A face's link is 16 bits: 40000 is stored as 0x9C40 there,
// which reads back as -25536 and so belongs to no object in 0 … 32767.
inline constexpr std::array<std::int32_t, TreeRecordsPerKind> TreeLinks = {0, 1, -1, 40000};

// The tree's head (everything before the sections) with no records; records are added per kind.
TreeFixture hostileTreeHead();
// The intact tree.
TreeFixture hostileTree();

// Offset of record j of the kind in the intact tree.
std::int64_t treeRecordOffset(PrimitiveKind kind, std::int64_t j);
std::int64_t treeLength();
Bytes buildTree();

// The stored link of record j as the kind compares it (16-bit for faces).
std::int32_t storedLink(PrimitiveKind kind, std::int64_t j);

} // namespace kvtest
