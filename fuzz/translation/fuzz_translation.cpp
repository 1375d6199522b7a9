// SPDX-License-Identifier: MIT
// Fuzzes the export, the import plan and the one-pass import on arbitrary databases.
//
// The input is the database. Its export goes through a PO file and back (the units must come back
// equal, and the PO and CSV files written straight from the database are those of the units); then translations chosen by a generator seeded from the input (empty, fuzzy, the stored
// text, a line break, Cyrillic, a character Windows-1251 lacks, stale sources, unknown and repeated
// keys) are planned and applied. The one-pass import must give the bytes that the text change's
// rule, applied change by change in index order, gives (entries sharing a start follow, an entry
// inside a changed text refuses, those at or past its zero byte move); every entry the plan did
// not change, and that shares no start with a change, keeps its text; the changed ones show theirs.
#include "interchange/csv.h"
#include "interchange/po.h"
#include "io/little_endian.h"
#include "textdb/translation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::byte>;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::int32_t int32At(const Bytes& db, std::size_t offset) { return kv::loadLE<std::int32_t>(db.data() + offset); }

std::optional<Bytes> changedByTheRule(const Bytes& db, std::uint32_t entry, const Bytes& text)
{
    const auto count = static_cast<std::uint32_t>(int32At(db, 0));
    const auto t = static_cast<std::size_t>(int32At(db, 8 * entry + 4));
    const auto zero = static_cast<std::size_t>(
        std::find(db.begin() + static_cast<std::ptrdiff_t>(t), db.end(), std::byte{0}) - db.begin());
    for (std::uint32_t j = 1; j <= count; ++j) {
        const auto tj = static_cast<std::size_t>(int32At(db, 8 * j + 4));
        if (j != entry && tj > t && tj < zero)
            return std::nullopt;
    }
    Bytes out(db.begin(), db.begin() + static_cast<std::ptrdiff_t>(t));
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), db.begin() + static_cast<std::ptrdiff_t>(zero), db.end());
    for (std::uint32_t j = 1; j <= count; ++j) {
        const auto tj = static_cast<std::uint32_t>(int32At(db, 8 * j + 4));
        if (j != entry && tj != t && tj >= zero)
            kv::storeLE<std::uint32_t>(out.data() + 8 * j + 4,
                                       tj + static_cast<std::uint32_t>(text.size()) - static_cast<std::uint32_t>(zero - t));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    const Bytes db(bytes, bytes + size);
    const auto texts = kv::textdb::exportTexts(std::span<const std::byte>(db));
    const auto planned = kv::textdb::planImport(db, {}, {});
    require(texts.has_value() == planned.has_value());
    if (!texts)
        return 0;

    auto units = kv::textdb::exportUnits(*texts);
    const std::string written = kv::interchange::writePo(units, {"fuzz"});
    const auto po = kv::interchange::readPo(written);
    require(po.has_value() && *po == units);
    // The export written straight from the database is the same file.
    const auto direct = kv::textdb::exportFile(std::span<const std::byte>(db), kv::textdb::ExportFormat::Po, {"fuzz"});
    require(direct.has_value() && direct->bytes == written && direct->texts == units.size());
    const auto directCsv = kv::textdb::exportFile(std::span<const std::byte>(db), kv::textdb::ExportFormat::Csv, {"fuzz"});
    require(directCsv.has_value() && directCsv->bytes == kv::interchange::writeCsv(units));

    std::seed_seq seed(data, data + size);
    std::mt19937 random(seed);
    const auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const std::vector<std::string> pool = {"", "x", "a\nb", "a\r\nb\n", "\u041F\u0440\u0438", "\u2713", "?", "\u0098"};
    for (auto& u : units) {
        switch (pick(8)) {
        case 0: u.translation = u.source; break;
        case 1: u.translation = pool[pick(static_cast<unsigned>(pool.size()))]; u.fuzzy = pick(4) == 0; break;
        case 2: u.translation = u.source + "!"; break;
        case 3: u.translation = "t"; u.source = "stale"; break;
        default: break;
        }
    }
    if (!units.empty() && pick(4) == 0)
        units.push_back(units[pick(static_cast<unsigned>(units.size()))]);
    if (pick(4) == 0)
        units.push_back({"99999#7", "s", "t", {}, false, 0});
    std::shuffle(units.begin(), units.end(), random);

    for (const bool byKey : {false, true}) {
        const auto plan = kv::textdb::planImport(db, units, {byKey});
        require(plan.has_value());
        const auto once = kv::textdb::applyImport(db, plan->changes);
        require(once.has_value());
        Bytes ruled = db;
        for (const auto& change : plan->changes) {
            auto next = changedByTheRule(ruled, change.entry, change.text);
            require(next.has_value());
            ruled = std::move(*next);
        }
        require(*once == ruled);

        const auto after = kv::textdb::exportTexts(std::span<const std::byte>(*once));
        require(after.has_value() && after->size() == texts->size());
        for (std::size_t i = 0; i < texts->size(); ++i) {
            const auto start = int32At(db, 8 * (i + 1) + 4);
            const bool follows = std::any_of(plan->changes.begin(), plan->changes.end(), [&](const auto& c) {
                return int32At(db, 8 * c.entry + 4) == start;
            });
            if (!follows)
                require((*after)[i].text == (*texts)[i].text);
            require((*after)[i].key == (*texts)[i].key);
        }
    }
    return 0;
}
