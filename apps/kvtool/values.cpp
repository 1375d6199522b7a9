// SPDX-License-Identifier: MIT
#include "values.h"

#include <nlohmann/json.hpp>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

namespace kvtool {

namespace {

constexpr std::uint32_t QuietNaN = 0x7FC00000u;
constexpr std::uint32_t PositiveInf = 0x7F800000u;
constexpr std::uint32_t NegativeInf = 0xFF800000u;

bool isNaNBits(std::uint32_t bits) { return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0; }

void appendInteger(std::string& out, std::int64_t value)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

// The non-finite single's text, or an empty view for a finite one.
void appendNonFinite(std::string& out, std::uint32_t bits)
{
    if (bits == PositiveInf) {
        out += "Inf";
    } else if (bits == NegativeInf) {
        out += "-Inf";
    } else if (bits == QuietNaN) {
        out += "NaN";
    } else {
        constexpr char Hex[] = "0123456789ABCDEF";
        out += "NaN:0x";
        for (int shift = 28; shift >= 0; shift -= 4)
            out += Hex[(bits >> shift) & 0xF];
    }
}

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
    switch (type) {
    case kv::FieldType::U8: appendInteger(out, value.asU8()); return;
    case kv::FieldType::I16: appendInteger(out, value.asI16()); return;
    case kv::FieldType::F32: break;
    }
    const float single = std::bit_cast<float>(value.bits);
    if (!std::isfinite(single)) {
        if (json)
            out += '"';
        appendNonFinite(out, value.bits);
        if (json)
            out += '"';
        return;
    }
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), single).ptr;
    const std::string_view text(digits.data(), static_cast<std::size_t>(end - digits.data()));
    out += text;
    // Negative zero is written as a decimal, so that it stays a float to any JSON reader.
    if (text == "-0")
        out += ".0";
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
    if (!text.starts_with(Prefix) || text.size() == Prefix.size() || text.size() > Prefix.size() + 8)
        return std::nullopt;
    std::uint32_t bits = 0;
    const char* first = text.data() + Prefix.size();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, bits, 16);
    if (ec != std::errc{} || end != last || !isNaNBits(bits))
        return std::nullopt;
    return bits;
}

kv::Expected<kv::FieldValue, std::string> valueFromNumber(std::string_view text, kv::FieldType type)
{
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
        out += Hex[b >> 4];
        out += Hex[b & 0xF];
    }
    return out;
}

} // namespace kvtool
