// SPDX-License-Identifier: MIT
#include "io/memory_bytes.h"

#include <algorithm>
#include <limits>

namespace kv {

// Serves offset-based reads and writes from a vector: a read past the end is cut to what is left,
// down to zero bytes without an error, while a write is taken whole or refused.
Expected<std::size_t, FileError> MemoryBytes::readSomeAt(std::uint64_t offset, std::span<std::byte> out)
{
    if (offset >= bytes_.size())
        return std::size_t{0};
    const auto count = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, out.begin());
    return static_cast<std::size_t>(count);
}

Expected<void, FileError> MemoryBytes::writeAt(std::uint64_t offset, std::span<const std::byte> bytes)
{
    // Compares with the space left because offset + size could wrap: with 10 bytes held, offset 8
    // takes 2 bytes but not 3.
    if (offset > bytes_.size() || bytes.size() > bytes_.size() - offset)
    {
        constexpr std::uint64_t OffsetLimit = std::numeric_limits<std::int64_t>::max();
        return unexpected(FileError{FileErrorKind::WriteFailed, path_,
                                    static_cast<std::int64_t>(std::min(offset, OffsetLimit)),
                                    std::make_error_code(std::errc::no_space_on_device)});
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    return {};
}

} // namespace kv
