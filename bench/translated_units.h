// SPDX-License-Identifier: MIT
#pragma once
// The import benchmarks' translation: 10 000 texts spread over the whole database, each given a
// text of another length.
#include "interchange/translation_unit.h"

#include <cstddef>
#include <span>
#include <vector>

namespace kvbench {

std::vector<kv::interchange::TranslationUnit> translatedUnits(std::span<const std::byte> database);

} // namespace kvbench
