// SPDX-License-Identifier: MIT
#include "textdb/import_plan.h"

#include "interchange/table_columns.h"
#include "interchange/utf8.h"
#include "text/cp1251.h"
#include "textdb/text_db.h"
#include "textdb/translation_keys.h"
#include "textdb/translation_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <set>

namespace kv::textdb {

namespace {

// Characters of UTF-8 text.
std::size_t characters(std::string_view utf8)
{
    // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 for them and they
    // are skipped. The two bytes C3 A9 count as one character, and so does a four-byte sequence.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string hexCode(char32_t code)
{
    // Sixteen places are more than the eight hex digits a 32-bit value can take, so the conversion
    // cannot run out of room and ec needs no check.
    std::array<char, 16> hex{};
    auto [end, ec] = std::to_chars(hex.data(), hex.data() + hex.size(), static_cast<std::uint32_t>(code), 16);
    std::string text(hex.data(), end);
    // to_chars writes lower-case digits without leading zeros. Subtracting 32 turns a to f into A
    // to F, and the insert below pads to four digits: 0x41 becomes "41" and then "0041", while a
    // five-digit code stays as it is.
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'f' ? char(c - 32) : c; });
    text.insert(0, text.size() < 4 ? 4 - text.size() : 0, '0');
    return text;
}

} // namespace

// Which fields must be filled depends on the kind: otherLine for DuplicateKey, otherKey for
// Conflict and Overlap, character and code for OutsideCp1251, value for SpreadsheetError and
// NotText. The message starts with the key, except for a unit without one, which returns early and
// is named by its line.
std::string describeProblem(const ImportProblem& problem)
{
    const std::string limit = "65 535";
    std::string reason;
    switch (problem.kind) {
    case ImportProblemKind::SourceChanged:
        reason = "source changed: the database's text is no longer the file's source text";
        break;
    case ImportProblemKind::UnknownKey:
        reason = "unknown key: the database has no such entry";
        break;
    case ImportProblemKind::NotAKey:
        if (problem.key.empty())
            return "line " + std::to_string(problem.line) +
                   ": no key: the message has no key (msgctxt); a key is an id (e.g. 1042) or, for a repeated id, "
                   "id#n (e.g. 1042#2)";
        reason = "not a key: a key is an id (e.g. 1042) or, for a repeated id, id#n (e.g. 1042#2)";
        break;
    case ImportProblemKind::DuplicateKey:
        reason = "duplicate key: the file gives it more than once (also at line " + std::to_string(problem.otherLine) + ")";
        break;
    case ImportProblemKind::Conflict:
        reason = "conflict: it shares its stored text with " + problem.otherKey + ", which gets another translation";
        break;
    case ImportProblemKind::Overlap:
        reason = "overlap: the stored text of " + problem.otherKey +
                 " lies partly in this one without sharing its start, so this change would change that text too";
        break;
    case ImportProblemKind::OutsideCp1251:
        reason = "character \"" + problem.character + "\" (U+" + hexCode(problem.code) + ") is not in Windows-1251";
        break;
    case ImportProblemKind::ZeroCharacter:
        reason = "the translation holds a zero character (U+0000), which would end the stored text";
        break;
    case ImportProblemKind::SpreadsheetError:
        reason = "the translation is \"" + problem.value +
                 "\", the error value a spreadsheet shows for a failed formula: the text typed there was taken for a "
                 "formula; type it again in a cell formatted as text";
        break;
    case ImportProblemKind::SourceCut:
        reason = "source cut: the file's source is the first " + limit +
                 " characters of the longer stored text, the most a spreadsheet keeps in a cell; translate this text "
                 "in the PO or .xlsx file";
        break;
    case ImportProblemKind::NotText:
        reason = problem.value;
        break;
    case ImportProblemKind::TranslationCut:
        reason = "the translation has exactly " + limit +
                 " characters, the most a spreadsheet keeps in a cell: it was likely cut; translate this text in the "
                 "PO or .xlsx file";
        break;
    }
    return problem.key + ": " + reason;
}

