// SPDX-License-Identifier: MIT
#pragma once
// Texts that exchange files get wrong: line breaks of every kind, quotes, backslashes, control
// characters, every character of a decoded Windows-1251 text, long lines.
#include "interchange/translation_unit.h"

#include <ostream>
#include <string>
#include <vector>

namespace kv::interchange {
// How a failing test shows a unit: its fields, control characters escaped.
void PrintTo(const TranslationUnit& unit, std::ostream* out);
} // namespace kv::interchange

namespace kvtest {

struct NamedText {
    std::string name;
    std::string text;  // UTF-8
};

std::vector<NamedText> awkwardTexts();

// Every character that decoding Windows-1251 bytes 1 to 255 gives, in byte order, as UTF-8.
std::string everyCp1251Character();

// U+0001 to U+FFFF without the surrogates, as UTF-8; then a few characters past U+FFFF.
std::string everyCharacter();

// One unit per awkward text: the text as source and translation, the key its name, a few of
// them fuzzy, every third one with an image name.
std::vector<kv::interchange::TranslationUnit> awkwardUnits();

} // namespace kvtest
