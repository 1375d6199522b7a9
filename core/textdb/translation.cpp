// SPDX-License-Identifier: MIT
#include "textdb/translation.h"

#include "io/binary_file.h"
#include "io/little_endian.h"
#include "text/cp1251.h"
#include "text/int_text.h"
#include "interchange/utf8.h"
#include "textdb/database_file.h"
#include "textdb/mission_scan.h"
#include "textdb/text_db.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <set>
#include <numeric>
#include <unordered_map>

namespace kv::textdb {

namespace {

// Where an entry's text lies: [start, zero), zero being the byte that ends it.
struct Place {
    std::uint32_t entry = 0;
    std::int32_t id = 0;
    std::size_t start = 0;
    std::size_t zero = 0;
};

struct Layout {
    std::vector<Place> places;        // index order
    std::vector<std::uint32_t> order; // positions in places, by text start (then index order)
    std::u16string lineBreak;         // the text area's first break, or CR LF
};

TextDbError refusal(TextDbErrorKind kind, std::uint64_t offset, std::int64_t value)
{
    return TextDbError{kind, {}, static_cast<std::int64_t>(offset), value, {}, {}};
}

// The first line break in bytes: "\r\n", "\n" or "\r"; empty when there is none.
std::u16string firstLineBreak(std::span<const std::byte> bytes)
{
    const auto isBreak = [](std::byte b) { return b == std::byte{'\r'} || b == std::byte{'\n'}; };
    const auto found = std::find_if(bytes.begin(), bytes.end(), isBreak);
    if (found == bytes.end())
        return {};
    if (*found == std::byte{'\r'} && found + 1 != bytes.end() && found[1] == std::byte{'\n'})
        return u"\r\n";
    return *found == std::byte{'\r'} ? u"\r" : u"\n";
}

// Every entry's text place, with the checks of the text change applied to each entry. The zero
// bytes are found in one sweep over the starts in increasing order, so entries that share texts
// cost no second search.
Expected<Layout, TextDbError> layoutOf(std::span<const std::byte> db)
{
    const auto index = indexExtent(db);
    if (!index)
        return unexpected(index.error());
    const std::uint64_t length = db.size();
    Layout layout;
    layout.places.reserve(static_cast<std::size_t>(index->entryCount));
    for (std::uint64_t d = 1; d <= index->entryCount; ++d) {
        const auto at = TextDb::entryOffset(d);
        const auto entry = TextDbEntry::decode(std::span<const std::byte, TextDb::EntrySize>(db.data() + at, TextDb::EntrySize));
        const std::int64_t t = entry.textOffset;
        const auto field = at + TextDb::TextOffsetField;
        if (t < 1 || static_cast<std::uint64_t>(t) > length - 1)
            return unexpected(refusal(TextDbErrorKind::TextOffsetOutsideFile, field, t));
        if (static_cast<std::uint64_t>(t) < index->end)
            return unexpected(refusal(TextDbErrorKind::TextOffsetInIndex, field, t));
        layout.places.push_back({static_cast<std::uint32_t>(d), entry.id, static_cast<std::size_t>(t), 0});
    }
    layout.order.resize(layout.places.size());
    std::iota(layout.order.begin(), layout.order.end(), 0u);
    std::stable_sort(layout.order.begin(), layout.order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return layout.places[a].start < layout.places[b].start;
    });
    std::size_t zero = 0;
    bool haveZero = false;
    for (const std::uint32_t i : layout.order) {
        Place& place = layout.places[i];
        if (!haveZero || place.start > zero) {
            const auto found = std::find(db.begin() + static_cast<std::ptrdiff_t>(place.start), db.end(), std::byte{0});
            if (found == db.end())
                return unexpected(refusal(TextDbErrorKind::TextNotTerminated, place.start, place.entry));
            zero = static_cast<std::size_t>(found - db.begin());
            haveZero = true;
        }
        place.zero = zero;
    }
    layout.lineBreak = firstLineBreak(db.subspan(static_cast<std::size_t>(index->end)));
    if (layout.lineBreak.empty())
        layout.lineBreak = u"\r\n";
    return layout;
}

std::span<const std::byte> textOf(std::span<const std::byte> db, const Place& place)
{
    return db.subspan(place.start, place.zero - place.start);
}

// The keys of all entries, in index order.
std::vector<std::string> keysOf(const Layout& layout)
{
    std::unordered_map<std::int32_t, std::uint32_t> seen;
    std::vector<std::string> keys;
    keys.reserve(layout.places.size());
    for (const Place& place : layout.places)
        keys.push_back(entryKeyText({place.id, ++seen[place.id]}));
    return keys;
}

// CR LF taken as LF.
std::string withLfBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

std::string storedUtf8(std::span<const std::byte> text)
{
    return interchange::toUtf8(decodeCp1251(text));
}

std::string utf8Of(std::u16string_view text)
{
    return interchange::toUtf8(text);
}

char32_t codePoint(std::u16string_view character)
{
    if (character.size() == 2)
        return 0x10000 + ((static_cast<char32_t>(character[0]) - 0xD800) << 10) + (character[1] - 0xDC00);
    return character.empty() ? 0 : character[0];
}

// The groups of entries whose texts end at one zero byte: positions [first, last) in layout.order.
struct ZeroGroup {
    std::size_t first = 0;
    std::size_t last = 0;
};

// For a changed text at start (ending at zero), the entries that would show other bytes: every
// entry ending at the same zero byte whose start is neither the change's nor the zero byte itself.
std::vector<std::uint32_t> overlapped(const Layout& layout, std::size_t start, std::size_t zero)
{
    std::vector<std::uint32_t> found;
    // The entries that end at this zero byte are those whose start lies in (previous zero, zero].
    auto from = std::lower_bound(layout.order.begin(), layout.order.end(), zero, [&](std::uint32_t i, std::size_t z) {
        return layout.places[i].zero < z;
    });
    for (auto it = from; it != layout.order.end() && layout.places[*it].zero == zero; ++it) {
        const Place& other = layout.places[*it];
        if (other.start != start && other.start != zero)
            found.push_back(*it);
    }
    return found;
}

// The whole file at path, opened for reading only.
Expected<std::vector<std::byte>, TextDbError> readDatabase(const std::filesystem::path& path)
{
    const auto fileError = [&](TextDbErrorKind kind, const FileError& e) {
        return TextDbError{kind, path, e.offset, 0, e.system, {}};
    };
    auto file = BinaryFile::open(path, BinaryFile::Mode::Read);
    if (!file)
        return unexpected(fileError(TextDbErrorKind::OpenFailed, file.error()));
    auto size = file->size();
    if (!size)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, size.error()));
    std::vector<std::byte> database(static_cast<std::size_t>(*size));
    if (auto read = file->readAt(0, database); !read)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, read.error()));
    return database;
}

} // namespace

