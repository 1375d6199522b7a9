// SPDX-License-Identifier: MIT
#include "klz/tree_patch_text.h"

#include "interchange/json_text.h"
#include "klz/field_tables.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

namespace kv::klz {

namespace {

// Writes field differences as one JSON text. klzPatchText emits the header with both paths, then
// one object per field difference, whose kind and row pick the FieldSpec that names the field and
// gives its type. That type tells appendFieldJson how to read the raw bits of both values.
// Everything is appended to a single string, so order of calls is order of output.
constexpr std::uint32_t QuietNaN = 0x7FC00000u;
constexpr std::uint32_t PositiveInf = 0x7F800000u;
constexpr std::uint32_t NegativeInf = 0xFF800000u;

void appendInteger(std::string& out, std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

} // namespace

void appendFieldJson(std::string& out, FieldValue value, FieldType type)
{
    switch (type) {
    case FieldType::U8: appendInteger(out, value.asU8()); return;
    case FieldType::I16: appendInteger(out, value.asI16()); return;
    case FieldType::F32: break;
    }
    const float single = std::bit_cast<float>(value.bits);
    if (!std::isfinite(single)) {
        // Bits are compared, not floats, because a NaN equals nothing and its payload must
        // survive: 0xFFC00000 becomes "NaN:0xFFC00000".
        if (value.bits == PositiveInf) {
            out += "\"Inf\"";
        } else if (value.bits == NegativeInf) {
            out += "\"-Inf\"";
        } else if (value.bits == QuietNaN) {
            out += "\"NaN\"";
        } else {
            constexpr char Hex[] = "0123456789ABCDEF";
            out += "\"NaN:0x";
            for (int shift = 28; shift >= 0; shift -= 4)
                out += Hex[(value.bits >> shift) & 0xF];
            out += '"';
        }
        return;
    }
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), single).ptr;
    const std::string_view text(digits.data(), static_cast<std::size_t>(end - digits.data()));
    out += text;
    // Testing the text singles out minus zero; as floats, -0.0 and 0.0 compare equal.
    if (text == "-0")
        out += ".0";
}

std::string klzPatchText(std::span<const TreeDifference> differences, const std::filesystem::path& a,
                         const std::filesystem::path& b)
{
    std::string out = "{\"kvtool\":\"klz patch\"";
    interchange::appendJsonPaths(out, a, b);
    out += ",\"changes\":[";
    bool first = true;
    for (const TreeDifference& d : differences) {
        // Other differences are skipped, so a list without field differences gives an empty array.
        if (d.what != TreeDifference::What::Field)
            continue;
        const FieldSpec& field = fieldTable(d.kind)[d.row];
        out += first ? "\n{" : ",\n{";
        first = false;
        out += "\"object\":";
        appendInteger(out, d.object);
        out += ",\"kind\":\"";
        // Kind words and field names go in unescaped, so they must hold no quotes or backslashes.
        out += kindWord(d.kind);
        out += "\",\"record\":";
        appendInteger(out, d.record);
        out += ",\"field\":\"";
        out += field.name;
        out += "\",\"from\":";
        appendFieldJson(out, d.valueA, field.type);
        out += ",\"to\":";
        appendFieldJson(out, d.valueB, field.type);
        out += '}';
    }
    out += first ? "]}\n" : "\n]}\n";
    return out;
}

} // namespace kv::klz
