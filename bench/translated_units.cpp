// SPDX-License-Identifier: MIT
#include "translated_units.h"

#include "textdb/translation.h"

#include <algorithm>

namespace kvbench {

// Turns a database's texts into units and gives evenly spaced ones a made-up translation; a failed
// export yields an empty list.
std::vector<kv::interchange::TranslationUnit> translatedUnits(std::span<const std::byte> database)
{
    const auto texts = kv::textdb::exportTexts(database);
    if (!texts)
        return {};
    auto units = kv::textdb::exportUnits(*texts);
    // With 25 000 units the step is 2, and n ends the loop at index 20 000.
    const std::size_t step = std::max<std::size_t>(1, units.size() / 10000);
    for (std::size_t i = 0, n = 0; i < units.size() && n < 10000; i += step, ++n)
        units[i].translation = "Translated: " + units[i].source.substr(0, units[i].source.size() / 2);
    return units;
}

} // namespace kvbench
