// SPDX-License-Identifier: MIT
#include "textdb/rewrite_changes.h"

#include "text/cp1251.h"
#include "textdb/database_file.h"
#include "textdb/text_db.h"

#include <cstring>

namespace kv::textdb {

namespace {

struct Entry {
    std::int32_t id;
    std::span<const std::byte> text; // up to its zero byte or the end of the file
};

std::vector<Entry> entries(std::span<const std::byte> database)
{
    std::vector<Entry> out;
    const auto extent = indexExtent(database);
    if (!extent)
        return out;
    for (std::uint64_t d = 1; d <= extent->entryCount; ++d) {
        const TextDbEntry entry =
            TextDbEntry::decode(database.subspan(TextDb::entryOffset(d)).first<TextDb::EntrySize>());
        std::span<const std::byte> text;
        if (entry.textOffset >= 0 && static_cast<std::uint64_t>(entry.textOffset) < database.size()) {
            text = database.subspan(static_cast<std::size_t>(entry.textOffset));
            if (const void* end = std::memchr(text.data(), 0, text.size()))
                text = text.first(static_cast<std::size_t>(static_cast<const std::byte*>(end) - text.data()));
        }
        out.push_back({entry.id, text});
    }
    return out;
}

bool sameText(std::span<const std::byte> a, std::span<const std::byte> b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

} // namespace

std::vector<EntryChange> rewriteChanges(std::span<const std::byte> before, std::span<const std::byte> after,
                                        std::size_t limit)
{
    const std::vector<Entry> old = entries(before);
    const std::vector<Entry> now = entries(after);
    std::vector<EntryChange> changes;
    std::size_t i = 0, j = 0;
    while ((i < old.size() || j < now.size()) && changes.size() < limit) {
        if (i < old.size() && j < now.size() && old[i].id == now[j].id) {
            if (!sameText(old[i].text, now[j].text))
                changes.push_back({now[j].id, decodeCp1251(old[i].text), decodeCp1251(now[j].text)});
            ++i;
            ++j;
        } else if (j < now.size() && now.size() - j > old.size() - i) {
            changes.push_back({now[j].id, std::nullopt, decodeCp1251(now[j].text)});
            ++j;
        } else if (i < old.size()) {
            changes.push_back({old[i].id, decodeCp1251(old[i].text), std::nullopt});
            ++i;
        } else {
            changes.push_back({now[j].id, std::nullopt, decodeCp1251(now[j].text)});
            ++j;
        }
    }
    return changes;
}

} // namespace kv::textdb
