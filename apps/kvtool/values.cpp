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
    // "-0" would read back as the integer 0 and lose its sign.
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

std::string utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = byte(i);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const unsigned char next = byte(i + static_cast<std::size_t>(k));
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || c < Least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(length);
    }
    return out;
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
