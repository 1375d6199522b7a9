// SPDX-License-Identifier: MIT
#include "klz/section_view.h"

#include "io/little_endian.h"

#include <algorithm>
#include <limits>

namespace kv::klz {

namespace {

// Works out which records of a section are usable and reads them through one buffer. The bounds
// are fixed when a reader is constructed; record(j) refills the window from j onwards whenever j
// lies outside it, so ascending access needs few reads. Spans and pointers handed out point into
// that buffer, so a refill invalidates them.
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t WindowBytes = 256 * 1024;

} // namespace

SectionBounds sectionBounds(const KlzDocument& document, PrimitiveKind kind, std::uint64_t fileSize) noexcept
{
    SectionBounds bounds;
    bounds.kind = kind;
    bounds.recordBytes = recordSize(kind);
    bounds.base = std::int64_t{sectionStart(document, kind)} - 1;
    const std::int64_t count = recordCount(document, kind);
    if (count <= 0)
        return bounds;
    const auto size = static_cast<std::int64_t>(std::min<std::uint64_t>(fileSize, Int32Max * 4ull));
    const std::int64_t base = bounds.base;
    const std::int64_t bytes = bounds.recordBytes;
    // Records that start before the file, end past it, or whose positions do not fit 32 bits
    // belong to no object.
    bounds.first = base >= 0 ? 0 : (-base + bytes - 1) / bytes;
    // The last usable j has base + 1 + bytes * j <= Int32Max; the final + 1 makes the end
    // exclusive.
    std::int64_t end = std::min(count, (Int32Max - (base + 1)) / bytes + 1);
    // Rounding down drops a record cut off by the end of the file: base 100, 32-byte records and
    // size 200 give 3, since record 3 would end at 228.
    end = size > base ? std::min(end, (size - base) / bytes) : 0;
    // Keeps an empty range from running backwards.
    bounds.end = std::max(end, bounds.first);
    return bounds;
}

std::int32_t recordLink(PrimitiveKind kind, const std::byte* record) noexcept
{
    const LinkField link = linkField(kind);
    // A two-byte link is sign-extended, so a stored -1 stays -1.
    if (link.width == 2)
        return loadLE<std::int16_t>(record + link.offset);
    return loadLE<std::int32_t>(record + link.offset);
}

SectionReader::SectionReader(ByteSource& source, const KlzDocument& document, PrimitiveKind kind,
                             std::uint64_t fileSize)
    : source_(&source), bounds_(sectionBounds(document, kind, fileSize))
{
}

Expected<std::span<const std::byte>, KlzError> SectionReader::record(std::int64_t j)
{
    const std::int64_t bytes = bounds_.recordBytes;
    if (j < windowFirst_ || j >= windowFirst_ + windowCount_) {
        const std::int64_t perWindow = std::max<std::int64_t>(1, WindowBytes / bytes);
        const std::int64_t wanted = std::max<std::int64_t>(1, std::min(perWindow, bounds_.end - j));
        window_.resize(static_cast<std::size_t>(wanted * bytes));
        // The buffer is about to be overwritten, so the old window is dropped first; after a
        // failed read, cached() finds nothing.
        windowCount_ = 0;
        auto got = source_->readSomeAt(static_cast<std::uint64_t>(offsetOf(j)), window_);
        if (!got) {
            KlzError error = klzErrorFrom(got.error());
            error.primitive = bounds_.kind;
            return unexpected(error);
        }
        windowFirst_ = j;
        // A short read is accepted: only whole records count, and a partial one at the tail is
        // ignored.
        windowCount_ = static_cast<std::int64_t>(*got) / bytes;
        // The file shrank since its size was taken.
        if (windowCount_ == 0)
            return unexpected(KlzError{KlzErrorKind::ReadFailed, source_->path(), offsetOf(j), bounds_.kind, {}});
    }
    const auto at = static_cast<std::size_t>((j - windowFirst_) * bytes);
    return std::span<const std::byte>(window_).subspan(at, static_cast<std::size_t>(bytes));
}

Expected<const std::byte*, KlzError> SectionReader::at(std::int64_t j)
{
    if (const std::byte* cachedRecord = cached(j))
        return cachedRecord;
    auto bytes = record(j);
    if (!bytes)
        return unexpected(bytes.error());
    return bytes->data();
}

} // namespace kv::klz
