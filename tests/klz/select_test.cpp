// SPDX-License-Identifier: MIT
#include "klz/select.h"

#include "io/memory_bytes.h"
#include "klz/load.h"
#include "support/tree_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using kv::klz::KlzDocument;
using kv::klz::KlzErrorKind;
using kv::klz::PrimitiveKind;
using kv::klz::kindIndex;
using kv::klz::selectObject;
using kvtest::TreeFixture;

// Bytes in memory that log every read and fail the reads at or past failFrom.
class WatchedBytes final : public kv::ByteSource {
public:
    // Wraps MemoryBytes and forwards to it; only readSomeAt adds behaviour of its own.
    explicit WatchedBytes(kvtest::Bytes bytes) : bytes_(std::move(bytes)) {}

    // Start offsets in call order, without lengths. Failed reads are listed too, because the log
    // entry is made before the failure check.
    std::vector<std::uint64_t> reads;
    // While empty, no read is made to fail. Once set, it is compared with the start of a read, so
    // a read that begins below it and runs past it still goes through.
    std::optional<std::uint64_t> failFrom;

    const std::filesystem::path& path() const noexcept override { return bytes_.path(); }
    kv::Expected<std::uint64_t, kv::FileError> size() override { return bytes_.size(); }
    kv::Expected<std::size_t, kv::FileError> readSomeAt(std::uint64_t offset, std::span<std::byte> out) override
    {
        reads.push_back(offset);
        if (failFrom && offset >= *failFrom)
            return kv::unexpected(kv::FileError{kv::FileErrorKind::ReadFailed, {}, static_cast<std::int64_t>(offset),
                                                std::make_error_code(std::errc::io_error)});
        return bytes_.readSomeAt(offset, out);
    }
    kv::Expected<void, kv::FileError> writeAt(std::uint64_t offset, std::span<const std::byte> bytes) override
    {
        return bytes_.writeAt(offset, bytes);
    }

private:
    kv::MemoryBytes bytes_;
};

// Two records of every kind for object 1, at records 0 and 2 of three; one for object 0.
TreeFixture twoObjects()
{
    // Objects are numbered in the order they are added, so "a" is 0 and "b" is 1. The list {1, 0,
    // 1} gives the owner of each record in turn.
    TreeFixture tree;
    tree.object("a").object("b");
    for (const kvtest::TreeKindLayout& layout : kvtest::TreeLayout)
        tree.of(layout.kind) = {1, 0, 1};
    return tree;
}

KlzDocument loaded(const kvtest::Bytes& bytes)
{
    KlzDocument document;
    kv::MemoryBytes source(bytes);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(kv::klz::loadDocument(document, source, nullptr));
    return document;
}

TEST(SelectObject, ListsEveryKindsRecordsOfTheObjectInFileOrder)
{
    const TreeFixture tree = twoObjects();
    const KlzDocument document = loaded(tree.bytes());
    WatchedBytes source(tree.bytes());
    auto selected = selectObject(document, source, 1);
    ASSERT_TRUE(selected);
    for (const kvtest::TreeKindLayout& layout : kvtest::TreeLayout) {
        // Selected positions count from 1 while recordOffset counts from 0, hence the + 1.
        const auto position = [&](std::size_t j) { return static_cast<std::int32_t>(tree.recordOffset(layout.kind, j) + 1); };
        EXPECT_EQ((*selected)[kindIndex(layout.kind)], (std::vector<std::int32_t>{position(0), position(2)}));
    }
    // Asks the same document and source for the other object, whose only record of each kind lies
    // between the two found above.
    auto other = selectObject(document, source, 0);
    ASSERT_TRUE(other);
    EXPECT_EQ((*other)[kindIndex(PrimitiveKind::Sphere)],
              std::vector<std::int32_t>{static_cast<std::int32_t>(tree.recordOffset(PrimitiveKind::Sphere, 1) + 1)});
}

TEST(SelectObject, ScansTheSectionsInItsOwnOrder)
{
    const TreeFixture tree = twoObjects();
    const KlzDocument document = loaded(tree.bytes());
    // The document was loaded through a separate source, so this log holds only the reads made by
    // selectObject.
    WatchedBytes source(tree.bytes());
    ASSERT_TRUE(selectObject(document, source, 1));
    // Each section is small enough for one block: one read per kind, at the section's start.
    const PrimitiveKind order[] = {PrimitiveKind::RotatedBox, PrimitiveKind::Face, PrimitiveKind::Box,
                                   PrimitiveKind::Sphere, PrimitiveKind::Plane, PrimitiveKind::Cylinder};
    std::vector<std::uint64_t> expected;
    for (PrimitiveKind kind : order)
        expected.push_back(tree.recordOffset(kind, 0));
    // Comparing the whole log checks order, offsets and count together: a second read of a section
    // or a read anywhere else would break it.
    EXPECT_EQ(source.reads, expected);
}

TEST(SelectObject, AFailedScanListsNothingAndSaysWhichKindFailed)
{
    const TreeFixture tree = twoObjects();
    const kvtest::Bytes bytes = tree.bytes();
    KlzDocument document = loaded(bytes);
    // The fourth scan (spheres) fails after three kinds have found records.
    WatchedBytes source(bytes);
    // The limit is a file offset, not a scan number. The first three scans succeed because their
    // sections lie before the spheres in the file; a section moved behind them would fail first
    // and be reported instead.
    source.failFrom = tree.recordOffset(PrimitiveKind::Sphere, 0);
    auto selected = selectObject(document, source, 1);
    ASSERT_FALSE(selected);
    EXPECT_EQ(selected.error().kind, KlzErrorKind::ReadFailed);
    EXPECT_EQ(selected.error().primitive, PrimitiveKind::Sphere);
    // The error carries the plain file offset of the failed read, without the + 1 that record
    // positions have.
    EXPECT_EQ(selected.error().offset, static_cast<std::int64_t>(*source.failFrom));
}

TEST(SelectObject, PathFormReplacesTheDocumentsListsOrEmptiesThemAll)
{
    kvtest::TempDir dir;
    const TreeFixture tree = twoObjects();
    KlzDocument document;
    document.Path = dir.file("tree.klz");
    kvtest::writeFile(document.Path, tree.bytes());
    ASSERT_TRUE(kv::klz::loadDocument(document, document.Path, nullptr));

    // This form opens document.Path itself and stores the lists in the document, where positions()
    // finds them.
    ASSERT_TRUE(selectObject(document, 1));
    for (PrimitiveKind kind : kv::klz::AllKinds)
        EXPECT_EQ(kv::klz::positions(document, kind).size(), 2u);

    // The document still holds two positions for each kind from the call above, so the empty lists
    // at the end can only come from the failed call clearing them.
    std::filesystem::remove(document.Path);
    auto gone = selectObject(document, 1);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind, KlzErrorKind::OpenFailed);
    EXPECT_EQ(gone.error().path, document.Path);
    for (PrimitiveKind kind : kv::klz::AllKinds)
        EXPECT_TRUE(kv::klz::positions(document, kind).empty());
}

} // namespace
