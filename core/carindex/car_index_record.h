// SPDX-License-Identifier: MIT
#pragma once
// One record of the car index: 168 bytes, five fixed-width Windows-1251 text fields.
// The fields are kept as the bytes read, so a field that is not edited goes back byte for byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kv::carindex {

inline constexpr std::size_t CarRecordSize = 168;
inline constexpr std::size_t CarFieldWidth = 32;  // systemName, model, shadowModel, carName
inline constexpr std::size_t ExtraWidth = 40;

inline constexpr std::size_t SystemNameOffset = 0;
inline constexpr std::size_t ModelOffset = 32;
inline constexpr std::size_t ShadowModelOffset = 64;
inline constexpr std::size_t CarNameOffset = 96;
inline constexpr std::size_t ExtraOffset = 128;

using CarField = std::array<std::byte, CarFieldWidth>;

struct CarIndexRecord {
    CarField systemName{};
    CarField model{};
    CarField shadowModel{};
    CarField carName{};
    std::array<std::byte, ExtraWidth> extra{};

    friend bool operator==(const CarIndexRecord&, const CarIndexRecord&) = default;
};

using CarRecordBytes = std::array<std::byte, CarRecordSize>;

CarIndexRecord recordFromBytes(std::span<const std::byte, CarRecordSize> bytes) noexcept;
CarRecordBytes recordBytes(const CarIndexRecord& record) noexcept;

// Offset of record n (counted from 1) in the file: the records lie back to back, without a header.
constexpr std::uint64_t carRecordOffset(std::int32_t n) noexcept
{
    return static_cast<std::uint64_t>(n - 1) * CarRecordSize;
}

} // namespace kv::carindex
