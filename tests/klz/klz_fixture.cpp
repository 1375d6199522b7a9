/*
 * Builds the bytes of a collision-tree file from the objects, counts, table lengths and links
 * collected by chained setters. The setters only store values; build computes the layout and
 * writes the sections from front to back. Each offset follows from the counts, so an offset asked
 * for before the last setter call can differ from the one in the built file. Links go in last,
 * because the pattern that fills the records would overwrite them.
 */
#include "klz_fixture.h"

#include "io/little_endian.h"

#include <algorithm>

namespace klztest {

using kv::klz::AllKinds;
using kv::klz::countFieldOffset;
using kv::klz::kindIndex;
using kv::klz::linkField;
using kv::klz::recordSize;

namespace {
constexpr std::int64_t ObjectRecordSize = 34; // 4 bytes, then the 30-byte name
}

KlzBuilder& KlzBuilder::object(std::string_view nameBytes)
{
    names_.emplace_back(nameBytes);
    return *this;
}

KlzBuilder& KlzBuilder::count(PrimitiveKind kind, std::int32_t n)
{
    counts_[kindIndex(kind)] = n;
    return *this;
}

KlzBuilder& KlzBuilder::tables(std::int32_t a, std::int32_t b)
{
    tableA_ = a;
    tableB_ = b;
    return *this;
}

KlzBuilder& KlzBuilder::link(PrimitiveKind kind, std::int64_t j, std::int32_t value)
{
    links_[{kind, j}] = value;
    return *this;
}

std::int32_t KlzBuilder::collisionBase() const
{
    // 24 header bytes, a 4-byte offset per object, then the 34-byte object records: two objects
    // give 24 + 8 + 68 = 100.
    return static_cast<std::int32_t>(24 + 4 * names_.size() + ObjectRecordSize * names_.size());
}

std::int64_t KlzBuilder::recordOffset(PrimitiveKind kind, std::int64_t j) const
{
    // Two extra entries are always part of the intermediate table, so lengths 0 and 0 still take 8
    // bytes and put the first record 116 bytes after the base.
    std::int64_t offset = collisionBase() + 108 + 4 * (std::int64_t{tableA_} + tableB_ + 2);
    for (PrimitiveKind k : AllKinds) {
        if (k == kind)
            return offset + recordSize(k) * j;
        // A count of -1 takes no space here, so later sections do not move backwards.
        offset += std::int64_t{recordSize(k)} * std::max(counts_[kindIndex(k)], 0);
    }
    return offset;
}

std::int64_t KlzBuilder::endOffset() const
{
    const PrimitiveKind last = AllKinds.back();
    return recordOffset(last, std::max(counts_[kindIndex(last)], 0));
}

kvtest::Bytes KlzBuilder::build() const
{
    kvtest::ByteBuilder b;
    b.pattern(0, 8);
    const std::int32_t base = collisionBase();
    b.i32(8, base).i32(12, static_cast<std::int32_t>(names_.size())).pattern(16, 8);
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const auto objectOffset = static_cast<std::size_t>(24 + 4 * names_.size() + ObjectRecordSize * i);
        b.i32(24 + 4 * i, static_cast<std::int32_t>(objectOffset));
        b.pattern(objectOffset, 4);
        // Zeroes the whole name field first, so a shorter name is padded and a name of 30 bytes
        // has no terminator.
        b.raw(objectOffset + 4, kvtest::Bytes(30, std::byte{0}));
        b.text(objectOffset + 4, names_[i].substr(0, 30));
    }
    const auto cb = static_cast<std::size_t>(base);
    b.pattern(cb, 108);
    b.i32(cb + 24, tableA_).i32(cb + 28, tableB_);
    for (PrimitiveKind k : AllKinds)
        b.i32(cb + static_cast<std::size_t>(countFieldOffset(k)), counts_[kindIndex(k)]);
    const auto tableStart = cb + 108;
    const auto firstRecord = static_cast<std::size_t>(recordOffset(AllKinds.front(), 0));
    b.pattern(tableStart, firstRecord - tableStart);
    const auto end = static_cast<std::size_t>(endOffset());
    b.pattern(firstRecord, end - firstRecord, 0x33);

    kvtest::Bytes bytes = b.bytes();
    for (PrimitiveKind k : AllKinds)
        for (std::int64_t j = 0; j < counts_[kindIndex(k)]; ++j) {
            // Records without an explicit link get NoObject; otherwise the fill pattern could look
            // like a real object link.
            const auto it = links_.find({k, j});
            writeLink(bytes, k, recordOffset(k, j), it == links_.end() ? NoObject : it->second);
        }
    return bytes;
}

void writeLink(kvtest::Bytes& file, PrimitiveKind kind, std::int64_t recordOffset, std::int32_t value)
{
    const auto link = linkField(kind);
    const auto at = static_cast<std::size_t>(recordOffset + link.offset);
    // A link that would cross the end of the file is skipped silently.
    if (at + static_cast<std::size_t>(link.width) > file.size())
        return;
    // Two-byte links keep only the low 16 bits of the value; NoObject fits in them.
    if (link.width == 2)
        kv::storeLE<std::int16_t>(file.data() + at, static_cast<std::int16_t>(value));
    else
        kv::storeLE<std::int32_t>(file.data() + at, value);
}

} // namespace klztest
