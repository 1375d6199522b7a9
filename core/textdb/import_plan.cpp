// SPDX-License-Identifier: MIT
#include "textdb/import_plan.h"

#include "interchange/utf8.h"
#include "text/cp1251.h"
#include "textdb/translation_keys.h"
#include "textdb/translation_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <set>

namespace kv::textdb {

std::string describeProblem(const ImportProblem& problem)
{
    std::string reason;
    switch (problem.kind) {
    case ImportProblemKind::SourceChanged:
        reason = "source changed: the database's text is no longer the file's source text (skipped)";
        break;
    case ImportProblemKind::UnknownKey:
        reason = "unknown key: the database has no such entry";
        break;
    case ImportProblemKind::NotAKey:
        reason = "not a key: a key is an id (e.g. 1042) or, for a repeated id, id#n (e.g. 1042#2)";
        break;
    case ImportProblemKind::DuplicateKey:
        reason = "duplicate key: the file gives it again (first at line " + std::to_string(problem.firstLine) + ")";
        break;
    case ImportProblemKind::Conflict:
        reason = "conflict: it shares its stored text with " + problem.otherKey + ", which gets another translation";
        break;
    case ImportProblemKind::Overlap:
        reason = "its stored text overlaps the text of " + problem.otherKey +
                 " without sharing its start, so changing that text would change this one";
        break;
    case ImportProblemKind::OutsideCp1251: {
        std::array<char, 16> hex{};
        auto [end, ec] = std::to_chars(hex.data(), hex.data() + hex.size(), static_cast<std::uint32_t>(problem.code), 16);
        std::string code(hex.data(), end);
        std::transform(code.begin(), code.end(), code.begin(), [](char c) { return c >= 'a' && c <= 'f' ? char(c - 32) : c; });
        code.insert(0, code.size() < 4 ? 4 - code.size() : 0, '0');
        reason = "character \"" + problem.character + "\" (U+" + code + ") is not in Windows-1251";
        break;
    }
    case ImportProblemKind::ZeroCharacter:
        reason = "the translation holds a zero character (U+0000), which would end the stored text";
        break;
    }
    return problem.key + ": " + reason;
}

Expected<ImportPlan, TextDbError> planOn(const TextLayout& layout, std::span<const std::byte> database,
                                         std::span<const interchange::TranslationUnit> units,
                                         const ImportOptions& options)
{
    const auto occurrence = occurrencesOf(layout);
    const auto resolved = resolveKeys(layout, occurrence, units);
    const auto keyOf = [&](std::uint32_t i) { return entryKeyText({layout.places[i].id, occurrence[i]}); };
    std::optional<std::u16string> areaBreak; // the text area's first break, or CR LF, when first needed

    ImportPlan plan;
    const std::size_t n = layout.places.size();
    std::vector<std::size_t> lineOf(n, 0);  // the line of the entry's unit, 0 when the file has none
    std::vector<bool> seen(n, false);
    std::vector<bool> keyProblem(n, false); // given more than once
    // What each entry named by the file wants stored (changes and unchanged texts), for conflicts.
    std::vector<std::optional<std::vector<std::byte>>> wanted(n);
    std::vector<bool> changing(n, false);

    for (std::size_t u = 0; u < units.size(); ++u) {
        const auto& unit = units[u];
        if (resolved[u] == NoEntry) {
            const bool wellFormed = parseEntryKey(unit.key).has_value();
            plan.problems.push_back({wellFormed ? ImportProblemKind::UnknownKey : ImportProblemKind::NotAKey, unit.key,
                                     unit.line, {}, {}, 0, 0});
            continue;
        }
        const std::uint32_t i = resolved[u];
        if (seen[i]) {
            plan.problems.push_back({ImportProblemKind::DuplicateKey, unit.key, unit.line, {}, {}, 0, lineOf[i]});
            keyProblem[i] = true;
            continue;
        }
        seen[i] = true;
        lineOf[i] = unit.line;
    }
    // A key given twice is a problem for all its units: none of them is counted or applied.
    for (std::size_t u = 0; u < units.size(); ++u) {
        const auto& unit = units[u];
        if (resolved[u] == NoEntry || keyProblem[resolved[u]])
            continue;
        const std::uint32_t i = resolved[u];
        const TextPlace& place = layout.places[i];
        const auto stored = textOf(database, place);
        if (unit.translation.empty()) {
            ++plan.untranslated;
            continue;
        }
        if (unit.fuzzy) {
            ++plan.fuzzy;
            continue;
        }
        std::string withoutCr;
        std::string_view translation = unit.translation;
        if (translation.find('\r') != std::string_view::npos) {
            withoutCr = withLfBreaks(unit.translation);
            translation = withoutCr;
        }
        if (equalsStored(translation, stored)) {
            ++plan.unchanged;
            if (!layout.disjoint) // for the conflicts of entries sharing the text
                wanted[i] = std::vector<std::byte>(stored.begin(), stored.end());
            continue;
        }
        const ImportProblem here{ImportProblemKind::SourceChanged, unit.key, unit.line, {}, {}, 0, 0};
        if (!equalsStored(unit.source, stored)) {
            if (!options.byKey) {
                plan.problems.push_back(here);
                continue;
            }
            plan.sourceDiffers.push_back(here);
        }
        // The translation with the stored text's own break (the text area's for a text without one);
        // a stored text that mixes breaks gives each of its breaks to the translation's in turn
        // when both have as many. Only a translation with a line break needs to know which.
        std::u16string lineBreak;
        std::string withStoredBreaks;
        if (translation.find('\n') != std::string_view::npos) {
            if (auto mixed = withBreaksOf(translation, stored)) {
                withStoredBreaks = std::move(*mixed);
                translation = withStoredBreaks;
                lineBreak = u"\n";
            } else {
                lineBreak = firstLineBreak(stored);
            }
        }
        if (lineBreak.empty() && translation.find('\n') != std::string_view::npos) {
            if (!areaBreak)
                areaBreak = areaLineBreak(database.subspan(layout.indexEnd));
            lineBreak = *areaBreak;
        }
        if (auto encoded = encodeWithBreak(translation, lineBreak)) {
            wanted[i] = std::move(*encoded);
            changing[i] = true;
            continue;
        }
        // Characters the code page lacks, or a zero: each one named.
        std::u16string text;
        for (const char16_t c : interchange::toUtf16(translation)) {
            if (c == u'\n')
                text += lineBreak;
            else
                text += c;
        }
        bool refused = false;
        for (const auto& character : charactersOutsideCp1251(text)) {
            plan.problems.push_back({ImportProblemKind::OutsideCp1251, unit.key, unit.line, {}, utf8Of(character),
                                     codePoint(character), 0});
            refused = true;
        }
        if (text.find(u'\0') != std::u16string::npos) {
            plan.problems.push_back({ImportProblemKind::ZeroCharacter, unit.key, unit.line, {}, {}, 0, 0});
            refused = true;
        }
        if (refused)
            continue;
        wanted[i] = encodeCp1251(text);
        changing[i] = true;
    }

    // Texts that share no byte can have no conflict and no overlap.
    if (layout.disjoint) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (changing[i])
                plan.changes.push_back({layout.places[i].entry, layout.places[i].id, keyOf(i), std::move(*wanted[i])});
        return plan;
    }

