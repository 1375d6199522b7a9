// SPDX-License-Identifier: MIT
#include "klz/load.h"

#include "io/binary_file.h"
#include "io/little_endian.h"
#include "klz/section_view.h"
#include "text/cp1251.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace kv::klz {

namespace {

constexpr std::int64_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

constexpr std::int64_t ObjectTableOffset = 24;
constexpr std::size_t NameLength = 30;

constexpr std::optional<std::int32_t> checked(std::int64_t value) noexcept
{
    if (value < Int32Min || value > Int32Max)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

KlzError failure(KlzErrorKind kind, const std::filesystem::path& path, std::int64_t offset,
                 std::optional<PrimitiveKind> primitive = std::nullopt)
{
    return KlzError{kind, path, offset, primitive, {}};
}

// Exact reads at 0-based offsets, served from a window of the file read in one block, so that a
// table of many small fields costs few system calls. The window starts at minBytes and doubles,
// up to maxBytes, while the reads move forward through the file just past it; a read elsewhere
// sets it back. A field whose position does not fit 32 bits is an overflow; one that starts
// before the file or ends past its end is a failed read.
class HeaderReader {
public:
    HeaderReader(ByteSource& file, std::size_t minBytes, std::size_t maxBytes)
        : file_(file), minBytes_(minBytes), maxBytes_(std::max(minBytes, maxBytes)), windowBytes_(minBytes)
    {
    }

    Expected<void, KlzError> bytesAt(std::int64_t offset, std::span<std::byte> out)
    {
        if (offset + 1 > Int32Max)
            return unexpected(failure(KlzErrorKind::PositionOverflow, file_.path(), offset));
        if (offset < 0)
            return unexpected(failure(KlzErrorKind::ReadFailed, file_.path(), offset));
        const auto size = static_cast<std::int64_t>(out.size());
        if (offset < windowOffset_ || offset + size > windowOffset_ + static_cast<std::int64_t>(window_.size())) {
            const std::int64_t windowEnd = windowOffset_ + static_cast<std::int64_t>(window_.size());
            const bool forward = !window_.empty() && offset >= windowOffset_ &&
                                 offset < windowEnd + static_cast<std::int64_t>(windowBytes_);
            windowBytes_ = forward ? std::min(windowBytes_ * 2, maxBytes_) : minBytes_;
            window_.resize(windowBytes_);
            auto got = file_.readSomeAt(static_cast<std::uint64_t>(offset), window_);
            if (!got) {
                window_.clear();
                return unexpected(klzErrorFrom(got.error()));
            }
            window_.resize(*got);
            windowOffset_ = offset;
            if (static_cast<std::int64_t>(*got) < size)
                return unexpected(failure(KlzErrorKind::ReadFailed, file_.path(), offset));
        }
        std::copy_n(window_.begin() + (offset - windowOffset_), out.size(), out.begin());
        return {};
    }

    Expected<std::int32_t, KlzError> int32At(std::int64_t offset)
    {
        std::array<std::byte, 4> bytes{};
        auto read = bytesAt(offset, bytes);
        if (!read)
            return unexpected(read.error());
        return loadLE<std::int32_t>(std::span<const std::byte, 4>(bytes));
    }

private:
    ByteSource& file_;
    std::size_t minBytes_;
    std::size_t maxBytes_;
    std::size_t windowBytes_;
    std::vector<std::byte> window_;
    std::int64_t windowOffset_ = 0;
};

struct SectionStarts {
    std::array<std::int32_t, AllKinds.size()> start{}; // indexed by kindIndex
};

// The six starts in 32-bit arithmetic, each step checked.
Expected<SectionStarts, KlzError> computeStarts(const KlzDocument& document, const std::filesystem::path& path)
{
    const auto overflow = [&](PrimitiveKind kind) {
        return unexpected(failure(KlzErrorKind::PositionOverflow, path, -1, kind));
    };
    SectionStarts starts;
    std::optional<std::int32_t> value = checked(std::int64_t{document.TableCountA} + document.TableCountB);
    if (value)
        value = checked(std::int64_t{*value} + 2);
    if (value)
        value = checked(std::int64_t{*value} * 4);
    if (value)
        value = checked(std::int64_t{*value} + document.CollisionBase);
    if (value)
        value = checked(std::int64_t{*value} + 109);
    if (!value)
        return overflow(PrimitiveKind::Face);
    starts.start[kindIndex(PrimitiveKind::Face)] = *value;

    for (std::size_t k = 1; k < AllKinds.size(); ++k) {
        const PrimitiveKind previous = AllKinds[k - 1];
        auto span = checked(std::int64_t{recordSize(previous)} * recordCount(document, previous));
        if (span)
            value = checked(std::int64_t{*value} + *span);
        if (!span || !value)
            return overflow(AllKinds[k]);
        starts.start[k] = *value;
    }
    return starts;
}

// The order in which the collision header holds the counts.
constexpr std::array<PrimitiveKind, 6> CountOrder = {
    PrimitiveKind::Face, PrimitiveKind::RotatedBox, PrimitiveKind::Box,
    PrimitiveKind::Sphere, PrimitiveKind::Plane, PrimitiveKind::Cylinder,
};

constexpr std::int64_t TableCountAOffset = 24;
constexpr std::int64_t TableCountBOffset = 28;

} // namespace

Expected<void, KlzError> loadDocument(KlzDocument& document, const std::filesystem::path& path,
                                      const NameSink& nameSink)
{
    document.Path = path;
    auto opened = BinaryFile::open(path, BinaryFile::Mode::Read);
    if (!opened)
        return unexpected(klzErrorFrom(opened.error()));
    if (auto loaded = loadDocument(document, *opened, nameSink); !loaded)
        return loaded;
    if (auto closed = opened->close(); !closed)
        return unexpected(klzErrorFrom(closed.error()));
    return {};
}

Expected<void, KlzError> loadDocument(KlzDocument& document, ByteSource& file, const NameSink& nameSink)
{
    const std::filesystem::path& path = file.path();
    auto fileSize = file.size();
    if (!fileSize)
        return unexpected(klzErrorFrom(fileSize.error()));
    // The object table is read in order, in large blocks. The names keep a window of their own:
    // names that follow one another share it and it grows while they do, and names scattered
    // over the file cost no more than small single reads.
    HeaderReader reader(file, 64 * 1024, 64 * 1024);
    HeaderReader nameReader(file, 4 * 1024, 64 * 1024);

    // Each value goes into the document as soon as it has been read.
    const auto readInto = [&](std::int32_t& member, std::int64_t offset) -> Expected<void, KlzError> {
        auto value = reader.int32At(offset);
        if (!value)
            return unexpected(value.error());
        member = *value;
        return {};
    };

    if (auto r = readInto(document.CollisionBase, 8); !r)
        return r;
    if (auto r = readInto(document.ObjectCount, 12); !r)
        return r;

    const std::int64_t base = document.CollisionBase;
    for (PrimitiveKind kind : CountOrder)
        if (auto r = readInto(document.section(kind).Count, base + countFieldOffset(kind)); !r)
            return r;
    if (auto r = readInto(document.TableCountA, base + TableCountAOffset); !r)
        return r;
    if (auto r = readInto(document.TableCountB, base + TableCountBOffset); !r)
        return r;

    // A count of -1 means no records; anything lower cannot size a list.
    for (PrimitiveKind kind : AllKinds)
        if (recordCount(document, kind) < -1)
            return unexpected(failure(KlzErrorKind::BadKindCount, path, base + countFieldOffset(kind), kind));
    for (PrimitiveKind kind : AllKinds)
        positions(document, kind).clear();
    auto starts = computeStarts(document, path);
    if (!starts)
        return unexpected(starts.error());
    for (PrimitiveKind kind : AllKinds) {
        document.section(kind).Start = starts->start[kindIndex(kind)];
        auto& list = positions(document, kind);
        // Room for the records the file holds of the count, never more.
        const SectionBounds bounds = sectionBounds(document, kind, *fileSize);
        list.reserve(static_cast<std::size_t>(bounds.end - bounds.first));
    }

    if (document.ObjectCount < 0)
        return unexpected(failure(KlzErrorKind::NegativeObjectCount, path, 12));
    // The lists grow as entries are read, so a count the file cannot back costs nothing.
    document.ObjectOffsets.clear();
    document.ObjectNames.clear();
    for (std::int64_t i = 0; i < document.ObjectCount; ++i) {
        std::int32_t objectOffset = 0;
        if (auto r = readInto(objectOffset, ObjectTableOffset + 4 * i); !r)
            return r;
        document.ObjectOffsets.push_back(objectOffset);

        std::array<std::byte, NameLength> raw{};
        if (auto r = nameReader.bytesAt(std::int64_t{objectOffset} + 4, raw); !r)
            return r;
        document.ObjectNames.push_back(decodeCp1251(raw));
        if (nameSink)
            nameSink(document.ObjectNames.back());
    }
    return {};
}

std::u16string_view objectListText(std::u16string_view name) noexcept
{
    return untilFirstZero(name);
}

} // namespace kv::klz