std::string entryKeyText(EntryKey key)
{
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), key.id);
    std::string text(buffer.data(), end);
    if (key.occurrence > 1) {
        auto [end2, ec2] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), key.occurrence);
        text += '#';
        text.append(buffer.data(), end2);
    }
    return text;
}

std::optional<EntryKey> parseEntryKey(std::string_view text)
{
    const auto hash = text.find('#');
    const std::string_view idText = text.substr(0, hash);
    // The canonical decimal form only: no sign but "-", no leading zeros, no spaces.
    const auto canonical = [](std::string_view digits, bool allowMinus) {
        if (allowMinus && !digits.empty() && digits.front() == '-')
            digits.remove_prefix(1);
        if (digits.empty() || (digits.size() > 1 && digits.front() == '0'))
            return false;
        return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!canonical(idText, true) || idText == "-0")
        return std::nullopt;
    EntryKey key;
    if (auto [p, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), key.id);
        ec != std::errc() || p != idText.data() + idText.size())
        return std::nullopt;
    if (hash == std::string_view::npos)
        return key;
    const std::string_view n = text.substr(hash + 1);
    if (!canonical(n, false))
        return std::nullopt;
    if (auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), key.occurrence);
        ec != std::errc() || p != n.data() + n.size() || key.occurrence < 2)
        return std::nullopt;
    return key;
}

