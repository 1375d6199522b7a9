#pragma once
// Collision-tree files built in code: header, object table and names, collision header,
// intermediate table and the six sections, with every record's link field set explicitly.
#include "klz/primitive_kind.h"
#include "support/fixture.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace klztest {

using kv::klz::PrimitiveKind;

// Link value of records that belong to no listed object.
inline constexpr std::int32_t NoObject = 0x7123;

class KlzBuilder {
public:
    // An object whose 30 name bytes start with nameBytes (Windows-1251) and are zero-padded.
    KlzBuilder& object(std::string_view nameBytes);
    KlzBuilder& count(PrimitiveKind kind, std::int32_t n);
    KlzBuilder& tables(std::int32_t a, std::int32_t b);
    // Sets the link field of record j of the kind (written only when the record is in the file).
    KlzBuilder& link(PrimitiveKind kind, std::int64_t j, std::int32_t value);

    std::int32_t collisionBase() const;
    // 0-based offset of record j of the kind.
    std::int64_t recordOffset(PrimitiveKind kind, std::int64_t j) const;
    // Offset just past the last section's last record (counts of -1 count as 0).
    std::int64_t endOffset() const;

    // The file bytes: records are filled with a pattern, links with NoObject unless set.
    kvtest::Bytes build() const;

private:
    std::vector<std::string> names_;
    std::array<std::int32_t, 6> counts_{};
    std::int32_t tableA_ = 0;
    std::int32_t tableB_ = 0;
    std::map<std::pair<PrimitiveKind, std::int64_t>, std::int32_t> links_;
};

void writeLink(kvtest::Bytes& file, PrimitiveKind kind, std::int64_t recordOffset, std::int32_t value);

} // namespace klztest
