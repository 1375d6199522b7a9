// SPDX-License-Identifier: MIT
#include "textdb/translation_export.h"

#include "interchange/csv.h"
#include "interchange/format_of_name.h"
#include "interchange/po.h"
#include "interchange/utf8.h"
#include "textdb/database_file.h"
#include "textdb/mission_scan.h"
#include "textdb/text_db.h"
#include "textdb/translation_keys.h"
#include "textdb/translation_text.h"

#include <optional>

namespace kv::textdb {

namespace {

// The keys of all entries, in index order.
std::vector<std::string> keysOf(const TextLayout& layout)
{
    // The occurrences and layout.places share one order, so index i names the same entry in both.
    // The occurrence tells repeated ids apart, as in "1042" and "1042#2".
    const auto occurrence = occurrencesOf(layout);
    std::vector<std::string> keys;
    keys.reserve(layout.places.size());
    for (std::size_t i = 0; i < layout.places.size(); ++i)
        keys.push_back(entryKeyText({layout.places[i].id, occurrence[i]}));
    return keys;
}

} // namespace

// The only failure passed on is that of layoutOf; once it succeeds, each place gives exactly one
// record, at the same position. The records own their strings, so they stay valid after the
// database bytes are gone.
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
        const TextPlace& place = layout->places[i];
        if (place.entry > static_cast<std::uint32_t>(TextDb::ScanLimit) || place.id == TextDb::EndMarkerId)
            scanning = false;
        // scanning is updated before this test, so the end marker itself is no mission. Nothing
        // sets it back to true, so a later entry gets an empty image name however high its id is.
        const bool mission = scanning && place.id >= TextDb::MissionIdMin;
        texts.push_back({place.entry, place.id, keys[i], mission ? utf8Of(missionImageName(place.id)) : std::string(),
                         storedUtf8(textOf(database, place))});
    }
    return texts;
}

Expected<ExportFile, TextDbError> exportFile(std::span<const std::byte> database, ExportFormat format,
                                             const interchange::PoHeader& header)
{
    auto layout = layoutOf(database);
    if (!layout)
        return unexpected(std::move(layout.error()));
    const auto occurrence = occurrencesOf(*layout);
    const std::size_t n = layout->places.size();
    // A size estimate for the writer, not a limit checked here: 50,000 bytes with 1,000 entries
    // give 90,000 for PO and 58,000 for CSV.
    const std::size_t expected = database.size() + n * (format == ExportFormat::Po ? 40 : 8);
    // Exactly one of the two gets a writer; the loop and the final take() choose by whether po
    // holds one.
    std::optional<interchange::PoWriter> po;
    std::optional<interchange::CsvWriter> csv;
    if (format == ExportFormat::Po)
        po.emplace(header, expected);
    else
        csv.emplace(expected);
    // Declared outside the loop so that its memory is reused by all entries that need decoding.
    std::string scratch;
    std::array<char, 32> keyBuffer{};
    // The same mission rule as in exportTexts. Change both together, or the file no longer equals
    // the one written from exportUnits.
    bool scanning = true;
    for (std::size_t i = 0; i < n; ++i) {
        const TextPlace& place = layout->places[i];
        if (place.entry > static_cast<std::uint32_t>(TextDb::ScanLimit) || place.id == TextDb::EndMarkerId)
            scanning = false;
        const bool mission = scanning && place.id >= TextDb::MissionIdMin;
        const std::string_view key = keyInto(keyBuffer, {place.id, occurrence[i]});
        const std::string image = mission ? utf8Of(missionImageName(place.id)) : std::string();
        // This view points into database or scratch, and key points into keyBuffer. The next turn
        // may overwrite both buffers, so neither view may be kept beyond this one.
        const std::string_view text = storedUtf8(textOf(database, place), scratch);
        if (po)
            po->add(key, text, {}, image, false);
        else
            csv->add(key, image, text, {});
    }
    return ExportFile{po ? std::move(*po).take() : std::move(*csv).take(), n};
}

Expected<ExportFile, TextDbError> exportFile(const std::filesystem::path& path, ExportFormat format,
                                             const interchange::PoHeader& header)
{
    auto database = readDatabase(path);
    if (!database)
        return unexpected(std::move(database.error()));
    auto file = exportFile(std::span<const std::byte>(*database), format, header);
    if (!file) {
        // The overload for bytes knows no file name, so the path is added to its error here.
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
    // The bytes read live only as long as this call, which is enough because the records hold
    // copies of their texts.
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
        // The translation is left at its default, as an export has only the source side.
        interchange::TranslationUnit unit;
        unit.key = text.key;
        unit.source = text.text;
        unit.image = text.image;
        units.push_back(std::move(unit));
    }
    return units;
}

interchange::PoHeader exportHeader(const std::filesystem::path& database, const std::filesystem::path& out)
{
    interchange::PoHeader header;
    header.projectId = interchange::toUtf8(database.filename().u16string());
    header.sourceLanguage = interchange::languageOfName(database);
    header.language = interchange::languageOfName(out);
    // An output name without a language gives a header whose two languages are the same.
    if (header.language.empty())
        header.language = header.sourceLanguage;
    return header;
}

} // namespace kv::textdb
