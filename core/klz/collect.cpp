// SPDX-License-Identifier: MIT
#include "klz/collect.h"

#include "io/little_endian.h"
#include "klz/section_view.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kv::klz {

namespace {

// Finds the records of one kind that link to a given object, and reads the link of a single
// record. collectPrimitives limits the section to what the file holds, reads it block by block
// into one reused buffer and gathers 1-based record positions, the same form readObjectLink takes.
// Neither keeps state between calls, and file errors pass through scanError on their way out.
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();

// The scan reads whole records in blocks of about this many bytes.
constexpr std::int64_t ScanBlockBytes = 128 * 1024;

// The link value from its own bytes.
std::int32_t decodeLink(PrimitiveKind kind, const std::byte* field) noexcept
{
    // A 16-bit link is widened with its sign, so the bytes FF FF give -1, not 65535.
    if (linkField(kind).width == 2)
        return loadLE<std::int16_t>(field);
    return loadLE<std::int32_t>(field);
}

// Whether any link of the kind can equal the index: a 16-bit link cannot hold every index.
bool linkCanHold(PrimitiveKind kind, std::int32_t objectIndex) noexcept
{
    // For a 16-bit link, index 40000 gives false, and collectPrimitives then returns an empty list
    // without touching the file.
    if (linkField(kind).width == 2)
        return objectIndex >= std::numeric_limits<std::int16_t>::min() &&
               objectIndex <= std::numeric_limits<std::int16_t>::max();
    return true;
}

KlzError scanError(const FileError& error, PrimitiveKind kind)
{
    // A FileError knows nothing of record kinds, so the kind is added here.
    KlzError out = klzErrorFrom(error);
    out.primitive = kind;
    return out;
}

} // namespace

Expected<std::int32_t, KlzError> readObjectLink(ByteSource& file, PrimitiveKind kind, std::int64_t recordStart)
{
    const LinkField link = linkField(kind);
    // Position 0 or less has no byte offset. The upper limit is subtracted rather than added to
    // recordStart, so the test itself cannot overflow.
    if (recordStart < 1 || recordStart > Int64Max - recordSize(kind))
        return unexpected(KlzError{KlzErrorKind::ReadFailed, file.path(), -1, kind, {}});
    // From 1-based position to 0-based offset: position 101 with a link 4 bytes into the record
    // gives 104.
    const std::int64_t offset = recordStart - 1 + link.offset;
    std::array<std::byte, 4> bytes{};
    // The span is cut to the link's width, so a 2-byte link at the very end of the file does not
    // ask for bytes beyond it.
    auto read = file.readAt(static_cast<std::uint64_t>(offset),
                            std::span<std::byte>(bytes.data(), static_cast<std::size_t>(link.width)));
    if (!read)
        return unexpected(scanError(read.error(), kind));
    return decodeLink(kind, bytes.data());
}

Expected<std::vector<std::int32_t>, KlzError> collectPrimitives(const KlzDocument& document, ByteSource& file,
                                                                PrimitiveKind kind, std::int32_t objectIndex)
{
    std::vector<std::int32_t> found;
    const std::int64_t count = recordCount(document, kind);
    if (count <= 0 || !linkCanHold(kind, objectIndex))
        return found;

    auto fileSize = file.size();
    if (!fileSize)
        return unexpected(scanError(fileSize.error(), kind));
    const SectionBounds bounds = sectionBounds(document, kind, *fileSize);
    const std::int64_t recordBytes = bounds.recordBytes;
    const std::int64_t begin = bounds.first;
    const std::int64_t end = bounds.end;
    // begin and end are record indexes, end excluded; an empty range is a success with no records.
    if (begin >= end)
        return found;

    // At least one record, or a record larger than the block would give 0 and the loop would not
    // advance. Records of 100 bytes give 1310 per block.
    const std::int64_t blockRecords = std::max<std::int64_t>(1, ScanBlockBytes / recordBytes);
    // A section smaller than a block allocates just its own size.
    std::vector<std::byte> block(static_cast<std::size_t>(std::min(blockRecords, end - begin) * recordBytes));
    for (std::int64_t j = begin; j < end;) {
        const std::int64_t wanted = std::min(blockRecords, end - j);
        const std::int64_t offset = bounds.offsetOf(j);
        auto got = file.readSomeAt(static_cast<std::uint64_t>(offset),
                                   std::span<std::byte>(block.data(), static_cast<std::size_t>(wanted * recordBytes)));
        // Positions found so far are dropped: the caller gets the error, not a partial list.
        if (!got)
            return unexpected(scanError(got.error(), kind));
        // The file may have shrunk since its size was taken: a cut record belongs to no object.
        const std::int64_t whole = static_cast<std::int64_t>(*got) / recordBytes;
        // Offset 1000 with 100-byte records puts the third record (r = 2) at position 1000 + 200 +
        // 1 = 1201.
        for (std::int64_t r = 0; r < whole; ++r)
            if (recordLink(kind, block.data() + r * recordBytes) == objectIndex)
                found.push_back(static_cast<std::int32_t>(offset + recordBytes * r + 1));
        // A short block means the file has ended, so later blocks would hold nothing.
        if (whole < wanted)
            break;
        j += wanted;
    }
    return found;
}

} // namespace kv::klz