Expected<std::vector<ExportedText>, TextDbError> exportTexts(std::span<const std::byte> database)
{
    auto layout = layoutOf(database);
    if (!layout)
        return unexpected(std::move(layout.error()));
    const auto keys = keysOf(*layout);
    std::vector<ExportedText> texts;
    texts.reserve(layout->places.size());
    // Missions: entries with ids from MissionIdMin before the first end marker among the first
    // ScanLimit entries.
    bool scanning = true;
    for (std::size_t i = 0; i < layout->places.size(); ++i) {
        const Place& place = layout->places[i];
        if (place.entry > static_cast<std::uint32_t>(TextDb::ScanLimit) || place.id == TextDb::EndMarkerId)
            scanning = false;
        const bool mission = scanning && place.id >= TextDb::MissionIdMin;
        texts.push_back({place.entry, place.id, keys[i], mission ? utf8Of(missionImageName(place.id)) : std::string(),
                         storedUtf8(textOf(database, place))});
    }
    return texts;
}

Expected<std::vector<ExportedText>, TextDbError> exportTexts(const std::filesystem::path& path)
{
    auto database = readDatabase(path);
    if (!database)
        return unexpected(std::move(database.error()));
    auto texts = exportTexts(std::span<const std::byte>(*database));
    if (!texts) {
        auto error = std::move(texts.error());
        error.path = path;
        return unexpected(std::move(error));
    }
    return texts;
}

std::vector<interchange::TranslationUnit> exportUnits(std::span<const ExportedText> texts)
{
    std::vector<interchange::TranslationUnit> units;
    units.reserve(texts.size());
    for (const auto& text : texts) {
        interchange::TranslationUnit unit;
        unit.key = text.key;
        unit.source = text.text;
        unit.image = text.image;
        units.push_back(std::move(unit));
    }
    return units;
}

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

