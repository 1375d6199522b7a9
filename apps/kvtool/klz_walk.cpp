// SPDX-License-Identifier: MIT
#include "klz_walk.h"

#include "io/little_endian.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kvtool {

using namespace kv::klz;

namespace {

// Finds each object's records in a collision tree by their link fields, reading every section
// through windows of about 256 KiB. TreeWalk::start builds one SectionReader per kind and scans
// all its links; the scan settles, kind by kind, whether a cursor over the section is enough or a
// table of record numbers grouped by object is needed. recordsOf then answers from whichever was
// chosen. The readers keep a pointer to the source, so the source must outlive the walk.
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t WindowBytes = 256 * 1024;

} // namespace

SectionReader::SectionReader(kv::ByteSource& source, const KlzDocument& document, PrimitiveKind kind,
                             std::uint64_t fileSize)
    : source_(&source), kind_(kind), recordBytes_(recordSize(kind)),
      base_(std::int64_t{sectionStart(document, kind)} - 1)
{
    const std::int64_t count = recordCount(document, kind);
    // The cap at four times Int32Max keeps the conversion to a signed number in range; positions
    // past 32 bits are cut off below anyway.
    const auto size = static_cast<std::int64_t>(std::min<std::uint64_t>(fileSize, Int32Max * 4ull));
    if (count <= 0)
        return;
    // Records that start before the file, end past it, or whose positions do not fit 32 bits
    // belong to no object.
    first_ = base_ >= 0 ? 0 : (-base_ + recordBytes_ - 1) / recordBytes_;
    end_ = std::min(count, (Int32Max - (base_ + 1)) / recordBytes_ + 1);
    // Only whole records count: with base_ 100, 20-byte records and a size of 190, 90 / 20 gives
    // 4, so record 4, which would end at 200, is left out.
    end_ = size > base_ ? std::min(end_, (size - base_) / recordBytes_) : 0;
    if (end_ < first_)
        end_ = first_;
}

kv::Expected<std::span<const std::byte>, KlzError> SectionReader::record(std::int64_t j)
{
    if (j < windowFirst_ || j >= windowFirst_ + windowCount_) {
        const std::int64_t perWindow = std::max<std::int64_t>(1, WindowBytes / recordBytes_);
        const std::int64_t wanted = std::min(perWindow, end_ - j);
        window_.resize(static_cast<std::size_t>(wanted * recordBytes_));
        // The old bytes are lost once the read begins, so the window counts as empty until it
        // succeeds; otherwise cached() could hand out wrong bytes after a failure.
        windowCount_ = 0;
        auto got = source_->readSomeAt(static_cast<std::uint64_t>(offsetOf(j)), window_);
        if (!got) {
            KlzError error = klzErrorFrom(got.error());
            error.primitive = kind_;
            return kv::unexpected(error);
        }
        windowFirst_ = j;
        // A short read keeps only its whole records; the next record then misses the window and
        // starts a new read at its own offset.
        windowCount_ = static_cast<std::int64_t>(*got) / recordBytes_;
        // The file shrank since its size was taken.
        if (windowCount_ == 0)
            return kv::unexpected(KlzError{KlzErrorKind::ReadFailed, source_->path(), offsetOf(j), kind_, {}});
    }
    const auto at = static_cast<std::size_t>((j - windowFirst_) * recordBytes_);
    return std::span<const std::byte>(window_).subspan(at, static_cast<std::size_t>(recordBytes_));
}

std::int32_t SectionReader::linkOf(std::span<const std::byte> record) const noexcept
{
    return linkAt(record.data());
}

std::int32_t SectionReader::linkAt(const std::byte* record) const noexcept
{
    const LinkField link = linkField(kind_);
    // The two-byte link is sign-extended: FF FF gives -1, which scan counts as ownerless, not
    // 65535.
    if (link.width == 2)
        return kv::loadLE<std::int16_t>(record + link.offset);
    return kv::loadLE<std::int32_t>(record + link.offset);
}

namespace {

// The link of record j, read through the window.
kv::Expected<std::int32_t, KlzError> linkThrough(SectionReader& reader, std::int64_t j)
{
    if (const std::byte* at = reader.cached(j))
        return reader.linkAt(at);
    auto record = reader.record(j);
    if (!record)
        return kv::unexpected(record.error());
    return reader.linkOf(*record);
}

} // namespace

