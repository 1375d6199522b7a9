// SPDX-License-Identifier: MIT
#pragma once
// Positioned reads and writes on a binary file, with every stream failure reported.
// The thin file layer under the format modules: they compute offsets and bytes, this moves them.
#include "io/byte_source.h"
#include "io/expected.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>

namespace kv {

// The system's reason for the last failed call, as a portable error code (0 when there was none).
std::error_code lastSystemError();

// A file whose permissions give no one the right to write (on Windows: the read-only attribute)
// is marked read-only: no tool writes it, not even for a user the system would let write.
bool markedReadOnly(const std::filesystem::path& path);

class BinaryFile final : public ByteSource {
public:
    enum class Mode { Read, ReadWrite };

    static Expected<BinaryFile, FileError> open(const std::filesystem::path& path, Mode mode);
    // Opens for reading and writing, creating the file empty when it does not exist.
    static Expected<BinaryFile, FileError> openOrCreate(const std::filesystem::path& path);

    BinaryFile(BinaryFile&&) noexcept = default;
    BinaryFile& operator=(BinaryFile&&) noexcept = default;

    const std::filesystem::path& path() const noexcept override { return path_; }

    Expected<std::uint64_t, FileError> size() override;
    Expected<std::size_t, FileError> readSomeAt(std::uint64_t offset, std::span<std::byte> out) override;
    Expected<void, FileError> writeAt(std::uint64_t offset, std::span<const std::byte> bytes) override;
    Expected<void, FileError> flush();
    // Flushes and closes; a failure of the flush is reported.
    Expected<void, FileError> close();

private:
    // The last completed access and where it left the file position: a read that continues a
    // read (or a write a write) needs no seek, which saves a system call per adjacent field.
    enum class Access { None, Read, Write };

    BinaryFile(std::filesystem::path path, std::fstream stream);
    FileError failure(FileErrorKind kind, std::int64_t offset) const;
    bool continues(Access access, std::uint64_t offset) const noexcept;
    void record(Access access, std::uint64_t next) noexcept;

    std::filesystem::path path_;
    std::fstream stream_;
    Access last_ = Access::None;
    std::uint64_t next_ = 0;
};

} // namespace kv
