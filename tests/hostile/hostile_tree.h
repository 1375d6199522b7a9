#pragma once
// A collision tree whose structures lie in the order in which the load reads them, so that a
// file cut at any offset shows which structure the cut falls into:
//
//   0     file header: 8 spare bytes, CollisionBase (32) at 8, ObjectCount (2) at 12, 8 spare bytes
//   24    object table: the offsets 144 and 178
//   32    collision header, 108 bytes: TableCountA 8 at 56, TableCountB 10 at 60, the counts
//         (4 each) at 80, 88, 96, 104, 112 and 120
//   140   intermediate table, 4·(8 + 10 + 2) = 80 bytes; it holds the two object records
//         (4 spare bytes, then the 30-byte names "first" at 148 and "second" at 182)
//   220   the six sections, four records each: faces, boxes, rotated boxes, cylinders, planes,
//         spheres; record j links to TreeLinks[j]
//
// Every byte that is not one of these fields holds a non-zero pattern.
#include "klz/primitive_kind.h"
#include "support/fixture.h"

#include <array>
#include <cstdint>

namespace hostile {

using kv::klz::PrimitiveKind;
using kvtest::Bytes;

inline constexpr std::int32_t TreeBase = 32;
inline constexpr std::int32_t TreeObjects = 2;
inline constexpr std::int32_t TreeTableA = 8;
inline constexpr std::int32_t TreeTableB = 10;
inline constexpr std::int64_t TreeNameOffsets[TreeObjects] = {148, 182};
inline constexpr std::int64_t TreeFirstRecord = 220;
inline constexpr std::int64_t TreeRecordsPerKind = 4;

// The object each record j links to. A face's link is 16 bits: 40000 is stored as 0x9C40 there,
// which reads back as -25536 and so belongs to no object in 0 … 32767.
inline constexpr std::array<std::int32_t, TreeRecordsPerKind> TreeLinks = {0, 1, -1, 40000};

// Offset of record j of the kind in the intact tree.
std::int64_t treeRecordOffset(PrimitiveKind kind, std::int64_t j);
std::int64_t treeLength();

// The intact tree.
Bytes buildTree();
// Its first 220 bytes (everything before the sections), with the given count of each kind
// (indexed by kindIndex) in the collision header.
Bytes treeHead(const std::array<std::int32_t, 6>& counts);
// Appends one record of the kind, patterned, with its link field set to link.
void appendRecord(Bytes& tree, PrimitiveKind kind, std::int32_t link);

// The stored link of record j as the kind compares it (16-bit for faces).
std::int32_t storedLink(PrimitiveKind kind, std::int64_t j);

} // namespace hostile
