// SPDX-License-Identifier: MIT
#pragma once
// The translation table as a workbook (.xlsx), written with libxlsxwriter: one sheet "Texts" with
// the columns key, image, source and translation, a header row, one row per text.
//
// Every cell, and every cell of the four columns not yet written, is formatted as text ("@"), so
// that no spreadsheet takes 0012, 1/2, 1e5 or =1+1 for a number, a date or a formula. The header
// row is frozen; the key, image and source cells are locked by the sheet's protection (with an
// empty password, so a translator can lift it) and shaded; the translation cells are not. Long
// texts wrap, and line breaks stay inside their cell.
#include "io/expected.h"
#include "workbook/sheet_reader.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::workbook {

struct TableRow {
    std::string_view key;
    std::string_view image;
    std::string_view source;
    std::string_view translation;
};

// The most characters a workbook's cell holds (Excel's limit).
inline constexpr std::size_t CellLimit = 32767;

struct WrittenWorkbook {
    std::string bytes;
    std::size_t rows = 0;              // the rows written
    std::vector<std::string> leftOut;  // keys of the rows left out: a text longer than CellLimit
};

// The workbook's bytes; scratch is a folder for libxlsxwriter's files while it works.
Expected<WrittenWorkbook, WorkbookError> writeTranslationWorkbook(std::span<const TableRow> rows,
                                                                  const std::filesystem::path& scratch);

} // namespace kv::workbook
