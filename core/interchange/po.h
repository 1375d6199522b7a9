// SPDX-License-Identifier: MIT
#pragma once
// gettext PO files: one message per unit, UTF-8.
#include "interchange/translation_unit.h"
#include "io/expected.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::interchange {

// Reads the messages of a PO file in file order. The header entry is not a unit.
kv::Expected<std::vector<TranslationUnit>, ParseError> readPo(std::string_view bytes);

// A PO file: a UTF-8 header entry naming projectId, then one message per unit.
std::string writePo(std::span<const TranslationUnit> units, std::string_view projectId);

} // namespace kv::interchange
