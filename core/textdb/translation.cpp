// SPDX-License-Identifier: MIT
#include "textdb/translation.h"

#include "io/binary_file.h"
#include "io/little_endian.h"
#include "text/cp1251.h"
#include "text/int_text.h"
#include "interchange/csv.h"
#include "interchange/po.h"
#include "interchange/utf8.h"
#include "textdb/database_file.h"
#include "textdb/mission_scan.h"
#include "textdb/text_db.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <numeric>
#include <unordered_map>

namespace kv::textdb {

namespace {

// The key's text in buffer (an id and "#n" take at most 22 characters).
std::string_view keyInto(std::array<char, 32>& buffer, EntryKey key)
{
    char* const first = buffer.data();
    std::size_t length = static_cast<std::size_t>(std::to_chars(first, first + 16, key.id).ptr - first);
    if (key.occurrence > 1) {
        buffer[length] = '#';
        length = static_cast<std::size_t>(std::to_chars(first + length + 1, first + buffer.size(), key.occurrence).ptr - first);
    }
    return {first, length};
}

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
    std::size_t indexEnd = 0;
    bool disjoint = true;             // no two entries' texts share a byte (nor a zero byte)
};

TextDbError refusal(TextDbErrorKind kind, std::uint64_t offset, std::int64_t value)
{
    return TextDbError{kind, {}, static_cast<std::int64_t>(offset), value, {}, {}};
}

// The first line break in bytes: "\r\n", "\n" or "\r"; empty when there is none.
std::u16string firstLineBreak(std::span<const std::byte> bytes)
{
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const std::string_view text(data, bytes.size());
    const std::size_t lf = text.find('\n');
    const std::size_t cr = text.substr(0, lf).find('\r');
    if (cr != std::string_view::npos)
        return cr + 1 < text.size() && text[cr + 1] == '\n' ? u"\r\n" : u"\r";
    return lf == std::string_view::npos ? std::u16string() : u"\n";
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
    const auto byStart = [&](std::uint32_t a, std::uint32_t b) { return layout.places[a].start < layout.places[b].start; };
    // Texts back to back are already in order.
    if (!std::is_sorted(layout.order.begin(), layout.order.end(), byStart))
        std::stable_sort(layout.order.begin(), layout.order.end(), byStart);
    std::size_t zero = 0;
    bool haveZero = false;
    for (const std::uint32_t i : layout.order) {
        Place& place = layout.places[i];
        if (!haveZero || place.start > zero) {
            const void* found = std::memchr(db.data() + place.start, 0, db.size() - place.start);
            if (found == nullptr)
                return unexpected(refusal(TextDbErrorKind::TextNotTerminated, place.start, place.entry));
            zero = static_cast<std::size_t>(static_cast<const std::byte*>(found) - db.data());
            haveZero = true;
        } else {
            layout.disjoint = false;
        }
        place.zero = zero;
    }
    layout.indexEnd = static_cast<std::size_t>(index->end);
    return layout;
}

std::span<const std::byte> textOf(std::span<const std::byte> db, const Place& place)
{
    return db.subspan(place.start, place.zero - place.start);
}

// Each entry's occurrence of its id, in index order: the n-th entry of an id is its n-th.
std::vector<std::uint32_t> occurrencesOf(const Layout& layout)
{
    const std::size_t n = layout.places.size();
    // Ids that increase along the index (the usual layout) each occur once.
    bool increasing = true;
    for (std::size_t i = 1; i < n && increasing; ++i)
        increasing = layout.places[i - 1].id < layout.places[i].id;
    if (increasing)
        return std::vector<std::uint32_t>(n, 1);
    // (id, place) pairs sorted: the places of one id follow each other in index order.
    std::vector<std::uint64_t> byId(n);
    for (std::size_t i = 0; i < n; ++i)
        byId[i] = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(layout.places[i].id) ^ 0x80000000u) << 32) | i;
    std::sort(byId.begin(), byId.end());
    std::vector<std::uint32_t> occurrence(n, 1);
    for (std::size_t k = 1; k < n; ++k)
        if ((byId[k] >> 32) == (byId[k - 1] >> 32))
            occurrence[byId[k] & 0xFFFFFFFFu] = occurrence[byId[k - 1] & 0xFFFFFFFFu] + 1;
    return occurrence;
}

