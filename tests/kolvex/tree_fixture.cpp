/*
 * Lays out a complete tree.klz in memory from the names, table counts and links a test has set.
 * The offset functions depend on those fields alone, and build() places its records through the
 * same functions, so a test can patch a byte by asking for its offset. Fields must therefore not
 * change between building and asking.
 */
#include "tree_fixture.h"

#include <stdexcept>

namespace kvtest {

using kv::klz::PrimitiveKind;

namespace {
constexpr std::size_t NameRecordSize = 34; // 4 uninterpreted bytes, then the 30-byte name
constexpr std::size_t CollisionHeaderSize = 108;
} // namespace

// Each object takes 4 bytes in the table and 34 in its record, so two names put the base at 24 + 2
// * 38 = 100.
std::size_t TreeFixture::collisionBase() const { return 24 + names.size() * (4 + NameRecordSize); }

// Passing the section's record count as j gives the offset just past its end, which size() relies
// on.
std::size_t TreeFixture::recordOffset(PrimitiveKind kind, std::size_t j) const
{
    std::size_t offset = collisionBase() + CollisionHeaderSize +
                         4 * static_cast<std::size_t>(tableCountA + tableCountB + 2);
    for (PrimitiveKind k : kv::klz::AllKinds) { // section order
        if (k == kind)
            return offset + j * static_cast<std::size_t>(kv::klz::recordSize(k));
        offset += links[kv::klz::kindIndex(k)].size() * static_cast<std::size_t>(kv::klz::recordSize(k));
    }
    throw std::logic_error("unknown kind");
}

// This is the end of the file only while Sphere is the last kind in AllKinds.
std::size_t TreeFixture::size() const { return recordOffset(PrimitiveKind::Sphere, links[kv::klz::kindIndex(PrimitiveKind::Sphere)].size()); }

ByteBuilder TreeFixture::build() const
{
    ByteBuilder file;
    // Has to come first, as every later write replaces part of the pattern.
    file.pattern(0, size(), 0x31);
    const std::size_t base = collisionBase();
    file.i32(8, static_cast<std::int32_t>(base));
    file.i32(12, static_cast<std::int32_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t record = 24 + 4 * names.size() + i * NameRecordSize;
        file.i32(24 + 4 * i, static_cast<std::int32_t>(record));
        // A longer name is cut, and one of exactly 30 bytes has no zero after it.
        std::string name = names[i].substr(0, 30);
        name.resize(30, '\0');
        file.text(record + 4, name);
    }
    for (PrimitiveKind kind : kv::klz::AllKinds)
        file.i32(base + static_cast<std::size_t>(kv::klz::countFieldOffset(kind)),
                 static_cast<std::int32_t>(links[kv::klz::kindIndex(kind)].size()));
    file.i32(base + 24, tableCountA);
    file.i32(base + 28, tableCountB);
    for (PrimitiveKind kind : kv::klz::AllKinds) {
        const auto& owners = links[kv::klz::kindIndex(kind)];
        const kv::klz::LinkField link = kv::klz::linkField(kind);
        for (std::size_t j = 0; j < owners.size(); ++j) {
            const std::size_t at = recordOffset(kind, j) + static_cast<std::size_t>(link.offset);
            // The link's width depends on the kind, and writing 4 bytes into a 2-byte link would
            // spoil the field behind it.
            if (link.width == 2)
                file.i16(at, static_cast<std::int16_t>(owners[j]));
            else
                file.i32(at, owners[j]);
        }
    }
    return file;
}

} // namespace kvtest
