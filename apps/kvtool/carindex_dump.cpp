// SPDX-License-Identifier: MIT
#include "carindex_dump.h"

#include "carindex_common.h"
#include "carindex/car_index_file.h"
#include "out_buffer.h"
#include "values.h"

#include <array>

namespace kvtool {

using namespace kv::carindex;

namespace {

// The four names, before extra.
constexpr std::span<const CarFieldInfo> NameFields(CarFields.data(), 4);

// Prints the records of a car index as JSON or as plain lines, gathering the output in a buffer.
// The reader hands back 82 records even for a short file, so the size printed first is what tells
// the real length. The JSON goes back in through the patch reader, which checks its field names,
// offsets and extra bytes, so a change of this form has to be made there too.
std::string quoted(const std::string& text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

} // namespace

void dumpCarIndex(Console& console, const std::filesystem::path& path, bool asJson)
{
    const auto read = readCarIndex(console, path);
    if (!read)
        return;
    const auto& records = read->records;
    const std::uint64_t size = read->size;
    OutBuffer out(console.out);
    std::string& text = out.text;
    if (asJson)
        text += "{\"kvtool\":\"carindex dump\",\"version\":1,\"size\":" + std::to_string(size) + ",\"records\":[";
    else
        text += "size " + std::to_string(size) + '\n';
    for (std::int32_t n = 1; n <= LastCarRecord; ++n) {
        // Records are numbered from 1 and the vector from 0, so record 82 is at index 81.
        const CarIndexRecord& record = records[static_cast<std::size_t>(n - 1)];
        const std::string extra = hexOf(record.extra.data(), record.extra.size());
        if (asJson) {
            // The separator goes in front of each record but the first, as JSON allows no comma
            // after the last one.
            text += n == 1 ? "\n{" : ",\n{";
            text += "\"record\":" + std::to_string(n) + ",\"offset\":" + std::to_string(carRecordOffset(n));
            for (const CarFieldInfo& field : NameFields) {
                text += ",\"" + std::string(field.name) + "\":";
                appendCarValue(text, field.id, fieldBytes(record, field.id));
            }
            text += ",\"extra\":\"" + extra + "\"}";
        } else {
            for (const CarFieldInfo& field : NameFields) {
                const auto bytes = fieldBytes(record, field.id);
                text += std::to_string(n) + ' ' + std::string(field.name) + ' ' + quoted(carFieldText(bytes));
                // The bytes follow only where the text alone would not restore the field.
                if (const auto kept = carFieldKeptBytes(bytes))
                    text += " bytes " + *kept;
                text += '\n';
            }
            text += std::to_string(n) + " extra " + extra + '\n';
        }
    }
    if (asJson)
        text += "\n]}\n";
}

} // namespace kvtool
