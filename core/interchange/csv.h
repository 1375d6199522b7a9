// SPDX-License-Identifier: MIT
#pragma once
// CSV files (RFC 4180) with the columns key, image, source, translation.
//
// Written: UTF-8 with a byte-order mark (spreadsheet programs then read the Cyrillic right),
// comma separated, the header row "key,image,source,translation", CR LF after every record
// (the last one too). A field is quoted when it holds a comma, a quote, a CR or an LF, or begins
// or ends with a space or a tab; quotes inside are doubled, line breaks inside are kept as they
// are. CSV has no fuzzy flag.
//
// Formula guard, in every column of the records: a spreadsheet program runs a cell that begins
// with = + - @, a tab or a CR as a formula, so the writer puts one apostrophe before such a
// text. It also puts one before a text that begins with an apostrophe followed by one of those
// characters or by another apostrophe, and the reader removes one leading apostrophe exactly when
// what follows begins with = + - @, a tab, a CR or an apostrophe; every text thus comes back as
// it was written. Any other apostrophe ("'Twas") is text, both ways.
#include "interchange/translation_unit.h"
#include "io/expected.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::interchange {

// Reads the records of a CSV file in file order. Accepted: UTF-8 with or without the byte-order
// mark, or UTF-16 (either byte order) with its mark, as a spreadsheet saves "Unicode text"; fields
// separated by commas, semicolons or tabs, the first of these with which the header row names the
// required columns; CR LF, LF or lone CR record ends; empty lines between records (skipped); the
// columns in any order by their header names (case and surrounding spaces aside); key, source and
// translation are required, image is optional, columns of other names are ignored. Refused, with
// the line and byte column (of the text as UTF-8): a record whose number of fields differs from
// the header's, a quoted field that is not closed, a quote inside a field that does not begin
// with one, text after a closing quote, a header without a required column or naming one twice,
// an empty file, malformed UTF-8 or UTF-16.
// Keys are not checked: two units may share a key, and the caller decides about that.
kv::Expected<std::vector<TranslationUnit>, ParseError> readCsv(std::string_view bytes);

// A CSV file: UTF-8 with a byte-order mark, the header row, one record per unit.
std::string writeCsv(std::span<const TranslationUnit> units);

// writeCsv's bytes built record by record into one buffer (expectedSize: about the texts' bytes).
class CsvWriter {
public:
    explicit CsvWriter(std::size_t expectedSize = 0);
    void add(std::string_view key, std::string_view image, std::string_view source, std::string_view translation);
    std::string take() && { return std::move(out_); }

private:
    std::string out_;
};

} // namespace kv::interchange
