// SPDX-License-Identifier: MIT
#pragma once
// A file's bytes held in memory, read and written like the file. Its length is fixed: a write
// that does not lie wholly inside it fails and changes nothing.
#include "io/byte_source.h"

#include <vector>

namespace kv {

class MemoryBytes final : public ByteSource {
public:
    MemoryBytes() = default;
    explicit MemoryBytes(std::vector<std::byte> bytes) : bytes_(std::move(bytes)) {}
    explicit MemoryBytes(std::span<const std::byte> bytes) : bytes_(bytes.begin(), bytes.end()) {}

    const std::vector<std::byte>& bytes() const noexcept { return bytes_; }

    const std::filesystem::path& path() const noexcept override { return path_; }
    Expected<std::uint64_t, FileError> size() override { return static_cast<std::uint64_t>(bytes_.size()); }
    Expected<std::size_t, FileError> readSomeAt(std::uint64_t offset, std::span<std::byte> out) override;
    Expected<void, FileError> writeAt(std::uint64_t offset, std::span<const std::byte> bytes) override;

private:
    std::vector<std::byte> bytes_;
    std::filesystem::path path_; // always empty
};

} // namespace kv
