#pragma once
// A tree.klz built from the container layout: file header, object table, object records, the
// collision header with its counts, the intermediate table and the six record sections. Every
// byte the layout leaves uninterpreted holds a non-zero pattern, so a stray write shows.
#include "klz/primitive_kind.h"
#include "support/fixture.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

struct TreeFixture {
    // Raw Windows-1251 bytes of each name; shorter names are padded with zero bytes to 30.
    std::vector<std::string> names;
    std::int32_t tableCountA = 1;
    std::int32_t tableCountB = 2;
    // Per kind (indexed by kindIndex), the object link of each record in section order.
    std::array<std::vector<std::int32_t>, 6> links{};

    std::vector<std::int32_t>& of(kv::klz::PrimitiveKind kind) { return links[kv::klz::kindIndex(kind)]; }

    std::size_t collisionBase() const;
    // 0-based offset of record j of the kind's section.
    std::size_t recordOffset(kv::klz::PrimitiveKind kind, std::size_t j) const;
    std::size_t size() const;

    ByteBuilder build() const;
};

} // namespace kvtest
