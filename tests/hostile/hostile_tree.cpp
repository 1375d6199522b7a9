#include "hostile_tree.h"

#include "io/little_endian.h"

namespace hostile {

using kv::klz::AllKinds;
using kv::klz::countFieldOffset;
using kv::klz::kindIndex;
using kv::klz::linkField;
using kv::klz::recordSize;

namespace {

constexpr std::size_t TreeObjectOffsets[TreeObjects] = {144, 178};
constexpr const char* TreeNames[TreeObjects] = {"first", "second"};

} // namespace

std::int64_t treeRecordOffset(PrimitiveKind kind, std::int64_t j)
{
    std::int64_t offset = TreeFirstRecord;
    for (PrimitiveKind k : AllKinds) {
        if (k == kind)
            break;
        offset += recordSize(k) * TreeRecordsPerKind;
    }
    return offset + recordSize(kind) * j;
}

std::int64_t treeLength()
{
    return treeRecordOffset(AllKinds.back(), TreeRecordsPerKind);
}

Bytes treeHead(const std::array<std::int32_t, 6>& counts)
{
    kvtest::ByteBuilder b;
    b.pattern(0, static_cast<std::size_t>(TreeFirstRecord));
    b.i32(8, TreeBase).i32(12, TreeObjects);
    for (std::size_t i = 0; i < TreeObjects; ++i) {
        b.i32(24 + 4 * i, static_cast<std::int32_t>(TreeObjectOffsets[i]));
        const auto name = static_cast<std::size_t>(TreeNameOffsets[i]);
        b.raw(name, Bytes(30, std::byte{0})).text(name, TreeNames[i]);
    }
    b.i32(TreeBase + 24, TreeTableA).i32(TreeBase + 28, TreeTableB);
    for (PrimitiveKind k : AllKinds)
        b.i32(static_cast<std::size_t>(TreeBase + countFieldOffset(k)), counts[kindIndex(k)]);
    return b.bytes();
}

void appendRecord(Bytes& tree, PrimitiveKind kind, std::int32_t link)
{
    kvtest::ByteBuilder b;
    b.raw(0, tree).pattern(tree.size(), static_cast<std::size_t>(recordSize(kind)), 0x33);
    const auto at = tree.size() + static_cast<std::size_t>(linkField(kind).offset);
    if (linkField(kind).width == 2)
        b.i16(at, static_cast<std::int16_t>(link));
    else
        b.i32(at, link);
    tree = std::move(b.bytes());
}

Bytes buildTree()
{
    std::array<std::int32_t, 6> counts{};
    counts.fill(TreeRecordsPerKind);
    Bytes tree = treeHead(counts);
    for (PrimitiveKind k : AllKinds)
        for (std::int32_t link : TreeLinks)
            appendRecord(tree, k, link);
    return tree;
}

std::int32_t storedLink(PrimitiveKind kind, std::int64_t j)
{
    const std::int32_t link = TreeLinks[static_cast<std::size_t>(j)];
    return linkField(kind).width == 2 ? static_cast<std::int16_t>(link) : link;
}

} // namespace hostile
