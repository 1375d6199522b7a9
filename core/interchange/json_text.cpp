// SPDX-License-Identifier: MIT
#include "interchange/json_text.h"

namespace kv::interchange {

namespace {

// Builds pieces of JSON and hex text. The append functions add to the caller's buffer and leave
// the braces around them to the caller; paths pass through the same string escaping as other text.
// The input is not validated, so it must already be UTF-8.
constexpr char Hex[] = "0123456789abcdef";

} // namespace

void appendJsonString(std::string& out, std::string_view utf8Text)
{
    out += '"';
    for (const char c : utf8Text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += Hex[static_cast<unsigned char>(c) >> 4];
                out += Hex[static_cast<unsigned char>(c) & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendJsonPaths(std::string& out, const std::filesystem::path& a, const std::filesystem::path& b)
{
    const auto utf8 = [](const std::filesystem::path& path) {
        // make_preferred changes the path in place, so it works on a copy.
        const std::u8string text = std::filesystem::path(path).make_preferred().u8string();
        return std::string(text.begin(), text.end());
    };
    // The leading comma requires a member already written before it in the object.
    out += ",\"a\":";
    appendJsonString(out, utf8(a));
    out += ",\"b\":";
    appendJsonString(out, utf8(b));
}

std::string hexText(std::span<const std::byte> bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::byte b : bytes) {
        out += Hex[static_cast<unsigned>(b) >> 4];
        out += Hex[static_cast<unsigned>(b) & 0xF];
    }
    return out;
}

} // namespace kv::interchange
