// SPDX-License-Identifier: MIT
#pragma once
// Two collision trees compared by structure: the header values and counts; objects by index (a
// renamed object is a change of its name); then each object's records by kind and record
// number, and every field of the records both hold.
//
// The sections are first compared block by block and only the records whose bytes differ are
// kept, up to keptLimit bytes of them; past that, both files are walked object by object in
// step. Either way hands on the same differences in the same order: the header, the counts,
// then object after object (its name, then its records kind by kind in record order, each
// record's fields in table order), then the objects only one file lists. Nothing is handed on
// before the scan or the walks have read what they need.
#include "klz/document.h"
#include "klz/klz_error.h"
#include "io/byte_source.h"
#include "io/expected.h"
#include "text/field_text.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kv::klz {

struct TreeDifference {
    enum class What : std::uint8_t {
        Header,     // header value `header`: a, b
        Count,      // the kind's record count: a, b
        ObjectName, // object's name differs
        ObjectOnly, // object listed by one file only (inA)
        RecordOnly, // the record of this number belongs to the object in one file only (inA), at offset
        Field,      // field `row` of the kind's table: valueA, valueB
    };
    What what = What::Field;
    std::string_view header;
    PrimitiveKind kind = PrimitiveKind::Face;
    std::int32_t object = -1;
    std::int64_t record = -1;
    std::size_t row = 0;
    std::int64_t a = 0;
    std::int64_t b = 0;
    FieldValue valueA{};
    FieldValue valueB{};
    bool inA = false;
    std::int64_t offset = -1;
};

struct TreeSide {
    const KlzDocument& document;
    ByteSource& source;
};

// A failed read and the side it happened on.
struct TreeDiffError {
    bool inB = false;
    KlzError error;
};

inline constexpr std::size_t DiffKeptLimit = 8u << 20;

using DifferenceSink = std::function<void(const TreeDifference&)>;

// Both trees must hold every record their counts claim (the caller checks). A read that fails
// stops the comparison with its error; differences handed on stay handed.
Expected<void, TreeDiffError> diffTrees(TreeSide a, TreeSide b, const DifferenceSink& sink,
                                        std::size_t keptLimit = DiffKeptLimit);

// Every difference, collected.
Expected<std::vector<TreeDifference>, TreeDiffError> treeDifferences(TreeSide a, TreeSide b);

} // namespace kv::klz
