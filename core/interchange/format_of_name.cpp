// SPDX-License-Identifier: MIT
#include "interchange/format_of_name.h"

#include <string>
#include <string_view>
#include <vector>

namespace kv::interchange {

// Reads two facts off a file's name without opening the file: the exchange format from its
// extension, and a language code from the end of its stem. The two lookups are independent, keep
// no state, and answer with an empty result instead of an error. Case is folded for ASCII letters
// alone, so the locale plays no part.
std::optional<ExchangeFormat> formatOfName(const std::filesystem::path& name)
{
    // Extensions are ASCII: compared by their UTF-16 units, folded to lower case.
    std::u16string extension = name.extension().u16string();
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    if (extension == u".po" || extension == u".pot")
        return ExchangeFormat::Po;
    if (extension == u".csv" || extension == u".txt")
        return ExchangeFormat::Csv;
    if (extension == u".xlsx")
        return ExchangeFormat::Workbook;
    // A bare ".po" ends here too: its leading dot begins the stem, so the extension is empty.
    return std::nullopt;
}

namespace {

// ISO 639-1.
constexpr std::string_view LanguageCodes =
    "aa ab ae af ak am an ar as av ay az ba be bg bh bi bm bn bo br bs ca ce ch co cr cs cu cv cy da de dv dz ee "
    "el en eo es et eu fa ff fi fj fo fr fy ga gd gl gn gu gv ha he hi ho hr ht hu hy hz ia id ie ig ii ik io is "
    "it iu ja jv ka kg ki kj kk kl km kn ko kr ks ku kv kw ky la lb lg li ln lo lt lu lv mg mh mi mk ml mn mr ms "
    "mt my na nb nd ne ng nl nn no nr nv ny oc oj om or os pa pi pl ps pt qu rm rn ro ru rw sa sc sd se sg si sk "
    "sl sm sn so sq sr ss st su sv sw ta te tg th ti tk tl tn to tr ts tt tw ty ug uk ur uz ve vi vo wa wo xh yi "
    "yo za zh zu";

bool isLetters(std::string_view text)
{
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

std::string folded(std::string_view text, bool upper)
{
    std::string out(text);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool isLanguageCode(std::string_view text)
{
    if (text.size() != 2 || !isLetters(text))
        return false;
    const std::string code = folded(text, false);
    // Each code takes three places, two letters and a space, so the steps land on code starts (0,
    // 3, 6) and never match across two codes. The last code has no space after it, hence the bound
    // at + 2.
    for (std::size_t at = 0; at + 2 <= LanguageCodes.size(); at += 3)
        if (LanguageCodes.substr(at, 2) == code)
            return true;
    return false;
}

} // namespace

std::string languageOfName(const std::filesystem::path& name)
{
    const std::u16string stem16 = name.stem().u16string();
    std::string stem;
    // One unit outside ASCII anywhere in the stem gives the empty result; below 0x80 the cast to
    // char loses nothing.
    for (const char16_t c : stem16) {
        if (c >= 0x80)
            return {};
        stem.push_back(static_cast<char>(c));
    }
    // The parts are views into stem, which must stay unchanged while they are used. Even an empty
    // stem yields one part, so parts.back() exists.
    std::vector<std::string_view> parts;
    std::string_view rest(stem);
    for (;;) {
        const std::size_t at = rest.find_first_of("_-.");
        parts.push_back(rest.substr(0, at));
        if (at == std::string_view::npos)
            break;
        rest.remove_prefix(at + 1);
    }
    // A region is written in capitals after the language ("pt_BR"): "BR" alone would be Breton.
    const std::string_view last = parts.back();
    const bool capitals = last.size() == 2 && isLetters(last) && folded(last, true) == last;
    // The region itself is not looked up, just its form. "PT-BR" gives "pt_BR", whatever the
    // separator was; in "textdb_RU" the part before is no language code, so RU is taken as the
    // language below.
    if (parts.size() >= 2 && capitals && isLanguageCode(parts[parts.size() - 2]))
        return folded(parts[parts.size() - 2], false) + "_" + std::string(last);
    if (isLanguageCode(last))
        return folded(last, false);
    return {};
}

} // namespace kv::interchange