// The first pass over the units pairs them with entries and finds repeated keys, the second checks
// each remaining unit and records the bytes its entry should hold. Only then, and only when texts
// can share bytes, are the entries compared with each other for conflicts and overlaps. The layout
// must come from these same database bytes, since its starts and ends are used as offsets into
// them.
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
    constexpr std::size_t NoUnit = SIZE_MAX;
    std::vector<std::size_t> unitOf(n, NoUnit); // the entry's unit; the first when the key is given twice
    std::vector<bool> keyProblem(n, false);     // given more than once
    // Kept per unit, so that a unit with several problems counts once in withProblems: two
    // characters outside the code page give two problems but one troubled unit.
    std::vector<bool> troubled(units.size(), false);
    const auto report = [&](std::size_t u, ImportProblem problem) {
        plan.problems.push_back(std::move(problem));
        troubled[u] = true;
    };
    // What each entry named by the file wants stored (changes and unchanged texts), for conflicts.
    // Kept apart from the entries: most entries want nothing, and n empty optionals would be a
    // large block to clear and to walk again.
    constexpr std::uint32_t NoText = UINT32_MAX;
    // Holds a position in wantedTexts, or NoText for an entry that no accepted or unchanged unit
    // names.
    std::vector<std::uint32_t> wantedAt(n, NoText);
    std::vector<std::vector<std::byte>> wantedTexts;
    const auto want = [&](std::uint32_t i, std::vector<std::byte> text) {
        wantedAt[i] = static_cast<std::uint32_t>(wantedTexts.size());
        wantedTexts.push_back(std::move(text));
    };
    // Valid only for an entry that want has been called for, since NoText is no position in
    // wantedTexts. A further call of want may move the texts and leave the reference dangling, so
    // it is used only after the loop over the units.
    const auto wanted = [&](std::uint32_t i) -> std::vector<std::byte>& { return wantedTexts[wantedAt[i]]; };
    std::vector<bool> changing(n, false);

    for (std::size_t u = 0; u < units.size(); ++u) {
        const auto& unit = units[u];
        if (resolved[u] == NoEntry) {
            // The key is parsed again just to tell the two cases apart: a well-formed id that no
            // entry has is an unknown key, anything else is not a key.
            const bool wellFormed = parseEntryKey(unit.key).has_value();
            report(u, {wellFormed ? ImportProblemKind::UnknownKey : ImportProblemKind::NotAKey, unit.key, unit.line});
            continue;
        }
        const std::uint32_t i = resolved[u];
        if (unitOf[i] == NoUnit) {
            unitOf[i] = u;
            continue;
        }
        const auto& first = units[unitOf[i]];
        if (!keyProblem[i])
            report(unitOf[i], {ImportProblemKind::DuplicateKey, first.key, first.line, {}, {}, 0, unit.line});
        report(u, {ImportProblemKind::DuplicateKey, unit.key, unit.line, {}, {}, 0, first.line});
        keyProblem[i] = true;
    }
    // A key given twice is a problem for all its units: none of them is applied.
    for (std::size_t u = 0; u < units.size(); ++u) {
        const auto& unit = units[u];
        if (resolved[u] == NoEntry || keyProblem[resolved[u]])
            continue;
        const std::uint32_t i = resolved[u];
        const TextPlace& place = layout.places[i];
        const auto stored = textOf(database, place);
        // Tested before the empty translation, so that a unit marked as not text is reported even
        // when its translation is empty and is not counted as untranslated.
        if (!unit.notText.empty()) {
            ImportProblem problem{ImportProblemKind::NotText, unit.key, unit.line};
            problem.value = unit.notText;
            report(u, std::move(problem));
            continue;
        }
        // Comes before the fuzzy test: a fuzzy unit without a translation counts as untranslated
        // and is not listed as fuzzy.
        if (unit.translation.empty()) {
            ++plan.untranslated;
            continue;
        }
        if (unit.fuzzy) {
            plan.fuzzy.push_back({unit.key, unit.line});
            continue;
        }
        // Owns the bytes that translation may view from here on, so it has to live as long as the
        // loop body.
        std::string withoutCr;
        std::string_view translation = unit.translation;
        if (translation.find('\r') != std::string_view::npos) {
            withoutCr = withLfBreaks(unit.translation);
            translation = withoutCr;
        }
        // Comes before the source check, so importing a file a second time finds its texts
        // unchanged, although their sources no longer match the database.
        if (equalsStored(translation, stored)) {
            ++plan.unchanged;
            // An entry that keeps its text also has a say. If entries 1 and 2 share "A" and the
            // file keeps "A" for 1 but gives "B" for 2, entry 2 gets a conflict instead of
            // changing both.
            if (!layout.disjoint) // for the conflicts of entries sharing the text
                want(i, std::vector<std::byte>(stored.begin(), stored.end()));
            continue;
        }
        if (kv::interchange::isSpreadsheetError(translation)) {
            ImportProblem problem{ImportProblemKind::SpreadsheetError, unit.key, unit.line};
            problem.value = std::string(translation);
            report(u, std::move(problem));
            continue;
        }
        const ImportProblem here{ImportProblemKind::SourceChanged, unit.key, unit.line};
        if (!equalsStored(unit.source, stored)) {
            // A spreadsheet keeps at most SpreadsheetCellLimit characters of a CSV cell.
            const bool cut = characters(unit.source) == SpreadsheetCellLimit && stored.size() > SpreadsheetCellLimit;
            // byKey accepts a source that differs, but not one that was cut: the translator then
            // saw only the beginning of the stored text.
            if (!options.byKey || cut) {
                report(u, {cut ? ImportProblemKind::SourceCut : ImportProblemKind::SourceChanged, unit.key, unit.line});
                continue;
            }
            // Only a note, since the unit goes on to the remaining checks. It can therefore be
            // listed here and still end up with a problem.
            plan.sourceDiffers.push_back(here);
        }
        // Only the exact length is suspect; a translation one character shorter or longer goes on.
        if (characters(translation) == SpreadsheetCellLimit) {
            report(u, {ImportProblemKind::TranslationCut, unit.key, unit.line});
            continue;
        }
        // The translation with the stored text's own break (the text area's for a text without one);
        // a stored text that mixes breaks gives each of its breaks to the translation's in turn
        // when both have as many. Only a translation with a line break needs to know which.
        std::u16string lineBreak;
        std::string withStoredBreaks;
        if (translation.find('\n') != std::string_view::npos) {
            if (auto mixed = withBreaksOf(translation, stored)) {
                // The breaks are already in place here. A line break of LF replaces each LF by
                // itself, so the mixture passes through the encoding as it is.
                withStoredBreaks = std::move(*mixed);
                translation = withStoredBreaks;
                lineBreak = u"\n";
            } else {
                lineBreak = firstLineBreak(stored);
            }
        }
        // Still empty when the stored text has no break of its own. The text area is searched at
        // most once for the whole import, and only if a translation needs it.
        if (lineBreak.empty() && translation.find('\n') != std::string_view::npos) {
            if (!areaBreak)
                areaBreak = areaLineBreak(database.subspan(layout.indexEnd));
            lineBreak = *areaBreak;
        }
        // The usual case ends here; the slower walk below runs only when the encoding fails, to
        // find out which characters to name.
        if (auto encoded = encodeWithBreak(translation, lineBreak)) {
            want(i, std::move(*encoded));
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
        // Each character gets its own problem, so one unit can add several. The zero test below is
        // separate, so a unit can have both kinds.
        for (const auto& character : charactersOutsideCp1251(text)) {
            ImportProblem problem{ImportProblemKind::OutsideCp1251, unit.key, unit.line};
            problem.character = utf8Of(character);
            problem.code = codePoint(character);
            report(u, std::move(problem));
        }
        if (text.find(u'\0') != std::u16string::npos)
            report(u, {ImportProblemKind::ZeroCharacter, unit.key, unit.line});
        if (troubled[u])
            continue;
        want(i, encodeCp1251(text));
        changing[i] = true;
    }

    // Called once, as the last step, because it moves the wanted texts into the plan. Changes come
    // out in index order whatever the order of the units, and a stopped start drops the changes of
    // all entries that share it.
    const auto finish = [&](const std::set<std::size_t>& stopped) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (changing[i] && stopped.count(layout.places[i].start) == 0)
                plan.changes.push_back({layout.places[i].entry, layout.places[i].id, keyOf(i), std::move(wanted(i))});
        plan.withProblems = static_cast<std::size_t>(std::count(troubled.begin(), troubled.end(), true));
        return plan;
    };
    // Texts that share no byte can have no conflict and no overlap.
    if (layout.disjoint)
        return finish({});

    // Entries sharing a text start must want the same bytes; those that want none follow. Each
    // entry that would change a text whose entries want other bytes has the conflict.
    std::map<std::size_t, std::vector<std::uint32_t>> byStart; // text start -> entries wanting, index order
    for (std::uint32_t i = 0; i < n; ++i)
        if (wantedAt[i] != NoText)
            byStart[layout.places[i].start].push_back(i);
    std::set<std::size_t> stopped; // starts whose changes a conflict or an overlap stops
    for (const auto& [start, entries] : byStart) {
        for (const std::uint32_t i : entries) {
            if (!changing[i])
                continue;
            // Finds the first entry in index order that wants other bytes. If entries 1, 2 and 3
            // want A, B and B, then 1 names 2, while 2 and 3 both name 1.
            const auto other = std::find_if(entries.begin(), entries.end(),
                                            [&](std::uint32_t j) { return wanted(j) != wanted(i); });
            if (other == entries.end())
                continue;
            report(unitOf[i], {ImportProblemKind::Conflict, keyOf(i), units[unitOf[i]].line, keyOf(*other)});
            stopped.insert(start);
        }
    }

    // Changes that would give an entry nobody named other bytes: each changing entry of the
    // text has the overlap, naming each such entry.
    for (const auto& [start, entries] : byStart) {
        // A text stopped by a conflict gets no overlap problems on top.
        if (stopped.count(start) != 0)
            continue;
        const auto firstChanging = std::find_if(entries.begin(), entries.end(), [&](std::uint32_t i) { return changing[i]; });
        if (firstChanging == entries.end())
            continue;
        // Any entry of the group would serve, since entries with the same start end at the same
        // zero byte.
        const auto hit = overlapped(layout, start, layout.places[*firstChanging].zero);
        if (hit.empty())
            continue;
        // One problem for each pair: two changing entries and three overlapped ones give six. Only
        // entries that change are reported; the overlapped ones appear as the other key.
        for (const std::uint32_t i : entries)
            if (changing[i])
                for (const std::uint32_t k : hit)
                    report(unitOf[i], {ImportProblemKind::Overlap, keyOf(i), units[unitOf[i]].line, keyOf(k)});
        stopped.insert(start);
    }
    return finish(stopped);
}

