// SPDX-License-Identifier: MIT
#include "hostile_tree.h"

namespace kvtest {

TreeFixture hostileTreeHead()
{
    TreeFixture tree;
    // Each object record takes 34 bytes, 4 spare and 30 of name, so the second starts at 144 + 34
    // = 178 and ends at 212, before the sections at 220.
    tree.object("first").object("second").tables(8, 10).placeAt(static_cast<std::size_t>(TreeBase), {144, 178});
    return tree;
}

TreeFixture hostileTree()
{
    TreeFixture tree = hostileTreeHead();
    for (const TreeKindLayout& layout : TreeLayout)
        tree.of(layout.kind).assign(TreeLinks.begin(), TreeLinks.end());
    return tree;
}

// Builds the whole tree on each call; the result counts from 0, while record positions are one
// higher.
std::int64_t treeRecordOffset(PrimitiveKind kind, std::int64_t j)
{
    return static_cast<std::int64_t>(hostileTree().recordOffset(kind, static_cast<std::size_t>(j)));
}

std::int64_t treeLength() { return static_cast<std::int64_t>(hostileTree().size()); }

Bytes buildTree() { return hostileTree().bytes(); }

std::int32_t storedLink(PrimitiveKind kind, std::int64_t j)
{
    const std::int32_t link = TreeLinks[static_cast<std::size_t>(j)];
    // Narrowing wraps 40000 to 40000 - 65536 = -25536.
    return treeLayoutOf(kind).linkWidth == 2 ? static_cast<std::int16_t>(link) : link;
}

} // namespace kvtest