Expected<ImportPlan, TextDbError> planImport(std::span<const std::byte> database,
                                             std::span<const interchange::TranslationUnit> units,
                                             const ImportOptions& options)
{
    auto layoutOrError = layoutOf(database);
    if (!layoutOrError)
        return unexpected(std::move(layoutOrError.error()));
    const Layout& layout = *layoutOrError;
    const auto keys = keysOf(layout);
    std::unordered_map<std::string_view, std::uint32_t> byKey;
    byKey.reserve(keys.size());
    for (std::uint32_t i = 0; i < keys.size(); ++i)
        byKey.emplace(keys[i], i);

    ImportPlan plan;
    const std::size_t n = layout.places.size();
    std::vector<std::size_t> lineOf(n, 0);  // the line of the entry's unit, 0 when the file has none
    std::vector<bool> seen(n, false);
    std::vector<bool> keyProblem(n, false); // given more than once
    // What each entry named by the file wants stored (changes and unchanged texts), for conflicts.
    std::vector<std::optional<std::vector<std::byte>>> wanted(n);
    std::vector<bool> changing(n, false);

    for (const auto& unit : units) {
        const auto found = byKey.find(unit.key);
        if (found == byKey.end()) {
            const bool wellFormed = parseEntryKey(unit.key).has_value();
            plan.problems.push_back({wellFormed ? ImportProblemKind::UnknownKey : ImportProblemKind::NotAKey, unit.key,
                                     unit.line, {}, {}, 0, 0});
            continue;
        }
        const std::uint32_t i = found->second;
        if (seen[i]) {
            plan.problems.push_back({ImportProblemKind::DuplicateKey, unit.key, unit.line, {}, {}, 0, lineOf[i]});
            keyProblem[i] = true;
            continue;
        }
        seen[i] = true;
        lineOf[i] = unit.line;
    }
    // A key given twice is a problem for all its units: none of them is counted or applied.
    for (const auto& unit : units) {
        const auto found = byKey.find(unit.key);
        if (found == byKey.end() || keyProblem[found->second])
            continue;
        const std::uint32_t i = found->second;
        const Place& place = layout.places[i];
        const auto stored = textOf(database, place);
        if (unit.translation.empty()) {
            ++plan.untranslated;
            continue;
        }
        if (unit.fuzzy) {
            ++plan.fuzzy;
            continue;
        }
        const std::string storedText = withLfBreaks(storedUtf8(stored));
        const std::string translation = withLfBreaks(unit.translation);
        if (translation == storedText) {
            ++plan.unchanged;
            wanted[i] = std::vector<std::byte>(stored.begin(), stored.end());
            continue;
        }
        const ImportProblem here{ImportProblemKind::SourceChanged, unit.key, unit.line, {}, {}, 0, 0};
        if (withLfBreaks(unit.source) != storedText) {
            if (!options.byKey) {
                plan.problems.push_back(here);
                continue;
            }
            plan.sourceDiffers.push_back(here);
        }
        // The translation with the stored text's own break (the text area's for a text without one).
        std::u16string lineBreak = firstLineBreak(stored);
        if (lineBreak.empty())
            lineBreak = layout.lineBreak;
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

    // Entries sharing a text start must want the same bytes; those that want none follow.
    std::vector<bool> dropped(n, false);
    std::map<std::size_t, std::uint32_t> firstWanting; // text start -> first entry (index order) wanting
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!wanted[i])
            continue;
        const auto [it, inserted] = firstWanting.emplace(layout.places[i].start, i);
        if (inserted || *wanted[it->second] == *wanted[i])
            continue;
        plan.problems.push_back({ImportProblemKind::Conflict, keys[i], lineOf[i], keys[it->second], {}, 0, 0});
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
            plan.problems.push_back({ImportProblemKind::Overlap, keys[k], lineOf[k], keys[i], {}, 0, 0});
        if (!hit.empty())
            stopped.insert(start);
    }

    for (std::uint32_t i = 0; i < n; ++i)
        if (changing[i] && stopped.count(layout.places[i].start) == 0)
            plan.changes.push_back({layout.places[i].entry, layout.places[i].id, keys[i], std::move(*wanted[i])});
    return plan;
}

