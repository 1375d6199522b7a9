// SPDX-License-Identifier: MIT
#pragma once
// Little-endian encode and decode of the fixed-width numbers stored in the game's files.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

namespace kv {

namespace detail {
// Turns integers into little-endian bytes and back by shifting, so the result does not depend on
// the host's byte order. Loads build an unsigned value and convert it to T last; the pointer
// overloads wrap the pointer in a fixed-size span and forward to the span ones.
template <class U, std::size_t... I>
constexpr U assembleLE(std::span<const std::byte, sizeof(U)> bytes, std::index_sequence<I...>) noexcept
{
    // Each byte is widened to U before its shift, since shifting an int by 32 or more is
    // undefined; bytes 34 12 give 0x34 | 0x1200 = 0x1234.
    return static_cast<U>(((static_cast<U>(std::to_integer<std::uint8_t>(bytes[I])) << (8 * I)) | ...));
}
} // namespace detail

template <class T>
    requires std::is_integral_v<T>
constexpr T loadLE(std::span<const std::byte, sizeof(T)> bytes) noexcept
{
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(detail::assembleLE<U>(bytes, std::make_index_sequence<sizeof(T)>{}));
}

// The pointer carries no length, so the caller must guarantee sizeof(T) readable bytes.
template <class T>
    requires std::is_integral_v<T>
constexpr T loadLE(const std::byte* bytes) noexcept
{
    return loadLE<T>(std::span<const std::byte, sizeof(T)>(bytes, sizeof(T)));
}

template <class T>
    requires std::is_integral_v<T>
constexpr void storeLE(std::span<std::byte, sizeof(T)> bytes, T value) noexcept
{
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFFu);
}

template <class T>
    requires std::is_integral_v<T>
constexpr void storeLE(std::byte* bytes, T value) noexcept
{
    storeLE<T>(std::span<std::byte, sizeof(T)>(bytes, sizeof(T)), value);
}

inline float floatFromBits(std::uint32_t bits) noexcept { return std::bit_cast<float>(bits); }
inline std::uint32_t bitsOfFloat(float value) noexcept { return std::bit_cast<std::uint32_t>(value); }

} // namespace kv
