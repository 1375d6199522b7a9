// SPDX-License-Identifier: MIT
#include "io/byte_source.h"

namespace kv {

// Turns a partial read into all or nothing: a short count becomes an error with an empty system
// code.
Expected<void, FileError> ByteSource::readAt(std::uint64_t offset, std::span<std::byte> out)
{
    auto got = readSomeAt(offset, out);
    if (!got)
        return unexpected(got.error());
    if (*got != out.size())
        return unexpected(FileError{FileErrorKind::ReadFailed, path(), static_cast<std::int64_t>(offset), {}});
    return {};
}

} // namespace kv
