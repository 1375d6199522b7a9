// SPDX-License-Identifier: MIT
#pragma once
// A positioned byte store: the length, reads and writes at an offset, every failure reported.
// The format modules work on one of these; a file (BinaryFile) and a buffer in memory
// (MemoryBytes) implement it, so parsing needs no disk.
#include "io/expected.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace kv {

enum class FileErrorKind {
    OpenFailed,  // the file cannot be opened in the asked mode (missing, read-only, a directory, locked)
    ReadFailed,  // a read failed or ended before the bytes asked for
    WriteFailed, // a write or the flush failed
    SizeFailed,  // the file's length cannot be had
};

struct FileError {
    FileErrorKind kind = FileErrorKind::OpenFailed;
    std::filesystem::path path; // empty for bytes in memory
    std::int64_t offset = -1;   // where the failed read or write began, -1 when none
    std::error_code system;     // the system's reason, when it gave one
};

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The file's path, or an empty path for bytes in memory; failures carry it.
    virtual const std::filesystem::path& path() const noexcept = 0;
    virtual Expected<std::uint64_t, FileError> size() = 0;
    // Reads up to out.size() bytes at offset; returns how many were read (fewer only at the end).
    virtual Expected<std::size_t, FileError> readSomeAt(std::uint64_t offset, std::span<std::byte> out) = 0;
    virtual Expected<void, FileError> writeAt(std::uint64_t offset, std::span<const std::byte> bytes) = 0;

    // Reads exactly out.size() bytes at offset; a short read is a ReadFailed error.
    Expected<void, FileError> readAt(std::uint64_t offset, std::span<std::byte> out);

protected:
    ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource(ByteSource&&) noexcept = default;
    ByteSource& operator=(const ByteSource&) = default;
    ByteSource& operator=(ByteSource&&) noexcept = default;
};

} // namespace kv
