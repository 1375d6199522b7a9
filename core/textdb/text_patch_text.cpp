// SPDX-License-Identifier: MIT
#include "textdb/text_patch_text.h"

#include "interchange/json_text.h"

#include <algorithm>

namespace kv::textdb {

// Writes a diff as a JSON patch, one change per line in the order given. The whole diff is
// searched for an added or removed entry first, and the first one found is returned as the error,
// so no partial patch comes out.
Expected<std::string, TextDiff> textDbPatchText(std::span<const TextDiff> diffs, const std::filesystem::path& a,
                                                const std::filesystem::path& b)
{
    const auto entry = std::find_if(diffs.begin(), diffs.end(),
                                    [](const TextDiff& diff) { return diff.kind != TextDiffKind::Changed; });
    if (entry != diffs.end())
        return unexpected(*entry);
    std::string out = "{\"kvtool\":\"textdb patch\"";
    interchange::appendJsonPaths(out, a, b);
    out += ",\"changes\":[";
    for (std::size_t i = 0; i < diffs.size(); ++i) {
        // The comma goes before each later item, so none trails the last one.
        out += i == 0 ? "\n{\"key\":" : ",\n{\"key\":";
        interchange::appendJsonString(out, diffs[i].key);
        out += ",\"from\":";
        interchange::appendJsonString(out, diffs[i].from);
        out += ",\"to\":";
        interchange::appendJsonString(out, diffs[i].to);
        out += '}';
    }
    // An empty diff closes its array on the same line, as "changes":[]}.
    out += diffs.empty() ? "]}\n" : "\n]}\n";
    return out;
}

} // namespace kv::textdb