kv::Expected<TreeWalk, KlzError> TreeWalk::start(const KlzDocument& document, kv::ByteSource& source)
{
    auto size = source.size();
    if (!size)
        return kv::unexpected(klzErrorFrom(size.error()));
    // Stored in AllKinds order but looked up by kindIndex later, so the two orders must agree.
    std::vector<SectionReader> readers;
    for (PrimitiveKind kind : AllKinds)
        readers.emplace_back(source, document, kind, *size);
    TreeWalk walk(std::move(readers), document.ObjectCount);
    for (std::size_t k = 0; k < AllKinds.size(); ++k)
        if (auto scanned = walk.scan(k); !scanned)
            return kv::unexpected(scanned.error());
    return walk;
}

kv::Expected<void, KlzError> TreeWalk::scan(std::size_t k)
{
    SectionReader& reader = readers_[k];
    KindState& state = kinds_[k];
    state.cursor = reader.first();
    std::int32_t previous = std::numeric_limits<std::int32_t>::min();
    const auto owned = [&](std::int32_t link) { return link >= 0 && link < objectCount_; };
    for (std::int64_t j = reader.first(); j < reader.end(); ++j) {
        const std::byte* at = reader.cached(j);
        if (!at) {
            auto record = reader.record(j);
            if (!record)
                return kv::unexpected(record.error());
            at = record->data();
        }
        const std::int32_t link = reader.linkAt(at);
        // Links outside the object range take part in the order too: -1, 0, 0, 2, 9 is sorted even
        // with three objects.
        state.sorted = state.sorted && link >= previous;
        previous = link;
        state.ownerless += owned(link) ? 0 : 1;
    }
    if (state.sorted)
        return {};

    // Record numbers grouped by object: a count per object, then each record in its place.
    state.objectStart.assign(static_cast<std::size_t>(objectCount_) + 1, 0);
    // Pass 0 counts, pass 1 turns the counts into starts and fills. With three objects and links
    // 2, 0, 2 the counts 1, 0, 2, 0 become the starts 0, 1, 1, 3, and records ends as 1, 0, 2:
    // record 1 for object 0, records 0 and 2 for object 2.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            std::uint32_t sum = 0;
            for (auto& start : state.objectStart)
                start = std::exchange(sum, sum + start);
            state.records.resize(sum);
        }
        // A copy of the starts advances during filling, so objectStart itself stays intact; rising
        // j keeps each object's records in file order.
        std::vector<std::uint32_t> fill;
        if (pass == 1)
            fill.assign(state.objectStart.begin(), state.objectStart.end() - 1);
        for (std::int64_t j = reader.first(); j < reader.end(); ++j) {
            auto record = reader.record(j);
            if (!record)
                return kv::unexpected(record.error());
            const std::int32_t link = reader.linkOf(*record);
            if (!owned(link))
                continue;
            const auto object = static_cast<std::size_t>(link);
            if (pass == 0)
                ++state.objectStart[object];
            else
                state.records[fill[object]++] = static_cast<std::int32_t>(j);
        }
    }
    // objectStart[i] is object i's first entry; the end of the last is the total.
    state.objectStart.back() = static_cast<std::uint32_t>(state.records.size());
    return {};
}

kv::Expected<void, KlzError> TreeWalk::recordsOf(std::int32_t object, PrimitiveKind kind,
                                                 std::vector<std::int64_t>& out)
{
    out.clear();
    const std::size_t k = kindIndex(kind);
    KindState& state = kinds_[k];
    if (object < 0 || object >= objectCount_)
        return {};
    if (!state.sorted) {
        const auto i = static_cast<std::size_t>(object);
        for (std::uint32_t at = state.objectStart[i]; at < state.objectStart[i + 1]; ++at)
            out.push_back(state.records[at]);
        return {};
    }
    SectionReader& reader = readers_[k];
    // Stops at the first link above object and leaves the cursor there for a later call. Smaller
    // links are passed for good, so asking a sorted section again for the same or a smaller index
    // yields nothing.
    while (state.cursor < reader.end()) {
        auto found = linkThrough(reader, state.cursor);
        if (!found)
            return kv::unexpected(found.error());
        const std::int32_t link = *found;
        if (link > object)
            break;
        if (link == object)
            out.push_back(state.cursor);
        ++state.cursor;
    }
    return {};
}

} // namespace kvtool
