// SPDX-License-Identifier: MIT
#pragma once
// gettext PO files, UTF-8: one message per unit.
//
//   #. image                  the image, when not empty (one "#." line per line of it)
//   #, fuzzy                  when fuzzy
//   msgctxt "key"
//   msgid "source"
//   msgstr "translation"
//
// Strings are escaped as gettext's msgcat writes them: \\ \" \n \t; the other control characters
// (U+0001 to U+001F, U+007F) go in as they are. A string with a line break before its end, or too
// long for one line of 79 columns, is written as "" followed by one line per piece, each ending
// after a \n or after a space.
//
// Line breaks. A source's breaks are written as \n whatever they are (gettext's tools warn at
// every \r); when it holds a CR, an extracted comment names them ("#. line breaks: CR LF" when
// all are of one kind, else each in order: "#. line breaks: CR LF, LF, CR") and the reader
// restores them, so the source comes back exactly. The reader restores them in a msgstr without
// CR as well (all of its breaks for one kind, else when it has as many breaks as the list), and
// the writer writes a translation with LF breaks where that gives it back; a CR that the comment
// cannot restore, and a key's, is written \r.
//
// Two rules make every text representable for gettext's tools (msgfmt --check, msgmerge and
// msgcat accept and keep the file):
// - An empty source is a msgctxt with an empty msgid. Only an entry without msgctxt and with an
//   empty msgid is the header entry, so an empty text keeps its own message.
// - gettext refuses U+0004 (its context separator) anywhere: the writer puts U+2404 SYMBOL FOR
//   END OF TRANSMISSION in its place in key, source and translation, and the reader turns every
//   U+2404 there back into U+0004. (A text holding U+2404 itself thus reads back as U+0004;
//   Windows-1251 has no U+2404.)
#include "interchange/translation_unit.h"
#include "io/expected.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::interchange {

// Reads the messages of a PO file in file order; a UTF-8 byte-order mark is skipped. It reads the
// whole grammar: comments of every kind ("# ", "#.", "#:", "#," flags, where "fuzzy" sets fuzzy),
// "#|" previous strings (checked, then dropped), strings continued on the next lines or after a
// backslash at the end of a line, every C escape (octal and hex escapes give bytes, and the
// result must be UTF-8), obsolete "#~" entries (ignored, with the comments before them). The
// header entry is not a unit; a header whose Content-Type names a charset other than UTF-8 is
// refused. A message without msgctxt has the key "". Units' line is the line of their msgctxt
// (or msgid). Refused: plural forms (msgid_plural, msgstr[N]), domain directives, malformed
// UTF-8, anything outside the grammar, each with the line and byte column where it stands.
// Keys are not checked: two units may share a key, and the caller decides about that.
kv::Expected<std::vector<TranslationUnit>, ParseError> readPo(std::string_view bytes);

// What the header entry says: the project (the database's file name), the language of the
// translations and that of the source texts (language codes; empty when not known).
struct PoHeader {
    std::string projectId{};
    std::string language{};
    std::string sourceLanguage{};
};

// A PO file: a header entry (Project-Id-Version, PO-Revision-Date, Last-Translator and
// Language-Team left empty for the translator's program, Language, MIME-Version, Content-Type
// with charset=UTF-8, Content-Transfer-Encoding: 8bit, X-Source-Language when known), then one
// message per unit. LF line ends. The texts are UTF-8 (a byte that is not goes in as it is).
std::string writePo(std::span<const TranslationUnit> units, const PoHeader& header);

// writePo's bytes built message by message, for a caller that has no units to hand: the header
// first, then one add per message, all into one buffer (expectedSize: about the texts' bytes).
class PoWriter {
public:
    explicit PoWriter(const PoHeader& header, std::size_t expectedSize = 0);
    void add(std::string_view key, std::string_view source, std::string_view translation, std::string_view image,
             bool fuzzy);
    std::string take() && { return std::move(out_); }

private:
    std::string out_;
    std::string scratch_;  // one string escaped, reused
};

} // namespace kv::interchange
