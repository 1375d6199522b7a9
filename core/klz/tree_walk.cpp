// SPDX-License-Identifier: MIT
#include "klz/tree_walk.h"

#include <limits>
#include <utility>

namespace kv::klz {

// Builds one reader per kind, scans every section, then serves record lists object by object. The
// source's size is read once and shared by the readers, and a failure in any section fails the
// whole start. Readers and kind states share an index, so AllKinds must follow the order of
// kindIndex. What scan learns about a section decides whether recordsOf advances a cursor or looks
// up a stored grouping.
Expected<TreeWalk, KlzError> TreeWalk::start(const KlzDocument& document, ByteSource& source)
{
    auto size = source.size();
    if (!size)
        return unexpected(klzErrorFrom(size.error()));
    std::vector<SectionReader> readers;
    for (PrimitiveKind kind : AllKinds)
        readers.emplace_back(source, document, kind, *size);
    TreeWalk walk(std::move(readers), document.ObjectCount);
    for (std::size_t k = 0; k < AllKinds.size(); ++k)
        if (auto scanned = walk.scan(k); !scanned)
            return unexpected(scanned.error());
    return walk;
}

Expected<void, KlzError> TreeWalk::scan(std::size_t k)
{
    SectionReader& reader = readers_[k];
    KindState& state = kinds_[k];
    state.cursor = reader.first();
    // The lowest value, so the first link never counts as a decrease.
    std::int32_t previous = std::numeric_limits<std::int32_t>::min();
    const auto owned = [&](std::int32_t link) { return link >= 0 && link < objectCount_; };
    for (std::int64_t j = reader.first(); j < reader.end(); ++j) {
        auto at = reader.at(j);
        if (!at)
            return unexpected(at.error());
        const std::int32_t link = reader.linkAt(*at);
        // Ownerless links count here too: a -1 after a 3 makes the section unsorted.
        state.sorted = state.sorted && link >= previous;
        previous = link;
        state.ownerless += owned(link) ? 0 : 1;
    }
    if (state.sorted)
        return {};

    // Record numbers grouped by object: a count per object, then each record in its place.
    state.objectStart.assign(static_cast<std::size_t>(objectCount_) + 1, 0);
    // A counting sort: pass 0 counts, pass 1 turns counts into starts and places the records.
    // Counts 2, 0, 1 and the spare 0 become 0, 2, 2, 3, the last being the total.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            std::uint32_t sum = 0;
            for (auto& start : state.objectStart)
                start = std::exchange(sum, sum + start);
            state.records.resize(sum);
        }
        // Write positions advance in this copy, so objectStart keeps the starts. Ascending j
        // leaves each object's records in file order.
        std::vector<std::uint32_t> fill;
        if (pass == 1)
            fill.assign(state.objectStart.begin(), state.objectStart.end() - 1);
        for (std::int64_t j = reader.first(); j < reader.end(); ++j) {
            auto at = reader.at(j);
            if (!at)
                return unexpected(at.error());
            const std::int32_t link = reader.linkAt(*at);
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

Expected<void, KlzError> TreeWalk::recordsOf(std::int32_t object, PrimitiveKind kind, std::vector<std::int64_t>& out)
{
    out.clear();
    const std::size_t k = kindIndex(kind);
    KindState& state = kinds_[k];
    // An object out of range gives an empty list, not an error.
    if (object < 0 || object >= objectCount_)
        return {};
    if (!state.sorted) {
        const auto i = static_cast<std::size_t>(object);
        for (std::uint32_t at = state.objectStart[i]; at < state.objectStart[i + 1]; ++at)
            out.push_back(state.records[at]);
        return {};
    }
    SectionReader& reader = readers_[k];
    while (state.cursor < reader.end()) {
        auto at = reader.at(state.cursor);
        if (!at)
            return unexpected(at.error());
        const std::int32_t link = reader.linkAt(*at);
        // The cursor stays on this record for a later object. With links 0, 0, 2, object 1 gets
        // nothing and object 2 still finds record 2. Passed records are not revisited, so asking
        // for the same object twice gives an empty list the second time.
        if (link > object)
            break;
        if (link == object)
            out.push_back(state.cursor);
        ++state.cursor;
    }
    return {};
}

} // namespace kv::klz
