// SPDX-License-Identifier: MIT
#include "support/fixture.h"

#include "io/little_endian.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <fstream>
#include <random>
#include <stdexcept>

namespace kvtest {

// Grows the buffer to end, one past the last byte about to be written, and never shrinks it.
// Growth is zero-filled whatever fill the constructor was given: u8(5, 7) on an empty builder
// leaves five zeros and then 7.
void ByteBuilder::ensure(std::size_t end)
{
    if (bytes_.size() < end)
        bytes_.resize(end, std::byte{0});
}

ByteBuilder& ByteBuilder::u8(std::size_t offset, std::uint8_t v)
{
    ensure(offset + 1);
    bytes_[offset] = static_cast<std::byte>(v);
    return *this;
}

ByteBuilder& ByteBuilder::i16(std::size_t offset, std::int16_t v)
{
    ensure(offset + 2);
    // storeLE gets a bare pointer, so the room must exist first, and the pointer is taken only
    // after ensure because a resize may move the buffer.
    kv::storeLE<std::int16_t>(bytes_.data() + offset, v);
    return *this;
}

ByteBuilder& ByteBuilder::u16(std::size_t offset, std::uint16_t v)
{
    ensure(offset + 2);
    kv::storeLE<std::uint16_t>(bytes_.data() + offset, v);
    return *this;
}

ByteBuilder& ByteBuilder::i32(std::size_t offset, std::int32_t v)
{
    ensure(offset + 4);
    kv::storeLE<std::int32_t>(bytes_.data() + offset, v);
    return *this;
}

ByteBuilder& ByteBuilder::f32(std::size_t offset, float v)
{
    ensure(offset + 4);
    // The float travels as its bit pattern, so 1.0f is stored as 00 00 80 3F.
    kv::storeLE<std::uint32_t>(bytes_.data() + offset, std::bit_cast<std::uint32_t>(v));
    return *this;
}

// data must not view this builder's own buffer: growing it may reallocate and leave the span
// dangling before the copy.
ByteBuilder& ByteBuilder::raw(std::size_t offset, std::span<const std::byte> data)
{
    ensure(offset + data.size());
    std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    return *this;
}

ByteBuilder& ByteBuilder::text(std::size_t offset, std::string_view s)
{
    const Bytes b = bytesOf(s);
    return raw(offset, b);
}

ByteBuilder& ByteBuilder::pattern(std::size_t offset, std::size_t count, std::uint8_t seed)
{
    ensure(offset + count);
    // The value depends on the absolute offset, so two adjoining fills with one seed equal a
    // single fill. The remainder plus one stays within 1 to 255: with seed 0x5A, offsets 0, 1 and
    // 2 get 91, 222 and 98.
    for (std::size_t i = 0; i < count; ++i)
        bytes_[offset + i] = static_cast<std::byte>(((offset + i) * 131 + seed) % 255 + 1);
    return *this;
}

TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter separates directories made within one process, the random number those of
        // processes running side by side.
        auto candidate = base / ("kvtest-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::error_code ec;
        // An existing directory of that name returns false without an error, so the loop moves on
        // to another name instead of sharing it.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Restore write access to anything a test made read-only, so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    // The walk yields only entries beneath path_, so the directory itself needs its own call
    // before removal.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    // Binary mode keeps Windows from expanding each 0x0A byte into two.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open ends here too, since the stream is already in a failed state when write is
    // called.
    if (!out)
        throw std::runtime_error("cannot write fixture " + path.string());
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    Bytes bytes;
    char buffer[65536];
    // The last, short block makes read fail although gcount is positive: 70000 bytes arrive as
    // 65536 and then 4464. An empty file gives an empty result.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const auto n = static_cast<std::size_t>(in.gcount());
        const auto* b = reinterpret_cast<const std::byte*>(buffer);
        bytes.insert(bytes.end(), b, b + n);
    }
    return bytes;
}

std::vector<std::size_t> differingOffsets(std::span<const std::byte> a, std::span<const std::byte> b)
{
    std::vector<std::size_t> out;
    const auto common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            out.push_back(i);
    // Sizes 3 and 5 with equal first bytes give 3 and 4; the offsets stay in ascending order.
    for (std::size_t i = common; i < std::max(a.size(), b.size()); ++i)
        out.push_back(i);
    return out;
}

Bytes slice(std::span<const std::byte> bytes, std::size_t offset, std::size_t count)
{
    // offset + count must lie within bytes, as subspan requires.
    const auto part = bytes.subspan(offset, count);
    return Bytes(part.begin(), part.end());
}

Bytes bytesOf(std::string_view s)
{
    Bytes b(s.size());
    std::transform(s.begin(), s.end(), b.begin(), [](char c) { return static_cast<std::byte>(c); });
    return b;
}

Bytes bytesOf(std::initializer_list<int> values)
{
    Bytes b;
    // Only the low eight bits are kept, so -1 becomes 0xFF.
    for (int v : values)
        b.push_back(static_cast<std::byte>(v));
    return b;
}

} // namespace kvtest
