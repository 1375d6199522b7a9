// SPDX-License-Identifier: MIT
// Text conversions: Windows-1251 round trip, field text round trip, and the parsers on any text.
#include "text/cp1251.h"
#include "text/field_text.h"
#include "text/leading_number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string asciiWithPeriod(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c == u',' ? '.' : static_cast<char>(c));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);

    // Every byte string decodes and encodes back to itself.
    const std::u16string decoded = kv::decodeCp1251(bytes);
    const auto encoded = kv::encodeCp1251(decoded);
    check(encoded.size() == size && std::equal(encoded.begin(), encoded.end(), bytes.begin()));

    // Any text: the parsers never fail unexpectedly or crash.
    std::u16string wide(size / 2, u'\0');
    if (!wide.empty())
        std::memcpy(wide.data(), data, wide.size() * 2);
    for (const char16_t separator : {u'.', u','}) {
        for (const auto type : {kv::FieldType::U8, kv::FieldType::I16, kv::FieldType::F32})
            (void)kv::parseFieldText(decoded, type, separator), (void)kv::parseFieldText(wide, type, separator);
    }
    (void)kv::parseLeadingNumber(decoded);
    (void)kv::parseLeadingNumber(wide);

    // A stored finite single shows as a text that parses back to the single nearest to that text;
    // the texts of the non-finite singles are refused.
    if (size >= 4) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, data, 4);
        const kv::FieldValue value{bits};
        for (const char16_t separator : {u'.', u','}) {
            const auto text = kv::toFieldText(value, kv::FieldType::F32, separator);
            const auto back = kv::parseFieldText(text, kv::FieldType::F32, separator);
            const float f = value.asF32();
            check(back.has_value() == std::isfinite(f));
            if (std::isfinite(f)) {
                const float nearest = std::strtof(asciiWithPeriod(text).c_str(), nullptr);
                check(std::memcmp(&nearest, &back->bits, 4) == 0);
            }
            // Integers round-trip exactly.
            for (const auto type : {kv::FieldType::U8, kv::FieldType::I16}) {
                const kv::FieldValue narrow{type == kv::FieldType::U8 ? (bits & 0xFFu) : (bits & 0xFFFFu)};
                const auto again = kv::parseFieldText(kv::toFieldText(narrow, type, separator), type, separator);
                check(again.has_value() && again->bits == narrow.bits);
            }
        }
    }
    return 0;
}
