// SPDX-License-Identifier: MIT
#include "carindex/car_index_record.h"

#include <algorithm>

namespace kv::carindex {

namespace {

// Width comes from the field's own type, so a field is always filled completely. The caller's
// offset must leave Width bytes before the end of the record; the last field just fits, with 128 +
// 40 = 168.
template <std::size_t Width>
void take(std::array<std::byte, Width>& field, std::span<const std::byte, CarRecordSize> bytes, std::size_t offset)
{
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), Width, field.begin());
}

template <std::size_t Width>
void put(CarRecordBytes& bytes, std::size_t offset, const std::array<std::byte, Width>& field)
{
    std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

CarIndexRecord recordFromBytes(std::span<const std::byte, CarRecordSize> bytes) noexcept
{
    CarIndexRecord record;
    take(record.systemName, bytes, SystemNameOffset);
    take(record.model, bytes, ModelOffset);
    take(record.shadowModel, bytes, ShadowModelOffset);
    take(record.carName, bytes, CarNameOffset);
    take(record.extra, bytes, ExtraOffset);
    return record;
}

CarRecordBytes recordBytes(const CarIndexRecord& record) noexcept
{
    // The five fields cover the record without a gap (4 * 32 + 40 = 168), so none of these zeros
    // remain, and bytes taken apart by recordFromBytes come back unchanged.
    CarRecordBytes bytes{};
    put(bytes, SystemNameOffset, record.systemName);
    put(bytes, ModelOffset, record.model);
    put(bytes, ShadowModelOffset, record.shadowModel);
    put(bytes, CarNameOffset, record.carName);
    put(bytes, ExtraOffset, record.extra);
    return bytes;
}

} // namespace kv::carindex
