// SPDX-License-Identifier: MIT
#include "textdb/translation_text.h"

#include "interchange/utf8.h"
#include "text/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace kv::textdb {

// Compacts the text in place: to never passes i, so nothing is overwritten before it is read. Only
// a CR directly before an LF is dropped; "a\r\nb\rc" becomes "a\nb\rc" and keeps its lone CR.
std::string withLfBreaks(std::string text)
{
    if (text.find('\r') == std::string::npos)
        return text;
    std::size_t to = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        text[to++] = text[i];
    }
    text.resize(to);
    return text;
}

namespace {

// Each byte's character as UTF-8 (at most 3 bytes), from the one Windows-1251 table.
struct Utf8Table {
    std::array<std::array<char, 3>, 256> bytes{};
    std::array<std::uint8_t, 256> length{};
    Utf8Table()
    {
        for (int b = 0; b < 256; ++b) {
            const std::string utf8 = interchange::toUtf8(std::u16string(1, decodeCp1251(static_cast<std::byte>(b))));
            length[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(utf8.size());
            std::copy(utf8.begin(), utf8.end(), bytes[static_cast<std::size_t>(b)].begin());
        }
    }
};

} // namespace

// Decodes one character at a time, checks it and encodes it, giving up on the whole text at the
// first that fails. Breaks are expected as LF: a CR is copied like any other character, so CR LF
// in the text with a CR LF lineBreak would come out as CR CR LF.
std::optional<std::vector<std::byte>> encodeWithBreak(std::string_view text, std::u16string_view lineBreak)
{
    std::vector<std::byte> out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        std::size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            // For example, D0 9F gives 0x10 << 6 | 0x1F = U+041F, which the code page stores as
            // the one byte CF.
            cp = (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            length = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            cp = (static_cast<char32_t>(c & 0x0F) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3F);
            length = 3;
        } else {
            // Reached by a stray continuation byte, by a sequence cut off at the end and by
            // four-byte sequences, whose characters lie outside the code page.
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return std::nullopt;
        // Refuses characters written longer than needed, surrogates, and zero, which would end the
        // stored text early.
        if ((length == 2 && cp < 0x80) || (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || cp == 0)
            return std::nullopt;
        i += length;
        if (cp == U'\n') {
            for (const char16_t b : lineBreak)
                out.push_back(static_cast<std::byte>(b));
            continue;
        }
        // A character the code page lacks comes back as '?', so a '?' that was not one in the text
        // means the character would be lost.
        const std::byte b = cp < 0x80 ? static_cast<std::byte>(cp) : encodeCp1251(static_cast<char16_t>(cp));
        if (b == std::byte{'?'} && cp != U'?')
            return std::nullopt;
        out.push_back(b);
    }
    return out;
}

std::string_view storedUtf8(std::span<const std::byte> text, std::string& scratch)
{
    static const Utf8Table table;
    const auto* raw = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t ascii = 0;
    // Looks at eight bytes at once for a set top bit; memcpy allows the read at any address. The
    // loop after it finds the exact end of the ASCII run, including a tail shorter than eight
    // bytes.
    for (std::uint64_t eight = 0; ascii + 8 <= n; ascii += 8) {
        std::memcpy(&eight, raw + ascii, 8);
        if ((eight & 0x8080808080808080u) != 0)
            break;
    }
    while (ascii < n && raw[ascii] < 0x80)
        ++ascii;
    // This view shares the caller's bytes, so it holds no longer than they do.
    if (ascii == n)
        return {reinterpret_cast<const char*>(raw), n};
    // Three bytes for each stored byte cover the worst case. At least doubling keeps a series of
    // slowly growing texts from resizing each time, and resizing ends views returned earlier from
    // the same scratch.
    if (scratch.size() < n * 3)
        scratch.resize(std::max(n * 3, scratch.size() * 2));
    char* out = scratch.data();
    std::memcpy(out, raw, ascii);
    out += ascii;
    for (std::size_t i = ascii; i < n; ++i) {
        const unsigned char b = raw[i];
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            continue;
        }
        // Copies a fixed three bytes and then advances by the real length, so the next character
        // overwrites the surplus. The room of n * 3 covers this for the last byte too.
        std::memcpy(out, table.bytes[b].data(), 3);
        out += table.length[b];
    }
    return {scratch.data(), static_cast<std::size_t>(out - scratch.data())};
}

std::string storedUtf8(std::span<const std::byte> text)
{
    std::string scratch;
    return std::string(storedUtf8(text, scratch));
}

// Walks both texts together, at in the UTF-8 and i in the stored bytes, decoding one stored byte
// at a time. Stored "a\r\nb" equals "a\nb": the CR is skipped, then LF and "b" match.
bool equalsStored(std::string_view utf8, std::span<const std::byte> stored)
{
    static const Utf8Table table;
    // The usual case, an ASCII text the same byte for byte, in one comparison.
    if (utf8.size() == stored.size() && std::memcmp(utf8.data(), stored.data(), stored.size()) == 0) {
        // Equal bytes prove equal texts only for ASCII: D0 9F is one character in UTF-8 but two in
        // the stored text. With a high bit set, the slow comparison decides.
        std::uint64_t high = 0;
        for (const char c : utf8)
            high |= static_cast<unsigned char>(c);
        if ((high & 0x80) == 0)
            return true;
    }
    std::size_t at = 0;
    const auto crBeforeLf = [](auto&& byteAt, std::size_t i, std::size_t size) {
        return byteAt(i) == '\r' && i + 1 < size && byteAt(i + 1) == '\n';
    };
    const auto utf8At = [&](std::size_t i) { return utf8[i]; };
    const auto storedAt = [&](std::size_t i) { return static_cast<char>(stored[i]); };
    // The run of plain ASCII both share, without CR, compared byte for byte first.
    std::size_t i = 0;
    const auto* raw = reinterpret_cast<const unsigned char*>(stored.data());
    // Stops at a CR because the loop below has to see whether an LF follows it.
    while (i < stored.size() && at < utf8.size() && raw[i] < 0x80 && raw[i] != '\r' &&
           static_cast<unsigned char>(utf8[at]) == raw[i])
        ++i, ++at;
    for (; i < stored.size(); ++i) {
        if (crBeforeLf(storedAt, i, stored.size()))
            continue;
        if (at < utf8.size() && crBeforeLf(utf8At, at, utf8.size()))
            ++at;
        const auto b = static_cast<std::size_t>(stored[i]);
        // A lone CR is a break too: programs that know only LF give it as LF.
        if (b == '\r' && at < utf8.size() && utf8[at] == '\n') {
            ++at;
            continue;
        }
        const std::size_t length = b < 0x80 ? 1 : table.length[b];
        const char* bytes = b < 0x80 ? nullptr : table.bytes[b].data();
        if (at + length > utf8.size())
            return false;
        if (bytes == nullptr ? utf8[at] != static_cast<char>(b) : std::memcmp(utf8.data() + at, bytes, length) != 0)
            return false;
        at += length;
    }
    if (at < utf8.size() && crBeforeLf(utf8At, at, utf8.size()))
        ++at;
    // UTF-8 text left over means that it is longer than the stored text.
    return at == utf8.size();
}

// Nothing is returned when the stored text has no CR or only CR LF breaks. For a mixed text,
// "a\r\nb\nc\rd" turns "x\ny\nz\nw" into "x\r\ny\nz\rw".
std::optional<std::string> withBreaksOf(std::string_view translation, std::span<const std::byte> stored)
{
    const std::string_view text(reinterpret_cast<const char*>(stored.data()), stored.size());
    if (text.find('\r') == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> breaks;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            breaks.push_back("\r\n"), ++i;
        else if (text[i] == '\r')
            breaks.push_back("\r");
        else if (text[i] == '\n')
            breaks.push_back("\n");
    }
    // A CR was found above, so breaks has at least one element and front() is valid.
    const bool oneKind = std::all_of(breaks.begin(), breaks.end(), [&](std::string_view b) { return b == breaks.front(); });
    if (oneKind && breaks.front() == "\r\n")
        return std::nullopt;
    // Mixed breaks are matched one to one, so the counts must agree. With lone CRs only, every LF
    // becomes a CR and the count does not matter.
    if (static_cast<std::size_t>(std::count(translation.begin(), translation.end(), '\n')) != breaks.size() && !oneKind)
        return std::nullopt;
    std::string out;
    out.reserve(translation.size() + breaks.size());
    std::size_t n = 0;
    for (const char c : translation) {
        if (c == '\n')
            out += breaks[oneKind ? 0 : n++];
        else
            out.push_back(c);
    }
    return out;
}

std::string utf8Of(std::u16string_view text)
{
    return interchange::toUtf8(text);
}

char32_t codePoint(std::u16string_view character)
{
    // Two units are taken as a surrogate pair without a check: D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = U+1F600. An empty view gives 0.
    if (character.size() == 2)
        return 0x10000 + ((static_cast<char32_t>(character[0]) - 0xD800) << 10) + (character[1] - 0xDC00);
    return character.empty() ? 0 : character[0];
}

} // namespace kv::textdb