// The keys of all entries, in index order.
std::vector<std::string> keysOf(const Layout& layout)
{
    const auto occurrence = occurrencesOf(layout);
    std::vector<std::string> keys;
    keys.reserve(layout.places.size());
    for (std::size_t i = 0; i < layout.places.size(); ++i)
        keys.push_back(entryKeyText({layout.places[i].id, occurrence[i]}));
    return keys;
}

// CR LF taken as LF.
std::string withLfBreaks(std::string text)
{
    if (text.find('\r') == std::string::npos)
        return text;
    std::size_t to = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        text[to++] = text[i];
    }
    text.resize(to);
    return text;
}

// Well-formed UTF-8 text as Windows-1251 bytes, each LF written as lineBreak; nothing when the text
// holds a zero, a character the code page lacks or a malformed sequence.
std::optional<std::vector<std::byte>> encodeWithBreak(std::string_view text, std::u16string_view lineBreak)
{
    std::vector<std::byte> out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        std::size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            cp = (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            length = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            cp = (static_cast<char32_t>(c & 0x0F) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3F);
            length = 3;
        } else {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return std::nullopt;
        if ((length == 2 && cp < 0x80) || (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || cp == 0)
            return std::nullopt;
        i += length;
        if (cp == U'\n') {
            for (const char16_t b : lineBreak)
                out.push_back(static_cast<std::byte>(b));
            continue;
        }
        const std::byte b = cp < 0x80 ? static_cast<std::byte>(cp) : encodeCp1251(static_cast<char16_t>(cp));
        if (b == std::byte{'?'} && cp != U'?')
            return std::nullopt;
        out.push_back(b);
    }
    return out;
}

// Each byte's character as UTF-8 (at most 3 bytes), from the one Windows-1251 table.
struct Utf8Table {
    std::array<std::array<char, 3>, 256> bytes{};
    std::array<std::uint8_t, 256> length{};
    Utf8Table()
    {
        for (int b = 0; b < 256; ++b) {
            const std::string utf8 = interchange::toUtf8(std::u16string(1, decodeCp1251(static_cast<std::byte>(b))));
            length[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(utf8.size());
            std::copy(utf8.begin(), utf8.end(), bytes[static_cast<std::size_t>(b)].begin());
        }
    }
};

// The stored text as UTF-8: the bytes themselves when they are all ASCII, otherwise decoded into
// scratch (grown, never shrunk) through the table.
std::string_view storedUtf8(std::span<const std::byte> text, std::string& scratch)
{
    static const Utf8Table table;
    const auto* raw = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t ascii = 0;
    for (std::uint64_t eight = 0; ascii + 8 <= n; ascii += 8) {
        std::memcpy(&eight, raw + ascii, 8);
        if ((eight & 0x8080808080808080u) != 0)
            break;
    }
    while (ascii < n && raw[ascii] < 0x80)
        ++ascii;
    if (ascii == n)
        return {reinterpret_cast<const char*>(raw), n};
    if (scratch.size() < n * 3)
        scratch.resize(std::max(n * 3, scratch.size() * 2));
    char* out = scratch.data();
    std::memcpy(out, raw, ascii);
    out += ascii;
    for (std::size_t i = ascii; i < n; ++i) {
        const unsigned char b = raw[i];
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            continue;
        }
        std::memcpy(out, table.bytes[b].data(), 3);
        out += table.length[b];
    }
    return {scratch.data(), static_cast<std::size_t>(out - scratch.data())};
}

std::string storedUtf8(std::span<const std::byte> text)
{
    std::string scratch;
    return std::string(storedUtf8(text, scratch));
}

// UTF-8 text equals the stored text decoded, CR LF on either side taken as LF; no copy is made.
bool equalsStored(std::string_view utf8, std::span<const std::byte> stored)
{
    static const Utf8Table table;
    // The usual case, an ASCII text the same byte for byte, in one comparison.
    if (utf8.size() == stored.size() && std::memcmp(utf8.data(), stored.data(), stored.size()) == 0) {
        std::uint64_t high = 0;
        for (const char c : utf8)
            high |= static_cast<unsigned char>(c);
        if ((high & 0x80) == 0)
            return true;
    }
    std::size_t at = 0;
    const auto crBeforeLf = [](auto&& byteAt, std::size_t i, std::size_t size) {
        return byteAt(i) == '\r' && i + 1 < size && byteAt(i + 1) == '\n';
    };
    const auto utf8At = [&](std::size_t i) { return utf8[i]; };
    const auto storedAt = [&](std::size_t i) { return static_cast<char>(stored[i]); };
    // The run of plain ASCII both share, without CR, compared byte for byte first.
    std::size_t i = 0;
    const auto* raw = reinterpret_cast<const unsigned char*>(stored.data());
    while (i < stored.size() && at < utf8.size() && raw[i] < 0x80 && raw[i] != '\r' &&
           static_cast<unsigned char>(utf8[at]) == raw[i])
        ++i, ++at;
    for (; i < stored.size(); ++i) {
        if (crBeforeLf(storedAt, i, stored.size()))
            continue;
        if (at < utf8.size() && crBeforeLf(utf8At, at, utf8.size()))
            ++at;
        const auto b = static_cast<std::size_t>(stored[i]);
        const std::size_t length = b < 0x80 ? 1 : table.length[b];
        const char* bytes = b < 0x80 ? nullptr : table.bytes[b].data();
        if (at + length > utf8.size())
            return false;
        if (bytes == nullptr ? utf8[at] != static_cast<char>(b) : std::memcmp(utf8.data() + at, bytes, length) != 0)
            return false;
        at += length;
    }
    if (at < utf8.size() && crBeforeLf(utf8At, at, utf8.size()))
        ++at;
    return at == utf8.size();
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
    return std::string(keyInto(buffer, key));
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

Expected<ExportFile, TextDbError> exportFile(std::span<const std::byte> database, ExportFormat format,
                                             std::string_view projectId)
{
    auto layout = layoutOf(database);
    if (!layout)
        return unexpected(std::move(layout.error()));
    const auto occurrence = occurrencesOf(*layout);
    const std::size_t n = layout->places.size();
    const std::size_t expected = database.size() + n * (format == ExportFormat::Po ? 40 : 8);
    std::optional<interchange::PoWriter> po;
    std::optional<interchange::CsvWriter> csv;
    if (format == ExportFormat::Po)
        po.emplace(projectId, expected);
    else
        csv.emplace(expected);
    std::string scratch;
    std::array<char, 32> keyBuffer{};
    bool scanning = true;
    for (std::size_t i = 0; i < n; ++i) {
        const Place& place = layout->places[i];
        if (place.entry > static_cast<std::uint32_t>(TextDb::ScanLimit) || place.id == TextDb::EndMarkerId)
            scanning = false;
        const bool mission = scanning && place.id >= TextDb::MissionIdMin;
        const std::string_view key = keyInto(keyBuffer, {place.id, occurrence[i]});
        const std::string image = mission ? utf8Of(missionImageName(place.id)) : std::string();
        const std::string_view text = storedUtf8(textOf(database, place), scratch);
        if (po)
            po->add(key, text, {}, image, false);
        else
            csv->add(key, image, text, {});
    }
    return ExportFile{po ? std::move(*po).take() : std::move(*csv).take(), n};
}

Expected<ExportFile, TextDbError> exportFile(const std::filesystem::path& path, ExportFormat format,
                                             std::string_view projectId)
{
    auto database = readDatabase(path);
    if (!database)
        return unexpected(std::move(database.error()));
    auto file = exportFile(std::span<const std::byte>(*database), format, projectId);
    if (!file) {
        auto error = std::move(file.error());
        error.path = path;
        return unexpected(std::move(error));
    }
    return file;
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

namespace {

constexpr std::uint32_t NoEntry = UINT32_MAX;

// The entry (position in the layout) each unit's key names, or NoEntry. A file in the export's
// order needs no search.
std::vector<std::uint32_t> resolveKeys(const Layout& layout, const std::vector<std::uint32_t>& occurrence,
                                       std::span<const interchange::TranslationUnit> units)
{
    const auto packed = [](EntryKey key) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.id)) << 32) | key.occurrence;
    };
    std::vector<std::uint32_t> resolved(units.size(), NoEntry);
    std::unordered_map<std::uint64_t, std::uint32_t> byKey;
    const std::size_t n = layout.places.size();
    std::size_t next = 0; // where the file's order is expected to go on
    std::array<char, 32> buffer{};
    for (std::size_t u = 0; u < units.size(); ++u) {
        // The next entry's own key text needs no parsing.
        if (next < n && units[u].key == keyInto(buffer, {layout.places[next].id, occurrence[next]})) {
            resolved[u] = static_cast<std::uint32_t>(next++);
            continue;
        }
        const auto key = parseEntryKey(units[u].key);
        if (!key)
            continue;
        if (next < n && layout.places[next].id == key->id && occurrence[next] == key->occurrence) {
            resolved[u] = static_cast<std::uint32_t>(next++);
            continue;
        }
        if (byKey.empty()) {
            byKey.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i)
                byKey.emplace(packed({layout.places[i].id, occurrence[i]}), i);
        }
        if (const auto found = byKey.find(packed(*key)); found != byKey.end()) {
            resolved[u] = found->second;
            next = found->second + 1;
        }
    }
    return resolved;
}

