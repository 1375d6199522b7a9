// SPDX-License-Identifier: MIT
#pragma once
// Workbooks for the tests: the writer's, and zip archives of hand-written parts.
#include "interchange/translation_unit.h"

#include <string>
#include <utility>
#include <vector>

namespace kvtest {

// The writer's workbook of these units (key, image, source, translation).
std::string workbookOf(const std::vector<kv::interchange::TranslationUnit>& units);

// A zip archive of the parts (name, bytes), deflated.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& parts);

// The parts of a minimal workbook whose first sheet is sheetXml (and shared strings, when given).
std::vector<std::pair<std::string, std::string>> workbookParts(const std::string& sheetXml,
                                                               const std::string& sharedStrings = {});

} // namespace kvtest
