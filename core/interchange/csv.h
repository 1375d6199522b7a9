// SPDX-License-Identifier: MIT
#pragma once
// CSV files (RFC 4180) with the columns key, image, source, translation.
#include "interchange/translation_unit.h"
#include "io/expected.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::interchange {

// Reads the records of a CSV file in file order.
kv::Expected<std::vector<TranslationUnit>, ParseError> readCsv(std::string_view bytes);

// A CSV file: UTF-8 with a byte-order mark, the header row, one record per unit.
std::string writeCsv(std::span<const TranslationUnit> units);

} // namespace kv::interchange