Expected<ImportPlan, TextDbError> planOn(const Layout& layout, std::span<const std::byte> database,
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
        // The translation with the stored text's own break (the text area's for a text without one).
        // Only a translation with a line break needs to know which one.
        std::u16string lineBreak;
        if (translation.find('\n') != std::string_view::npos)
            lineBreak = firstLineBreak(stored);
        if (lineBreak.empty() && translation.find('\n') != std::string_view::npos) {
            if (!areaBreak) {
                areaBreak = firstLineBreak(database.subspan(layout.indexEnd));
                if (areaBreak->empty())
                    *areaBreak = u"\r\n";
            }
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

// The changes applied to bytes, which hold the database the layout describes and become the new
// file. Every check is made before the first byte changes.
Expected<void, TextDbError> applyOn(const Layout& layout, std::vector<std::byte>& bytes,
                                    std::span<const TextChange> changes)
{
    const std::span<const std::byte> database(bytes);
    const auto entryCount = layout.places.size();

    // One new text per changed start, by start. Changes in the order of their texts (the usual
    // case) need no map.
    struct Edit {
        std::size_t start = 0;
        std::size_t zero = 0;
        const std::vector<std::byte>* text = nullptr;
    };
    std::vector<Edit> edits;
    edits.reserve(changes.size());
    std::map<std::size_t, Edit> unordered;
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
        const Edit edit{place.start, place.zero, &change.text};
        if (unordered.empty() && (edits.empty() || edits.back().start < place.start)) {
            edits.push_back(edit);
            continue;
        }
        if (unordered.empty())
            for (const Edit& earlier : edits)
                unordered.emplace(earlier.start, earlier);
        const auto [it, inserted] = unordered.emplace(place.start, edit);
        if (!inserted && *it->second.text != change.text)
            return unexpected(refusal(TextDbErrorKind::TextsOverlap, place.start, change.entry));
    }
    if (!unordered.empty()) {
        edits.clear();
        for (const auto& [start, edit] : unordered)
            edits.push_back(edit);
    }
    if (!layout.disjoint) {
        for (const Edit& edit : edits) {
            const auto hit = overlapped(layout, edit.start, edit.zero);
            if (!hit.empty()) {
                const Place& other = layout.places[hit.front()];
                return unexpected(refusal(TextDbErrorKind::OtherEntryInText,
                                          TextDb::entryOffset(other.entry) + TextDb::TextOffsetField, other.id));
            }
        }
    }

    // B with each [start, zero) replaced, in the buffer itself: each piece between the edits moves
    // by the length differences of the edits before it. Pieces that move towards the front go
    // first, front to back, then those that move towards the end, back to front: no piece lands on
    // bytes that another still has to move, and the new texts fill the gaps last.
    const std::size_t oldSize = database.size();
    std::uint64_t newSize = oldSize;
    for (const Edit& edit : edits)
        newSize = newSize - (edit.zero - edit.start) + edit.text->size();
    std::vector<std::uint32_t> raisedBy;   // the sum of the length differences of the edits up to each
    raisedBy.reserve(edits.size());
    std::uint32_t sum = 0;
    for (const Edit& edit : edits) {
        sum += static_cast<std::uint32_t>(edit.text->size()) - static_cast<std::uint32_t>(edit.zero - edit.start);
        raisedBy.push_back(sum);
    }
    if (newSize > oldSize)
        bytes.resize(static_cast<std::size_t>(newSize));
    // Piece k is [edits[k - 1].zero, edits[k].start) (the file's start and end at the ends) and moves
    // by raisedBy[k - 1] taken as signed.
    const auto shiftOf = [&](std::size_t k) { return k == 0 ? 0 : static_cast<std::int32_t>(raisedBy[k - 1]); };
    const auto movePiece = [&](std::size_t k) {
        const std::size_t first = k == 0 ? 0 : edits[k - 1].zero;
        const std::size_t last = k == edits.size() ? oldSize : edits[k].start;
        const auto to = static_cast<std::size_t>(static_cast<std::int64_t>(first) + shiftOf(k));
        if (last > first)
            std::memmove(bytes.data() + to, bytes.data() + first, last - first);
    };
    for (std::size_t k = 1; k <= edits.size(); ++k)
        if (shiftOf(k) < 0)
            movePiece(k);
    for (std::size_t k = edits.size(); k >= 1; --k)
        if (shiftOf(k) > 0)
            movePiece(k);
    for (std::size_t k = 0; k < edits.size(); ++k) {
        const auto to = static_cast<std::size_t>(static_cast<std::int64_t>(edits[k].start) + shiftOf(k));
        if (!edits[k].text->empty())
            std::memcpy(bytes.data() + to, edits[k].text->data(), edits[k].text->size());
    }
    if (newSize < oldSize)
        bytes.resize(static_cast<std::size_t>(newSize));
    std::byte* const out = bytes.data();

    // An offset moves by the differences of the edits whose old zero byte lies at or before it, except
    // an edit that starts right there (an entry sharing an empty text's start follows it). The
    // entries go by text start, so both walks over the edits only move forward.
    std::size_t past = 0; // edits whose zero byte lies at or before the start
    std::size_t from2 = 0; // edits that start before the start
    for (const std::uint32_t i : layout.order) {
        const Place& place = layout.places[i];
        while (past < edits.size() && edits[past].zero <= place.start)
            ++past;
        while (from2 < edits.size() && edits[from2].start < place.start)
            ++from2;
        if (past == 0)
            continue;
        std::uint32_t by = raisedBy[past - 1];
        const bool editStartsHere = from2 < edits.size() && edits[from2].start == place.start;
        if (edits[past - 1].zero == place.start && editStartsHere)
            by = past == 1 ? 0 : raisedBy[past - 2];
        if (by == 0)
            continue;
        const auto field = TextDb::entryOffset(place.entry) + TextDb::TextOffsetField;
        storeLE<std::uint32_t>(out + field, loadLE<std::uint32_t>(out + field) + by);
    }
    return {};
}

} // namespace

