// SPDX-License-Identifier: MIT
#pragma once
// The cells of a workbook's first sheet (.xlsx: a zip archive of XML parts), read with bounded
// memory: each part is inflated and parsed a piece at a time, a part may inflate to no more than
// a limit, all the text kept may come to no more than another, and a part with a document type
// declaration (the door to entity expansion) is refused.
#include "io/expected.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::workbook {

enum class CellKind {
    Text,    // a shared or inline string, or a formula's text result
    Number,  // text: the number as the file writes it
    Formula, // text: the formula, without its "="; result: what it gave when last calculated
    Boolean, // text: "0" or "1"
    Error,   // text: the error value ("#NAME?")
};

struct SheetCell {
    std::size_t column = 0; // 0-based: A is 0
    CellKind kind = CellKind::Text;
    std::string text;
    std::string result;
};

struct SheetRow {
    std::size_t number = 0; // 1-based, as the sheet numbers it
    std::vector<SheetCell> cells; // in column order, empty cells left out
};

struct WorkbookError {
    std::string message; // what is wrong, English
};

struct ReadLimits {
    std::size_t memberBytes = std::size_t{1} << 30; // what one part may inflate to
    std::size_t textBytes = std::size_t{256} << 20; // all the text kept
};

// The rows of the first sheet that have cells, in order.
Expected<std::vector<SheetRow>, WorkbookError> readFirstSheet(std::string_view workbook, const ReadLimits& limits = {});

} // namespace kv::workbook
