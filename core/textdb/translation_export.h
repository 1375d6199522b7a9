// SPDX-License-Identifier: MIT
#pragma once
// Every entry's text out of the database for translation: as records, as translation units, or
// written straight into a PO or CSV file.
#include "interchange/po.h"
#include "interchange/translation_unit.h"
#include "io/expected.h"
#include "textdb/textdb_error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::textdb {

// One index entry as exported: its place (1-based), id, key, the image name when it is a mission
// (the mission scan's rule) and its stored text decoded from Windows-1251 exactly, as UTF-8.
struct ExportedText {
    std::uint32_t entry = 0;
    std::int32_t id = 0;
    std::string key;
    std::string image;
    std::string text;
};

// Every entry 1 ... entryCount, in index order. Fails when the index does not fit in the file or an
// entry's text starts outside the file, in the index, or has no zero byte before the end.
Expected<std::vector<ExportedText>, TextDbError> exportTexts(std::span<const std::byte> database);
// The same for the file at path, opened for reading only.
Expected<std::vector<ExportedText>, TextDbError> exportTexts(const std::filesystem::path& path);

// The units of an export: key, image, source (the stored text), no translation.
std::vector<interchange::TranslationUnit> exportUnits(std::span<const ExportedText> texts);
enum class ExportFormat { Po, Csv };

struct ExportFile {
    std::string bytes;     // the file
    std::size_t texts = 0; // its messages (records)
};

// The export as a file: the bytes interchange::writePo (with header) or writeCsv give for
// exportUnits(exportTexts(database)), written straight from the database into one buffer, with
// no unit per entry. Fails as exportTexts does.
Expected<ExportFile, TextDbError> exportFile(std::span<const std::byte> database, ExportFormat format,
                                             const interchange::PoHeader& header);
Expected<ExportFile, TextDbError> exportFile(const std::filesystem::path& path, ExportFormat format,
                                             const interchange::PoHeader& header);

// The PO header of an export of the database at database into the file out: the project is the
// database's file name; the translations' language is the one out's name carries, else the
// database's (textdb_XX.def); the source's language is the database's.
interchange::PoHeader exportHeader(const std::filesystem::path& database, const std::filesystem::path& out);

} // namespace kv::textdb
