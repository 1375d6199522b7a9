// SPDX-License-Identifier: MIT
#pragma once
// An append-only little-endian byte buffer with back-patching of 32-bit values.
#include "io/little_endian.h"
#include "text/cp1251.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kvsamples {

using Bytes = std::vector<std::byte>;

// Values are appended at the end in call order; patchI32 alone rewrites bytes already there, for
// values known only later.
class ByteSink {
public:
    void reserve(std::size_t n) { bytes_.reserve(n); }
    std::size_t size() const { return bytes_.size(); }
    // Moves the buffer out, so call it last.
    Bytes take() { return std::move(bytes_); }

    void u8(std::uint8_t v) { bytes_.push_back(static_cast<std::byte>(v)); }
    void i16(std::int16_t v) { put(v); }
    void u16(std::uint16_t v) { put(v); }
    void i32(std::int32_t v) { put(v); }
    void f32(float v) { put(kv::bitsOfFloat(v)); }
    // The data must not point into this sink's own buffer, since the insertion may reallocate it.
    void raw(std::span<const std::byte> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void fill(std::size_t count, std::uint8_t v) { bytes_.insert(bytes_.end(), count, static_cast<std::byte>(v)); }

    // Windows-1251 text padded to width with the pad byte (cut to width when longer).
    void text(std::u16string_view s, std::size_t width, std::uint8_t pad)
    {
        Bytes encoded = kv::encodeCp1251(s);
        // One resize does both jobs: 5 encoded bytes at width 32 gain 27 pad bytes, and 40 lose
        // their last 8.
        encoded.resize(width, static_cast<std::byte>(pad));
        raw(encoded);
    }

    // Does not grow the buffer: all 4 bytes at offset must have been appended before.
    void patchI32(std::size_t offset, std::int32_t v) { kv::storeLE<std::int32_t>(bytes_.data() + offset, v); }

private:
    template <class T>
    void put(T v)
    {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + sizeof(T));
        kv::storeLE<T>(bytes_.data() + at, v);
    }

    Bytes bytes_;
};

} // namespace kvsamples
