// SPDX-License-Identifier: MIT
#pragma once
// A translation table's units read from a workbook (.xlsx): its first sheet, the columns by the
// names in its first row (as a CSV file's), one unit per later row with cells, its line the
// row's number.
//
// A cell is read as the text it holds. A number cell in the key or image column gives the number
// as written; in the source column it is the source's text; in the translation column it is no
// text (a spreadsheet changed what was typed into an unformatted cell) and the unit says so. A
// formula gives what was typed: "=" and the formula. An error cell gives its error value, which
// the import names; a TRUE or FALSE cell is no text either.
#include "interchange/translation_unit.h"
#include "io/expected.h"

#include <string_view>
#include <vector>

namespace kv::workbook {

Expected<std::vector<interchange::TranslationUnit>, interchange::ParseError> readWorkbookUnits(std::string_view workbook);

} // namespace kv::workbook
