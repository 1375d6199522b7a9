// SPDX-License-Identifier: MIT
#include "support/tree_fixture.h"

#include <algorithm>
#include <stdexcept>

namespace kvtest {

namespace {

// Index of the kind's row in TreeLayout. links_ and claimed_ use the same index, so the three stay
// in step; a kind without a row throws.
std::size_t rowOf(PrimitiveKind kind)
{
    for (std::size_t row = 0; row < TreeLayout.size(); ++row)
        if (TreeLayout[row].kind == kind)
            return row;
    throw std::logic_error("unknown kind");
}

} // namespace

const TreeKindLayout& treeLayoutOf(PrimitiveKind kind) { return TreeLayout[rowOf(kind)]; }

std::vector<std::int32_t>& TreeFixture::of(PrimitiveKind kind) { return links_[rowOf(kind)]; }
const std::vector<std::int32_t>& TreeFixture::of(PrimitiveKind kind) const { return links_[rowOf(kind)]; }

TreeFixture& TreeFixture::object(std::string_view nameBytes)
{
    names.emplace_back(nameBytes);
    return *this;
}

// Sets both the count written to the file and the number of records present. Shrinking drops the
// links past n, and a negative n is written as given but leaves no records.
TreeFixture& TreeFixture::count(PrimitiveKind kind, std::int32_t n)
{
    claimed_[rowOf(kind)] = n;
    of(kind).resize(static_cast<std::size_t>(std::max(n, 0)), NoObject);
    return *this;
}

// Changes only the written count: count(kind, 2) followed by claim(kind, 5) gives a file that
// announces five records and holds two. A later count replaces the claim.
TreeFixture& TreeFixture::claim(PrimitiveKind kind, std::int32_t n)
{
    claimed_[rowOf(kind)] = n;
    return *this;
}

TreeFixture& TreeFixture::tables(std::int32_t a, std::int32_t b)
{
    tableCountA = a;
    tableCountB = b;
    return *this;
}

TreeFixture& TreeFixture::link(PrimitiveKind kind, std::size_t j, std::int32_t value)
{
    auto& links = of(kind);
    // Skipped records get NoObject. An earlier count or claim still decides the written number,
    // even when the link adds records beyond it.
    if (links.size() <= j)
        links.resize(j + 1, NoObject);
    links[j] = value;
    return *this;
}

// Objects past the end of objectRecords keep their default place.
TreeFixture& TreeFixture::placeAt(std::size_t collisionBase, std::vector<std::size_t> objectRecords)
{
    collisionBase_ = collisionBase;
    objectRecords_ = std::move(objectRecords);
    return *this;
}

std::size_t TreeFixture::objectRecordOffset(std::size_t i) const
{
    if (i < objectRecords_.size())
        return objectRecords_[i];
    // By default the records follow the table of four-byte offsets: with three objects, record 1
    // starts 12 + TreeObjectRecordSize bytes after TreeObjectTableOffset.
    return TreeObjectTableOffset + 4 * names.size() + TreeObjectRecordSize * i;
}

std::size_t TreeFixture::collisionBase() const
{
    return collisionBase_ ? *collisionBase_ : TreeObjectTableOffset + (4 + TreeObjectRecordSize) * names.size();
}

std::size_t TreeFixture::recordOffset(PrimitiveKind kind, std::size_t j) const
{
    // The sum is taken in 64 bits so that two large counts cannot overflow an int. Counts 3 and 5
    // give 4 * 10 = 40 bytes.
    const auto table = static_cast<std::size_t>(4 * (std::int64_t{tableCountA} + tableCountB + 2));
    std::size_t offset = collisionBase() + TreeCollisionHeaderSize + table;
    for (std::size_t row = 0; row < TreeLayout.size(); ++row) {
        const auto size = static_cast<std::size_t>(TreeLayout[row].recordSize);
        if (TreeLayout[row].kind == kind)
            return offset + size * j;
        // Blocks of records lie back to back in TreeLayout order. Their length comes from the
        // links present, not from the claimed count, so a false claim moves nothing.
        offset += size * links_[row].size();
    }
    throw std::logic_error("unknown kind");
}

std::size_t TreeFixture::size() const
{
    const PrimitiveKind last = TreeLayout.back().kind;
    // The offset one past the last kind's last record ends the collision part; object records set
    // by placeAt may reach further.
    std::size_t end = recordOffset(last, of(last).size());
    for (std::size_t i = 0; i < names.size(); ++i)
        end = std::max(end, objectRecordOffset(i) + TreeObjectRecordSize);
    return end;
}

ByteBuilder TreeFixture::build() const
{
    ByteBuilder file;
    // The pattern goes in first and the known fields over it, so bytes that no field sets are
    // nonzero.
    file.pattern(0, size(), 0x31);
    const std::size_t base = collisionBase();
    file.i32(8, static_cast<std::int32_t>(base));
    file.i32(12, static_cast<std::int32_t>(names.size()));
    file.i32(base + 24, tableCountA);
    file.i32(base + 28, tableCountB);
    for (std::size_t row = 0; row < TreeLayout.size(); ++row) {
        const TreeKindLayout& layout = TreeLayout[row];
        // Without a count or claim, the number of links present is written.
        const auto count = claimed_[row].value_or(static_cast<std::int32_t>(links_[row].size()));
        file.i32(base + static_cast<std::size_t>(layout.countOffset), count);
        for (std::size_t j = 0; j < links_[row].size(); ++j) {
            const std::size_t at = recordOffset(layout.kind, j) + static_cast<std::size_t>(layout.linkOffset);
            if (layout.linkWidth == 2)
                file.i16(at, static_cast<std::int16_t>(links_[row][j]));
            else
                file.i32(at, links_[row][j]);
        }
    }
    // Object records are written last, so they win where placeAt makes them overlap the collision
    // part.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t record = objectRecordOffset(i);
        file.i32(TreeObjectTableOffset + 4 * i, static_cast<std::int32_t>(record));
        std::string name = names[i].substr(0, TreeNameBytes);
        // Zero padding covers the pattern behind a short name; a name of TreeNameBytes or more
        // fills the field with no terminator.
        name.resize(TreeNameBytes, '\0');
        file.text(record + 4, name);
    }
    return file;
}

void writeLink(Bytes& file, PrimitiveKind kind, std::size_t recordOffset, std::int32_t value)
{
    const TreeKindLayout& layout = treeLayoutOf(kind);
    const std::size_t at = recordOffset + static_cast<std::size_t>(layout.linkOffset);
    // A link that would cross the end leaves the file unchanged; without this test the builder
    // would lengthen it.
    if (at + static_cast<std::size_t>(layout.linkWidth) > file.size())
        return;
    ByteBuilder patch;
    patch.raw(0, file);
    if (layout.linkWidth == 2)
        patch.i16(at, static_cast<std::int16_t>(value));
    else
        patch.i32(at, value);
    file = std::move(patch.bytes());
}

} // namespace kvtest
