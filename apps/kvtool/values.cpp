// SPDX-License-Identifier: MIT
#include "values.h"

#include "klz/tree_patch_text.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace kvtool {

namespace {

// In a single, exponent bits all set mean infinity when the fraction is zero and NaN otherwise;
// the top bit is the sign.
constexpr std::uint32_t QuietNaN = 0x7FC00000u;
constexpr std::uint32_t PositiveInf = 0x7F800000u;
constexpr std::uint32_t NegativeInf = 0xFF800000u;

// 0x7F800000 is infinity and fails the fraction test, 0x7F800001 passes. The sign bit is not
// looked at, so 0xFFC00000 is a NaN too.
bool isNaNBits(std::uint32_t bits) { return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0; }

} // namespace

const char* typeName(kv::FieldType type)
{
    switch (type) {
    case kv::FieldType::U8: return "U8";
    case kv::FieldType::I16: return "I16";
    case kv::FieldType::F32: return "F32";
    }
    return "?";
}

void appendValue(std::string& out, kv::FieldValue value, kv::FieldType type, bool json)
{
    // The string may already hold other output; this marks where the new value begins, so that
    // only its own quotes are removed.
    const std::size_t start = out.size();
    kv::klz::appendFieldJson(out, value, type);
    // Plain text: a non-finite single without its quotes.
    if (!json && out.size() > start && out[start] == '"') {
        out.pop_back();
        out.erase(start, 1);
    }
}

std::string valueText(kv::FieldValue value, kv::FieldType type, bool json)
{
    std::string out;
    appendValue(out, value, type, json);
    return out;
}

std::optional<std::uint32_t> nonFiniteBits(std::string_view text)
{
    if (text == "Inf" || text == "+Inf")
        return PositiveInf;
    if (text == "-Inf")
        return NegativeInf;
    if (text == "NaN")
        return QuietNaN;
    constexpr std::string_view Prefix = "NaN:0x";
    // Takes one to eight hex digits, which is as much as 32 bits can hold.
    if (!text.starts_with(Prefix) || text.size() == Prefix.size() || text.size() > Prefix.size() + 8)
        return std::nullopt;
    std::uint32_t bits = 0;
    const char* first = text.data() + Prefix.size();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, bits, 16);
    // All characters must be digits, so NaN:0x7FC0000G is refused, and the bits must be a NaN:
    // NaN:0x3F800000 is the number 1 and is refused as well.
    if (ec != std::errc{} || end != last || !isNaNBits(bits))
        return std::nullopt;
    return bits;
}

kv::Expected<kv::FieldValue, std::string> valueFromNumber(std::string_view text, kv::FieldType type)
{
    // Widened one character at a time, which is enough for the ASCII characters of a JSON number.
    const std::u16string wide(text.begin(), text.end());
    auto value = kv::parseFieldText(wide, type, u'.');
    if (value)
        return *value;
    if (value.error().refusal == kv::FieldTextRefusal::OutOfRange)
        return kv::unexpected(std::string("out of range: ") + typeName(type) + " holds " +
                              utf8(kv::fieldRangeText(type, u'.')));
    return kv::unexpected(std::string("not a number"));
}

void appendJsonString(std::string& out, std::string_view utf8Text)
{
    // Replacement instead of an exception for bytes that are no UTF-8.
    out += nlohmann::json(std::string(utf8Text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string hexOf(const std::byte* data, std::size_t size)
{
    constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned>(data[i]);
        // Both halves of the byte are written, high one first, so 0x0A becomes "0a" and the result
        // is exactly twice as long as the input.
        out += Hex[b >> 4];
        out += Hex[b & 0xF];
    }
    return out;
}

} // namespace kvtool