Expected<ImportPlan, TextDbError> planImport(std::span<const std::byte> database,
                                             std::span<const interchange::TranslationUnit> units,
                                             const ImportOptions& options)
{
    auto layout = layoutOf(database);
    if (!layout)
        return unexpected(std::move(layout.error()));
    return planOn(*layout, database, units, options);
}

Expected<std::vector<std::byte>, TextDbError> applyImport(std::span<const std::byte> database,
                                                          std::span<const TextChange> changes)
{
    auto layout = layoutOf(database);
    if (!layout)
        return unexpected(std::move(layout.error()));
    std::size_t growth = 0;
    for (const TextChange& change : changes)
        growth += change.text.size();
    std::vector<std::byte> bytes;
    bytes.reserve(database.size() + growth);
    bytes.assign(database.begin(), database.end());
    if (auto applied = applyOn(*layout, bytes, changes); !applied)
        return unexpected(std::move(applied.error()));
    return bytes;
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
    // The new file is built in the buffer that holds the old one; room for the translations' bytes
    // (cp1251 takes no more than UTF-8 but for the line breaks) mostly spares it a second buffer.
    std::size_t room = 0;
    if (write != ImportWrite::None)
        for (const auto& unit : units)
            if (!unit.fuzzy)
                room += unit.translation.size();
    auto database = write == ImportWrite::None ? readDatabase(path) : readDatabaseForRewrite(path, room);
    if (!database)
        return unexpected(std::move(database.error()));
    auto layout = layoutOf(*database);
    if (!layout)
        return withPath(std::move(layout.error()));
    auto plan = planOn(*layout, *database, units, options);
    if (!plan)
        return withPath(std::move(plan.error()));
    ImportResult result{std::move(*plan), false};
    if (write == ImportWrite::None || result.plan.changes.empty() ||
        (!result.plan.problems.empty() && write != ImportWrite::SkippingProblems))
        return result;
    if (auto applied = applyOn(*layout, *database, result.plan.changes); !applied)
        return withPath(std::move(applied.error()));
    if (auto committed = commit(path, *database); !committed)
        return unexpected(TextDbError{TextDbErrorKind::CommitFailed, path, -1, 0, {}, committed.error().reason});
    result.written = true;
    return result;
}

} // namespace kv::textdb