Expected<std::vector<std::byte>, TextDbError> applyImport(std::span<const std::byte> database,
                                                          std::span<const TextChange> changes)
{
    auto layoutOrError = layoutOf(database);
    if (!layoutOrError)
        return unexpected(std::move(layoutOrError.error()));
    const Layout& layout = *layoutOrError;
    const auto entryCount = layout.places.size();

    // One new text per changed start.
    struct Edit {
        std::size_t start = 0;
        std::size_t zero = 0;
        const std::vector<std::byte>* text = nullptr;
    };
    std::map<std::size_t, Edit> edits;
    for (const TextChange& change : changes) {
        if (change.entry < 1 || change.entry > entryCount)
            return unexpected(refusal(TextDbErrorKind::EntryOutsideIndex, TextDb::EntryCountOffset, change.entry));
        const Place& place = layout.places[change.entry - 1];
        if (place.id != change.id)
            return unexpected(refusal(TextDbErrorKind::EntryIdChanged, TextDb::entryOffset(change.entry), place.id));
        if (const auto zero = std::find(change.text.begin(), change.text.end(), std::byte{0}); zero != change.text.end())
            return unexpected(refusal(TextDbErrorKind::ZeroInText, place.start, zero - change.text.begin()));
        const auto stored = textOf(database, place);
        if (std::equal(stored.begin(), stored.end(), change.text.begin(), change.text.end()))
            continue;
        const auto [it, inserted] = edits.emplace(place.start, Edit{place.start, place.zero, &change.text});
        if (!inserted && *it->second.text != change.text)
            return unexpected(refusal(TextDbErrorKind::TextsOverlap, place.start, change.entry));
    }
    for (const auto& [start, edit] : edits) {
        const auto hit = overlapped(layout, start, edit.zero);
        if (!hit.empty())
            return unexpected(refusal(TextDbErrorKind::TextsOverlap, layout.places[hit.front()].start,
                                      layout.places[hit.front()].entry));
    }

    // B with each [start, zero) replaced: the pieces between the edits are copied once, in order.
    std::uint64_t newSize = database.size();
    for (const auto& [start, edit] : edits)
        newSize = newSize - (edit.zero - edit.start) + edit.text->size();
    std::vector<std::byte> out;
    out.reserve(static_cast<std::size_t>(newSize));
    std::size_t from = 0;
    std::vector<std::size_t> zeros;        // the edits' old zero bytes, increasing
    std::vector<std::uint32_t> raisedBy;   // the sum of the length differences of the edits up to each
    std::vector<std::size_t> emptyStarts;  // edits of an empty text, whose start is their zero
    std::uint32_t sum = 0;
    for (const auto& [start, edit] : edits) {
        out.insert(out.end(), database.begin() + static_cast<std::ptrdiff_t>(from),
                   database.begin() + static_cast<std::ptrdiff_t>(start));
        out.insert(out.end(), edit.text->begin(), edit.text->end());
        from = edit.zero;
        sum += static_cast<std::uint32_t>(edit.text->size()) - static_cast<std::uint32_t>(edit.zero - edit.start);
        zeros.push_back(edit.zero);
        raisedBy.push_back(sum);
    }
    out.insert(out.end(), database.begin() + static_cast<std::ptrdiff_t>(from), database.end());

    // An offset moves by the differences of the edits whose old zero byte lies at or before it, except
    // an edit that starts right there (an entry sharing an empty text's start follows it).
    for (const Place& place : layout.places) {
        const auto past = std::upper_bound(zeros.begin(), zeros.end(), place.start) - zeros.begin();
        if (past == 0)
            continue;
        std::uint32_t by = raisedBy[static_cast<std::size_t>(past - 1)];
        const auto last = static_cast<std::size_t>(past - 1);
        if (zeros[last] == place.start && edits.count(place.start) != 0)
            by = last == 0 ? 0 : raisedBy[last - 1];
        if (by == 0)
            continue;
        const auto field = TextDb::entryOffset(place.entry) + TextDb::TextOffsetField;
        storeLE<std::uint32_t>(out.data() + field, loadLE<std::uint32_t>(out.data() + field) + by);
    }
    return out;
}

Expected<ImportResult, TextDbError> importTexts(const std::filesystem::path& path,
                                                std::span<const interchange::TranslationUnit> units,
                                                const ImportOptions& options, ImportWrite write,
                                                const CommitStep& commit)
{
    const auto withPath = [&](TextDbError error) {
        error.path = path;
        return unexpected(std::move(error));
    };
    auto database = write == ImportWrite::None ? readDatabase(path) : readDatabaseForRewrite(path, 0);
    if (!database)
        return unexpected(std::move(database.error()));
    auto plan = planImport(*database, units, options);
    if (!plan)
        return withPath(std::move(plan.error()));
    ImportResult result{std::move(*plan), false};
    if (write == ImportWrite::None || result.plan.changes.empty() ||
        (!result.plan.problems.empty() && write != ImportWrite::SkippingProblems))
        return result;
    auto bytes = applyImport(*database, result.plan.changes);
    if (!bytes)
        return withPath(std::move(bytes.error()));
    database->clear();
    database->shrink_to_fit();
    if (auto committed = commit(path, *bytes); !committed)
        return unexpected(TextDbError{TextDbErrorKind::CommitFailed, path, -1, 0, {}, committed.error().reason});
    result.written = true;
    return result;
}

} // namespace kv::textdb
