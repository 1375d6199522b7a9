// SPDX-License-Identifier: MIT
#include "carindex/car_patch_text.h"

#include "carindex/car_field.h"
#include "interchange/json_text.h"
#include "interchange/utf8.h"

#include <algorithm>

namespace kv::carindex {

namespace {

// Builds the JSON text of a car index patch in one string, in the order the changes are given.
// carIndexPatchText writes the head and one object per change, and calls appendValue twice for
// each, for the old and the new bytes.
void appendValue(std::string& out, CarFieldId field, std::span<const std::byte> bytes)
{
    if (field == CarFieldId::Extra) {
        out += '"' + interchange::hexText(bytes) + '"';
        return;
    }
    CarField stored{};
    // Zero filled first, so shorter input ends in zeros and longer input is cut to the field's
    // width.
    std::copy_n(bytes.begin(), std::min(bytes.size(), stored.size()), stored.begin());
    const std::u16string text = decodeCarField(stored);
    out += "{\"text\":";
    interchange::appendJsonString(out, interchange::toUtf8(text));
    if (encodeCarField(text) != stored)
        out += ",\"bytes\":\"" + interchange::hexText(stored) + '"';
    out += '}';
}

} // namespace

std::string carIndexPatchText(std::span<const CarFieldChange> changes, const std::filesystem::path& a,
                              const std::filesystem::path& b)
{
    std::string out = "{\"kvtool\":\"carindex patch\"";
    interchange::appendJsonPaths(out, a, b);
    out += ",\"changes\":[";
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const CarFieldChange& change = changes[i];
        out += i == 0 ? "\n{" : ",\n{";
        out += "\"record\":" + std::to_string(change.record) + ",\"field\":\"";
        // Goes in unescaped, so a field name must hold no quote or backslash.
        out += carFieldInfo(change.field).name;
        out += "\",\"from\":";
        appendValue(out, change.field, change.from);
        out += ",\"to\":";
        appendValue(out, change.field, change.to);
        out += '}';
    }
    // An empty list closes on the same line, as "changes":[]}.
    out += changes.empty() ? "]}\n" : "\n]}\n";
    return out;
}

} // namespace kv::carindex
