// SPDX-License-Identifier: MIT
// Reads arbitrary JSON as a collision-tree patch against a tree given with it, plans it and, when
// it is taken, applies it in memory. Checks: the reader and the planner never crash and keep
// their refusals; a plan taken writes only the fields it names, each to its "to"; planning the
// same patch again on the result writes nothing and finds no conflict; with force no conflict
// refuses.
#include "io/memory_bytes.h"
#include "klz/field_tables.h"
#include "klz/load.h"
#include "klz/tree_patch.h"
#include "kvtool/klz_patch_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kv::klz;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::uint32_t treeSize = 0;
    std::memcpy(&treeSize, data, 4);
    if (treeSize > size - 4 || treeSize > (1u << 16))
        return 0;
    const auto* bytes = reinterpret_cast<const std::byte*>(data + 4);
    kv::MemoryBytes tree(std::span<const std::byte>(bytes, treeSize));
    KlzDocument document;
    if (!loadDocument(document, tree, {}) || document.ObjectCount > 64)
        return 0;
    std::istringstream patch(std::string(reinterpret_cast<const char*>(data) + 4 + treeSize, size - 4 - treeSize));
    const kvtool::KlzPatchRead read = kvtool::readKlzPatch(patch, document, 0);
    check(read.refusals.size() <= read.refusalCount);
    if (read.syntaxError || read.refusalCount > 0)
        return 0;

    auto forced = planPatch(document, tree, read.changes, true);
    check(static_cast<bool>(forced));
    check(forced->conflicts.empty());
    auto plan = planPatch(document, tree, read.changes, false);
    check(static_cast<bool>(plan));
    if (plan->refused())
        return 0;

    kv::MemoryBytes work(tree.bytes());
    check(static_cast<bool>(applyPlan(work, *plan)));
    // Only the named fields' bytes differ.
    std::vector<bool> named(tree.bytes().size(), false);
    for (const RecordWrite& write : plan->writes)
        for (std::size_t row : write.rows) {
            const FieldSpec& field = fieldTable(write.kind)[row];
            for (int i = 0; i < kv::fieldWidth(field.type); ++i)
                named[static_cast<std::size_t>(write.offset + field.offset + i)] = true;
        }
    for (std::size_t i = 0; i < named.size(); ++i)
        check(named[i] || tree.bytes()[i] == work.bytes()[i]);
    auto again = planPatch(document, work, read.changes, false);
    check(static_cast<bool>(again));
    check(again->writes.empty() && again->conflicts.empty());
    return 0;
}
