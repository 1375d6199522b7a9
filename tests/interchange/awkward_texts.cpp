// SPDX-License-Identifier: MIT
#include "awkward_texts.h"

#include "interchange/utf8.h"

#include <ostream>
#include "text/cp1251.h"

namespace kv::interchange {

namespace {

// Writes the text in quotes for a failure message. A quote or backslash gets a backslash before it
// and control bytes become two hex digits, so 0x1B shows as \x1B; bytes from 0x80 up go out
// unchanged, which keeps Cyrillic readable.
void printText(std::ostream& out, const std::string& text)
{
    constexpr char digits[] = "0123456789ABCDEF";
    constexpr std::size_t shown = 160;
    out << '"';
    // The limit counts bytes, not characters, so the last character shown may be cut in half.
    // substr shortens the count by itself when the text has fewer than 160 bytes.
    for (const char c : std::string_view(text).substr(0, shown)) {
        // Where char is signed, a byte of a Cyrillic letter is negative; without the cast it would
        // pass the test for b < 0x20 and give a negative index into digits.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out << '\\' << c;
        else if (b < 0x20 || b == 0x7F)
            out << "\\x" << digits[b >> 4] << digits[b & 15];
        else
            out << c;
    }
    out << '"';
    if (text.size() > shown)
        out << "... (" << text.size() << " bytes)";
}

} // namespace

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of TranslationUnit; elsewhere a failing comparison would fall back to GoogleTest's own way of
// printing.
void PrintTo(const TranslationUnit& unit, std::ostream* out)
{
    *out << "{key ";
    printText(*out, unit.key);
    *out << ", source ";
    printText(*out, unit.source);
    *out << ", translation ";
    printText(*out, unit.translation);
    *out << ", image ";
    printText(*out, unit.image);
    *out << (unit.fuzzy ? ", fuzzy" : "") << ", line " << unit.line << "}";
}

} // namespace kv::interchange

namespace kvtest {

std::string everyCp1251Character()
{
    std::vector<std::byte> bytes;
    // The counter is an int because an unsigned char could not reach 256 and the loop would not
    // end.
    for (int b = 1; b < 256; ++b)
        bytes.push_back(static_cast<std::byte>(b));
    return kv::interchange::toUtf8(kv::decodeCp1251(bytes));
}

std::string everyCharacter()
{
    std::u16string all;
    // A char16_t counter would wrap from 0xFFFF to 0 and loop forever. The surrogates are left out
    // since a lone one is no character and has no valid UTF-8 form.
    for (char32_t c = 1; c <= 0xFFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back(static_cast<char16_t>(c));
    // The three appended sequences are U+10000, U+1F600 and U+10FFFF, which take four bytes each
    // in UTF-8 and include the first and the last code point past U+FFFF.
    return kv::interchange::toUtf8(all) + "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
}

std::vector<NamedText> awkwardTexts()
{
    std::string longCyrillic;
    for (int i = 0; i < 40; ++i)
        longCyrillic += "Миссия номер " + std::to_string(i) + ", ";
    // The order matters: awkwardUnits() derives key, fuzzy mark and image from the position, so a
    // text put in the middle shifts these for all that follow. The name "plain" is also looked for
    // by the Python test.
    return {
        {"plain", "Go to the harbour."},
        {"cyrillic", "Отвезите груз в порт, быстро!"},
        {"crlf", "Line one\r\nLine two\r\n"},
        {"lf", "Line one\nLine two\n"},
        {"lone-cr", "one\rtwo\r"},
        {"mixed-breaks", "\r\n\n\r\r\n"},
        {"empty", ""},
        {"only-break", "\n"},
        {"quotes", "\"Quoted\" and \"\"doubled\"\" and a lone \" here"},
        {"backslashes", "C:\\path\\n\\\\server\\ ends with \\"},
        {"backslash-n-break", "\\\n\\n\n"},
        {"tabs", "\tcol1\tcol2\t"},
        {"spaces", "  leading and trailing  "},
        {"commas", ",a,,b,"},
        {"po-syntax", "msgid \"x\"\n#. not a comment\nmsgstr \"y\"\n#, fuzzy"},
        {"csv-syntax", "key,image,source,translation\r\n\"a\",b"},
        {"controls", "\x01\x02\x03\x05\x06\a\b\x0E\x1B\x1F\x7F\f\v"},
        {"eot", "\x04 alone and \x04\x04 twice"},
        {"c1-and-nbsp", "\xC2\x98\xC2\xA0\xC2\xAD"},
        {"bom-character", "\xEF\xBB\xBFstarts with U+FEFF"},
        {"every-cp1251", everyCp1251Character()},
        {"long-cyrillic", longCyrillic},
        {"long-word", std::string(300, 'x')},
        {"long-lines", longCyrillic + "\r\n" + std::string(100, 'y') + " " + std::string(100, 'z') + "\r\n"},
    };
}

std::vector<kv::interchange::TranslationUnit> awkwardUnits()
{
    std::vector<kv::interchange::TranslationUnit> units;
    int n = 0;
    for (const auto& [name, text] : awkwardTexts()) {
        kv::interchange::TranslationUnit unit;
        // The number makes the key unique and the name tells which text failed: the seventh text
        // gets "5006.empty".
        unit.key = std::to_string(5000 + n) + "." + name;
        unit.source = text;
        unit.translation = text;
        // Fuzzy are positions 1, 5, 9 and so on, images go to 0, 3, 6 and so on; the two patterns
        // overlap at 9 and 21, so both marks also occur together.
        unit.fuzzy = n % 4 == 1;
        if (n % 3 == 0)
            unit.image = "mission" + std::to_string(n) + ".tga";
        units.push_back(unit);
        ++n;
    }
    return units;
}

} // namespace kvtest
