// SPDX-License-Identifier: MIT
#pragma once
// Test fixtures: byte buffers built from file layouts, temporary directories, whole-file I/O.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

using Bytes = std::vector<std::byte>;

// A byte buffer written at explicit offsets; it grows (zero-filled) as needed.
class ByteBuilder {
public:
    explicit ByteBuilder(std::size_t size = 0, std::byte fill = std::byte{0}) : bytes_(size, fill) {}

    ByteBuilder& u8(std::size_t offset, std::uint8_t v);
    ByteBuilder& i16(std::size_t offset, std::int16_t v);
    ByteBuilder& u16(std::size_t offset, std::uint16_t v);
    ByteBuilder& i32(std::size_t offset, std::int32_t v);
    ByteBuilder& f32(std::size_t offset, float v);
    ByteBuilder& raw(std::size_t offset, std::span<const std::byte> data);
    // Latin-1 / ASCII text, one byte per char (tests pass Windows-1251 bytes as escapes).
    ByteBuilder& text(std::size_t offset, std::string_view s);
    // Fills [offset, offset + count) with a repeating, position-dependent pattern (never zero).
    ByteBuilder& pattern(std::size_t offset, std::size_t count, std::uint8_t seed = 0x5A);

    const Bytes& bytes() const { return bytes_; }
    Bytes& bytes() { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    void ensure(std::size_t end);
    Bytes bytes_;
};

// A fresh directory removed with its contents at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, std::span<const std::byte> bytes);
Bytes readFile(const std::filesystem::path& path);

// Offsets at which two buffers differ, plus every offset past the shorter one's end.
std::vector<std::size_t> differingOffsets(std::span<const std::byte> a, std::span<const std::byte> b);

// The count bytes at offset.
Bytes slice(std::span<const std::byte> bytes, std::size_t offset, std::size_t count);

Bytes bytesOf(std::string_view s);
Bytes bytesOf(std::initializer_list<int> values);

} // namespace kvtest
