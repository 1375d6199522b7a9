// SPDX-License-Identifier: MIT
#include "klz/record_batch.h"

#include "io/little_endian.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kv::klz {

namespace {

// A block is read whole when its records lie this close together.
constexpr std::int64_t BlockBytes = 128 * 1024;

} // namespace

// Copies each field into the low bytes of a zeroed word, so narrow fields are zero-extended: a
// 16-bit -2 becomes 0x0000FFFE. The record must cover every field's offset and width, since no
// length is checked here.
void decodeFields(std::span<const std::byte> record, std::span<const FieldSpec> table, std::span<FieldValue> out)
{
    for (std::size_t row = 0; row < table.size() && row < out.size(); ++row) {
        const FieldSpec& field = table[row];
        std::array<std::byte, 4> bytes{};
        std::copy_n(record.begin() + field.offset, fieldWidth(field.type), bytes.begin());
        out[row].bits = loadLE<std::uint32_t>(std::span<const std::byte, 4>(bytes));
    }
}

Expected<void, KlzError> readRecords(ByteSource& source, PrimitiveKind kind, std::span<const std::int32_t> positions,
                                     const RecordSink& sink)
{
    const std::span<const FieldSpec> table = fieldTable(kind);
    const std::int64_t size = recordSize(kind);
    // One buffer serves every record, so a sink must copy the values it wants to keep after it
    // returns.
    std::vector<FieldValue> values(table.size());
    std::vector<std::byte> block;
    for (std::size_t first = 0; first < positions.size();) {
        // Positions count from 1, file offsets from 0. Boxes of 32 bytes at 101, 133 and 165 start
        // at offset 100 and take one read of 96 bytes.
        const std::int64_t start = std::int64_t{positions[first]} - 1;
        if (start < 0) {
            sink(first++, {});
            continue;
        }
        // The records from first on that lie inside [start, start + BlockBytes).
        std::size_t last = first + 1;
        // A position before the block's start ends the block, and the next round begins a new one
        // there.
        while (last < positions.size() && positions[last] - 1 >= start &&
               positions[last] - 1 + size - start <= BlockBytes)
            ++last;
        const std::int64_t span = std::int64_t{positions[last - 1]} - 1 + size - start;
        block.resize(static_cast<std::size_t>(std::max(span, size)));
        auto got = source.readSomeAt(static_cast<std::uint64_t>(start), block);
        if (!got) {
            KlzError error = klzErrorFrom(got.error());
            error.primitive = kind;
            return unexpected(error);
        }
        for (std::size_t i = first; i < last; ++i) {
            const std::int64_t at = std::int64_t{positions[i]} - 1 - start;
            // The read may return fewer bytes than asked for. If 80 of those 96 arrive, the third
            // box would end at 96 and is handed on empty.
            if (at + size > static_cast<std::int64_t>(*got)) {
                sink(i, {});
                continue;
            }
            decodeFields(std::span<const std::byte>(block).subspan(static_cast<std::size_t>(at),
                                                                   static_cast<std::size_t>(size)),
                         table, values);
            sink(i, values);
        }
        first = last;
    }
    return {};
}

} // namespace kv::klz