// Finds each old text again from the index, so it needs the database as it was before the changes
// are applied; importTexts calls it in that order. An unreadable index gives an empty preview, and
// a change whose entry or text cannot be located is left out, so the result can be shorter than
// the plan's changes.
std::vector<ChangePreview> previewChanges(std::span<const std::byte> database, const ImportPlan& plan)
{
    std::vector<ChangePreview> preview;
    const auto index = indexExtent(database);
    if (!index)
        return preview;
    preview.reserve(plan.changes.size());
    for (const TextChange& change : plan.changes) {
        // Entry numbers start at 1, and this test keeps the index lookup below within the entries
        // that exist.
        if (change.entry < 1 || change.entry > index->entryCount)
            continue;
        const auto entry = TextDbEntry::decode(database.subspan(TextDb::entryOffset(change.entry)).first<TextDb::EntrySize>());
        const auto start = textStart(database, *index, change.entry, entry.textOffset);
        if (!start)
            continue;
        const auto zero = textEnd(database, *start, change.entry);
        if (!zero)
            continue;
        // The zero byte itself is left out: a text from 100 with its zero at 110 shows 10 bytes.
        preview.push_back({change.key, storedUtf8(database.subspan(*start, *zero - *start)), storedUtf8(change.text)});
    }
    return preview;
}

Expected<ImportPlan, TextDbError> planImport(std::span<const std::byte> database,
                                             std::span<const interchange::TranslationUnit> units,
                                             const ImportOptions& options)
{
    // A caller that already has a layout uses planOn directly, as importTexts does to plan and
    // apply with the same one. An error returned here carries no path added by this function.
    auto layout = layoutOf(database);
    if (!layout)
        return unexpected(std::move(layout.error()));
    return planOn(*layout, database, units, options);
}

} // namespace kv::textdb