    // Entries sharing a text start must want the same bytes; those that want none follow.
    std::vector<bool> dropped(n, false);
    std::map<std::size_t, std::uint32_t> firstWanting; // text start -> first entry (index order) wanting
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!wanted[i])
            continue;
        const auto [it, inserted] = firstWanting.emplace(layout.places[i].start, i);
        if (inserted || *wanted[it->second] == *wanted[i])
            continue;
        plan.problems.push_back({ImportProblemKind::Conflict, keyOf(i), lineOf[i], keyOf(it->second), {}, 0, 0});
        dropped[i] = dropped[it->second] = true;
    }
    // A conflict, or an overlap, stops every change of its text start.
    std::set<std::size_t> stopped;
    for (std::uint32_t i = 0; i < n; ++i)
        if (dropped[i])
            stopped.insert(layout.places[i].start);

    // Changes that would give an entry nobody named other bytes.
    std::map<std::size_t, std::uint32_t> changedStarts; // start -> first changing entry
    for (std::uint32_t i = 0; i < n; ++i)
        if (changing[i] && stopped.count(layout.places[i].start) == 0)
            changedStarts.emplace(layout.places[i].start, i);
    for (const auto& [start, i] : changedStarts) {
        const auto hit = overlapped(layout, start, layout.places[i].zero);
        for (const std::uint32_t k : hit)
            plan.problems.push_back({ImportProblemKind::Overlap, keyOf(k), lineOf[k], keyOf(i), {}, 0, 0});
        if (!hit.empty())
            stopped.insert(start);
    }

    for (std::uint32_t i = 0; i < n; ++i)
        if (changing[i] && stopped.count(layout.places[i].start) == 0)
            plan.changes.push_back({layout.places[i].entry, layout.places[i].id, keyOf(i), std::move(*wanted[i])});
    return plan;
}

Expected<ImportPlan, TextDbError> planImport(std::span<const std::byte> database,
                                             std::span<const interchange::TranslationUnit> units,
                                             const ImportOptions& options)
{
    auto layout = layoutOf(database);
    if (!layout)
        return unexpected(std::move(layout.error()));
    return planOn(*layout, database, units, options);
}

} // namespace kv::textdb
