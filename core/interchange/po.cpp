// SPDX-License-Identifier: MIT
#include "interchange/po.h"

#include "interchange/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <optional>
#include <utility>

namespace kv::interchange {

namespace {

// gettext refuses U+0004 (its context separator) in every string, so a text holding it is
// written with U+2404 SYMBOL FOR END OF TRANSMISSION in its place and read back as U+0004.
constexpr char Eot = '\x04';
// It is three bytes long, so it fits the four-byte slot of the Escape table below, which writes it
// on the way out.
constexpr std::string_view EotSymbol = "\xE2\x90\x84";
// readPo drops this mark from the front of its input; PoWriter starts its output directly with the
// header entry.
constexpr std::string_view Bom = "\xEF\xBB\xBF";

// Lines longer than this are continued on the next line, as gettext's tools write them.
constexpr std::size_t PageWidth = 79;

// The ranges are spelled out so that the answer does not depend on the locale, and bytes from 0x80
// up are no part of a keyword.
bool isIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool isIdentifierChar(char c)
{
    return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

// Gives -1 for a byte that is no hex digit; escape() uses the sign to find where the digits of a
// \x sequence end.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The high four bits pick the first digit and the low four the second: 0xC3 gives digits[12] and
// digits[3], so "0xC3".
std::string hexByte(unsigned char b)
{
    constexpr char digits[] = "0123456789ABCDEF";
    return {'0', 'x', digits[b >> 4], digits[b & 15]};
}

// A word of the file quoted in a message, cut short when it is long.
std::string quoted(std::string_view word)
{
    constexpr std::size_t limit = 40;
    if (word.size() <= limit)
        return "'" + std::string(word) + "'";
    return "'" + std::string(word.substr(0, limit)) + "...'";
}

// Only A to Z change and the length stays the same, so an offset found in the result is valid in
// the original text too. headerCharset relies on that.
std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The search goes on behind each match in the old text, so a replacement is not searched again.
// from must not be empty, as start would then stop advancing.
void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (text.find(from) == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out.append(to);
        start = at + from.size();
    }
    out.append(text, start);
    text = std::move(out);
}

// A source's line breaks go into msgid as \n, each CR LF and each lone CR too (gettext's tools
// warn at every \r); an extracted comment "line breaks: " names them, so the reader restores
// the source exactly: one kind ("CR LF", "CR") when all its breaks are of that kind, else each
// break in order ("CR LF, LF, CR"). A source without CR needs no comment.
constexpr std::string_view BreakNote = "line breaks: ";

std::string_view breakName(std::string_view lineBreak)
{
    return lineBreak == "\r\n" ? "CR LF" : lineBreak == "\r" ? "CR" : "LF";
}

// The breaks of text in order, and text with each of them as LF.
std::string breaksAsLf(std::string_view text, std::vector<std::string_view>& breaks)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            breaks.push_back("\r\n");
            ++i;
        } else if (c == '\r') {
            breaks.push_back("\r");
        } else if (c == '\n') {
            breaks.push_back("\n");
        } else {
            out.push_back(c);
            continue;
        }
        out.push_back('\n');
    }
    return out;
}

// Whether every break is of the first one's kind (the comment then names that kind once).
bool oneKind(const std::vector<std::string_view>& breaks)
{
    return std::all_of(breaks.begin(), breaks.end(), [&](std::string_view b) { return b == breaks.front(); });
}

// The comment's text for these breaks.
std::string breakNote(const std::vector<std::string_view>& breaks)
{
    std::string note(BreakNote);
    const bool single = oneKind(breaks);
    for (std::size_t i = 0; i < (single ? 1 : breaks.size()); ++i) {
        if (i > 0)
            note += ", ";
        note += breakName(breaks[i]);
    }
    return note;
}

// The breaks a comment names, or nothing when it names something else.
std::optional<std::vector<std::string>> parseBreakNote(std::string_view note)
{
    std::vector<std::string> breaks;
    while (!note.empty()) {
        const std::size_t comma = note.find(", ");
        const std::string_view name = note.substr(0, comma);
        if (name == "CR LF")
            breaks.emplace_back("\r\n");
        else if (name == "CR")
            breaks.emplace_back("\r");
        else if (name == "LF")
            breaks.emplace_back("\n");
        else
            return std::nullopt;
        if (comma == std::string_view::npos)
            break;
        note.remove_prefix(comma + 2);
    }
    if (breaks.empty())
        return std::nullopt;
    return breaks;
}

// The source with its LF breaks restored as the comment names them: all of them for one kind,
// each in order for a list as long as its breaks; otherwise (the source was edited) as it is.
void restoreBreaks(std::string& text, const std::vector<std::string>& breaks)
{
    const auto lfs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (lfs == 0 || (breaks.size() > 1 && breaks.size() != lfs))
        return;
    std::string out;
    out.reserve(text.size() + lfs);
    std::size_t n = 0;
    for (const char c : text) {
        if (c == '\n')
            out += breaks[breaks.size() == 1 ? 0 : n++];
        else
            out.push_back(c);
    }
    text = std::move(out);
}

// The charset named in a header's Content-Type field, or nothing when there is none.
std::optional<std::string> headerCharset(std::string_view header)
{
    std::size_t start = 0;
    // With <= an empty last line is looked at as well; the loop still ends, because end is then
    // the size and start becomes one more.
    while (start <= header.size()) {
        std::size_t end = header.find('\n', start);
        if (end == std::string_view::npos)
            end = header.size();
        const std::string line = asciiLower(header.substr(start, end - start));
        // rfind with position 0 can match only at the start of the line, which makes this a prefix
        // test.
        if (line.rfind("content-type:", 0) == 0) {
            const std::size_t at = line.find("charset=");
            if (at == std::string::npos)
                return std::nullopt;
            // 8 is the length of "charset=". In "Content-Type: text/plain; charset=UTF-8" the
            // match is at 26, so the value runs from 34 up to 39.
            const std::size_t valueStart = at + 8;
            std::size_t valueEnd = valueStart;
            while (valueEnd < line.size() && line[valueEnd] != ' ' && line[valueEnd] != '\t' &&
                   line[valueEnd] != ';' && line[valueEnd] != '\r')
                ++valueEnd;
            // The original spelling, for the message.
            return std::string(header.substr(start + valueStart, valueEnd - valueStart));
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The first quote, backslash or LF at or after from, or npos; eight bytes at a time.
std::size_t stringStop(std::string_view text, std::size_t from)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t x = 0;
        std::memcpy(&x, text.data() + i, 8);
        if ((hasZero(x ^ ('"' * ones)) | hasZero(x ^ ('\\' * ones)) | hasZero(x ^ ('\n' * ones))) != 0)
            break;
    }
    for (; i < text.size(); ++i)
        if (text[i] == '"' || text[i] == '\\' || text[i] == '\n')
            return i;
    return std::string_view::npos;
}

// Which string of a message is open, that is, which keyword came last. None means that no message
// has begun since the last one was finished.
enum class Field { None, Context, Id, Str };

const char* keywordOf(Field field)
{
    switch (field) {
    case Field::Context: return "msgctxt";
    case Field::Id: return "msgid";
    case Field::Str: return "msgstr";
    case Field::None: break;
    }
    return "";
}

// The flag lets readPo tell a wrong charset from other errors: for a file that is not UTF-8 it
// reports the header's charset rather than the malformed byte.
struct Failure {
    ParseError error;
    bool charset = false;  // the header names a charset other than UTF-8
};

class PoParser {
public:
    // Only a view is kept, so the bytes must outlive the parser.
    explicit PoParser(std::string_view text) : text_(text) {}

    // The units, or the first error.
    std::optional<Failure> run(std::vector<TranslationUnit>& units)
    {
        // Units are appended as their messages are finished. After a failure the vector holds
        // those read before it, and readPo returns the error instead of them.
        units_ = &units;
        while (!failure_) {
            skipBlanks();
            if (pos_ >= text_.size())
                break;
            const char c = text_[pos_];
            if (c == '#')
                comment();
            else if (c == '"')
                string();
            else if (isIdentifierStart(c))
                keyword();
            else
                fail(column(), "unexpected " + describeByte(c) + ": expected a keyword (msgctxt, msgid, msgstr), a quoted string or a comment");
        }
        // The last message is still open here when the file ends right after its msgstr.
        if (!failure_)
            endOfFile();
        return std::move(failure_);
    }

private:
    // A place in the text for an error message, with line and byte column both counted from 1.
    struct Mark {
        std::size_t line = 0;
        std::size_t column = 0;
    };

    Mark here() const { return {line_, pos_ - lineStart_ + 1}; }
    std::size_t column() const { return pos_ - lineStart_ + 1; }

    // The first failure wins. Callers such as beginField() go on after finishMessage() without
    // asking whether it failed, and a later complaint must not replace the real cause.
    void fail(Mark at, std::string message, bool charset = false)
    {
        if (!failure_)
            failure_ = Failure{ParseError{at.line, at.column, std::move(message)}, charset};
    }
    void fail(std::size_t col, std::string message) { fail(Mark{line_, col}, std::move(message)); }

    // Visible ASCII is shown as itself; control bytes and bytes from 0x7F up are shown in hex, so
    // that a message holds no broken characters.
    static std::string describeByte(char c)
    {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x21 && b < 0x7F)
            return std::string("character '") + c + "'";
        return "byte " + hexByte(b);
    }

    // Must be called while pos_ stands on the LF, before it is stepped over, because the next line
    // begins at pos_ + 1.
    void newline()
    {
        ++line_;
        lineStart_ = pos_ + 1;
    }

    // Whitespace between tokens; a line break ends a "#|" line.
    void skipBlanks()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                newline();
                previous_ = false;
            } else if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') {
                return;
            }
            ++pos_;
        }
    }

    // The rest of the line from pos_, without its line break; pos_ stops at the LF.
    std::string_view restOfLine()
    {
        // The LF is left for skipBlanks(), which counts the line and ends a "#|" line. Stepping
        // over it here would put later error positions on the wrong line.
        const std::size_t start = pos_;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        pos_ = end;
        std::string_view line = text_.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }

    // A comment, a "#|" previous string or a "#~" obsolete line ends a message whose msgstr is
    // complete; in the middle of a message it is an error.
    bool commentMayStandHere(Mark at, std::string_view what)
    {
        // The comment belongs to the next message, so the finished one has to be stored first:
        // finishMessage() clears image_ and fuzzy_, and would wipe what this comment sets if it
        // ran later.
        if (field_ == Field::Str && hasString_) {
            finishMessage();
            return true;
        }
        if (field_ == Field::None)
            return true;
        fail(at, std::string(what) + " inside a message: expected " + expectedNext());
        return false;
    }

    // Called only for an unfinished message, so once a string is there and the field is not
    // msgctxt, it can only be msgid.
    std::string expectedNext() const
    {
        if (!hasString_)
            return std::string("a quoted string after ") + keywordOf(field_);
        if (field_ == Field::Context)
            return "msgid after msgctxt";
        return "msgstr after msgid";
    }

    void comment()
    {
        const Mark at = here();
        const char kind = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\n';
        if (kind == '~') {
            // An obsolete message: ignored, line by line, with the comments before it.
            if (commentMayStandHere(at, "an obsolete entry (#~)")) {
                restOfLine();
                image_.clear();
                breaks_.clear();
                sawImage_ = false;
                fuzzy_ = false;
            }
            return;
        }
        if (kind == '|') {
            // A previous string: keywords and strings follow on the line, checked and dropped.
            if (commentMayStandHere(at, "a previous string (#|)")) {
                pos_ += 2;
                previous_ = true;
            }
            return;
        }
        if (previous_) {
            fail(at, "a comment inside a #| line: expected msgctxt, msgid, msgid_plural or a quoted string");
            return;
        }
        if (!commentMayStandHere(at, "a comment"))
            return;
        pos_ += 1;
        if (kind == '.') {
            ++pos_;
            if (pos_ < text_.size() && text_[pos_] == ' ')
                ++pos_;
            // A CR at the end of a comment line is taken for its line break, as the writer
            // writes none there.
            std::string_view line = restOfLine();
            while (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.substr(0, BreakNote.size()) == BreakNote) {
                if (auto breaks = parseBreakNote(line.substr(BreakNote.size()))) {
                    breaks_ = std::move(*breaks);
                    return;
                }
            }
            // Several lines make one text, joined by LF.
            if (sawImage_)
                image_.push_back('\n');
            sawImage_ = true;
            image_.append(line);
        } else if (kind == ',') {
            ++pos_;
            std::string_view flags = restOfLine();
            while (!flags.empty()) {
                const std::size_t comma = flags.find(',');
                std::string_view flag = flags.substr(0, comma);
                while (!flag.empty() && (flag.front() == ' ' || flag.front() == '\t'))
                    flag.remove_prefix(1);
                while (!flag.empty() && (flag.back() == ' ' || flag.back() == '\t' || flag.back() == '\r'))
                    flag.remove_suffix(1);
                if (flag == "fuzzy")
                    fuzzy_ = true;
                if (comma == std::string_view::npos)
                    break;
                flags.remove_prefix(comma + 1);
            }
        } else {
            // Translator comments ("# "), references ("#:") and any other kind.
            restOfLine();
        }
    }

    void keyword()
    {
        // The place is taken before the word is read, so that errors point at its first letter.
        const Mark at = here();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isIdentifierChar(text_[pos_]))
            ++pos_;
        const std::string_view word = text_.substr(start, pos_ - start);
        // A "#|" line leaves field_ alone. It is enough to note that a keyword was seen, so that
        // string() accepts the quoted text after it.
        if (previous_) {
            if (word == "msgctxt" || word == "msgid" || word == "msgid_plural")
                previousHasKeyword_ = true;
            else
                fail(at, "unknown keyword " + quoted(word) + " in a #| line: expected msgctxt, msgid or msgid_plural");
            return;
        }
        // Looks past blanks without moving pos_, so "msgstr[0]" and "msgstr [0]" are both
        // recognised as plural forms and get their own message instead of "unexpected character
        // '['".
        std::size_t after = pos_;
        while (after < text_.size() && (text_[after] == ' ' || text_[after] == '\t'))
            ++after;
        const bool indexed = after < text_.size() && text_[after] == '[';
        if (word == "msgid_plural" || (word == "msgstr" && indexed)) {
            fail(at, "plural forms (" + std::string(word) + (indexed ? "[N]" : "") +
                         ") are not supported: expected one msgstr per message, the texts have no plural forms");
            return;
        }
        if (word == "domain") {
            fail(at, "a domain directive is not supported: expected the messages of one domain");
            return;
        }
        Field next = Field::None;
        if (word == "msgctxt")
            next = Field::Context;
        else if (word == "msgid")
            next = Field::Id;
        else if (word == "msgstr")
            next = Field::Str;
        else {
            fail(at, "unknown keyword " + quoted(word) + ": expected msgctxt, msgid or msgstr");
            return;
        }
        beginField(next, at);
    }

    // Keeps the order of a message: an optional msgctxt, then msgid, then msgstr, each with at
    // least one string. After a complete msgstr, msgctxt or msgid begins the next message, while a
    // second msgstr is refused.
    void beginField(Field next, Mark at)
    {
        if (field_ != Field::None && !hasString_) {
            fail(at, std::string("expected a quoted string after ") + keywordOf(field_) + ", found " + keywordOf(next));
            return;
        }
        // The check above has made sure that the open msgstr has a string. Its escape flag is not
        // saved by closeField(), because finishMessage() reads it directly from highEscape_.
        const bool messageComplete = field_ == Field::Str;
        if (!messageComplete)
            closeField();
        switch (next) {
        case Field::Context:
        case Field::Id:
            if (messageComplete)
                finishMessage();
            else if (field_ == Field::Id || (field_ == Field::Context && next == Field::Context)) {
                fail(at, "expected " + expectedNext() + ", found " + keywordOf(next));
                return;
            }
            // True at the start of the file and after finishMessage(), which sets field_ back to
            // None. The unit's line is thus that of its msgctxt, or of its msgid when there is no
            // msgctxt.
            if (field_ == Field::None)
                messageLine_ = at.line;
            if (next == Field::Context)
                hasContext_ = true;
            break;
        case Field::Str:
            if (field_ != Field::Id) {
                fail(at, field_ == Field::Context ? "expected msgid after msgctxt, found msgstr"
                                                  : "msgstr without msgid: expected msgid before it");
                return;
            }
            strMark_ = at;
            break;
        case Field::None:
            break;
        }
        // The new field is opened only after closeField() has saved the old one's flag and mark,
        // since both are overwritten here.
        field_ = next;
        fieldMark_ = at;
        hasString_ = false;
        highEscape_ = false;
    }

    // Null when no message is open; string() turns that into an error.
    std::string* target()
    {
        switch (field_) {
        case Field::Context: return &context_;
        case Field::Id: return &id_;
        case Field::Str: return &str_;
        case Field::None: break;
        }
        return nullptr;
    }

    void string()
    {
        const Mark open = here();
        std::string* out = &scratch_;
        if (previous_) {
            if (!previousHasKeyword_) {
                fail(open, "a quoted string in a #| line without a keyword: expected msgctxt, msgid or msgid_plural before it");
                return;
            }
            scratch_.clear();
        } else {
            out = target();
            if (!out) {
                fail(open, "a quoted string outside a message: expected msgctxt, msgid or msgstr before it");
                return;
            }
            hasString_ = true;
        }
        ++pos_;
        for (;;) {
            // The bytes up to the next quote, backslash or line break go as they are.
            const std::size_t stop = stringStop(text_, pos_);
            if (stop == std::string_view::npos) {
                fail(open, "end of file inside a quoted string: expected its closing quote");
                return;
            }
            out->append(text_.substr(pos_, stop - pos_));
            pos_ = stop;
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return;
            }
            if (c == '\n') {
                fail(column(), "end of line inside a quoted string: expected its closing quote (a line break in a text is written \\n)");
                return;
            }
            if (!escape(*out))
                return;
        }
    }

    // One escape sequence at pos_ (the backslash); false after an error.
    bool escape(std::string& out)
    {
        // Taken before pos_ moves, so that an error points at the backslash.
        const std::size_t col = column();
        if (pos_ + 1 >= text_.size()) {
            fail(col, "end of file after a backslash: expected an escape sequence and the closing quote");
            return false;
        }
        const char c = text_[pos_ + 1];
        pos_ += 2;
        switch (c) {
        case 'n': out.push_back('\n'); return true;
        case 't': out.push_back('\t'); return true;
        case 'r': out.push_back('\r'); return true;
        case 'a': out.push_back('\a'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'v': out.push_back('\v'); return true;
        case '\\': out.push_back('\\'); return true;
        case '"': out.push_back('"'); return true;
        case '\n':
            // A backslash at the end of a line continues the string on the next one.
            --pos_;
            // newline() works out the start of the next line from pos_, so pos_ has to be back on
            // the LF at this point.
            newline();
            ++pos_;
            return true;
        case '\r':
            // With CR LF after the backslash, pos_ is already on the LF. A CR without an LF leaves
            // the switch and is reported as an unknown escape.
            if (pos_ < text_.size() && text_[pos_] == '\n') {
                newline();
                ++pos_;
                return true;
            }
            break;
        default: break;
        }
        if (c >= '0' && c <= '7') {
            // Takes one to three digits. \303 gives 3 * 64 + 0 * 8 + 3 = 195, the byte 0xC3; \400
            // would be 256 and is refused.
            unsigned value = static_cast<unsigned>(c - '0');
            for (int digits = 1; digits < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++digits)
                value = value * 8 + static_cast<unsigned>(text_[pos_++] - '0');
            if (value > 0xFF) {
                fail(col, "octal escape beyond \\377: expected one byte");
                return false;
            }
            pushByte(out, value);
            return true;
        }
        if (c == 'x') {
            unsigned value = 0;
            const std::size_t first = pos_;
            while (pos_ < text_.size() && hexValue(text_[pos_]) >= 0) {
                // The digits may go on for any length, so the value is held at 0x100: it cannot
                // overflow, and once too large it stays too large for the check below.
                value = std::min(value * 16 + static_cast<unsigned>(hexValue(text_[pos_])), 0x100u);
                ++pos_;
            }
            if (pos_ == first) {
                fail(col, "\\x without a hex digit: expected \\x and one or two hex digits");
                return false;
            }
            if (value > 0xFF) {
                fail(col, "hex escape beyond \\xFF: expected one byte");
                return false;
            }
            pushByte(out, value);
            return true;
        }
        fail(col, "unknown escape sequence \\" + std::string(1, c) +
                      ": expected \\n, \\t, \\r, \\\", \\\\, \\a, \\b, \\f, \\v, an octal or a hex escape");
        return false;
    }

    void pushByte(std::string& out, unsigned value)
    {
        // Two such escapes can form one character, as \303\251 do, so a single byte cannot be
        // judged here. The flag has the whole text checked later.
        if (value >= 0x80)
            highEscape_ = true;
        out.push_back(static_cast<char>(value));
    }

    // The field that a new keyword ends keeps whether its escapes gave bytes >= 0x80: its UTF-8
    // is checked when the message is complete (the file's own bytes were checked before).
    void closeField()
    {
        // field_ must still name the field that ends, so beginField() calls this before it sets
        // the new one.
        if (field_ == Field::Context)
            contextHigh_ = highEscape_, contextMark_ = fieldMark_;
        else if (field_ == Field::Id)
            idHigh_ = highEscape_, idMark_ = fieldMark_;
    }

    void finishMessage()
    {
        // msgstr is the open field; msgctxt and msgid were closed when the next keyword came.
        const bool strHigh = highEscape_;
        highEscape_ = false;
        if (hasContext_ && contextHigh_ && !checkUtf8(context_, contextMark_, Field::Context))
            return;
        if (idHigh_ && !checkUtf8(id_, idMark_, Field::Id))
            return;
        if (strHigh && !checkUtf8(str_, strMark_, Field::Str))
            return;
        if (!hasContext_ && id_.empty()) {
            // The header entry: not a message, but it names the charset.
            const auto charset = headerCharset(str_);
            if (charset) {
                const std::string name = asciiLower(*charset);
                if (name != "utf-8" && name != "utf8" && name != "charset")
                    fail(strMark_, "the header declares charset=" + *charset +
                                       ": expected charset=UTF-8 (msgconv --to-code=UTF-8 converts a file)",
                         true);
            }
        } else {
            // Copied, not moved: the parser's strings keep their room for the next message. The
            // unit is filled where it stays.
            TranslationUnit& unit = units_->emplace_back();
            unit.key = context_;
            unit.source = id_;
            unit.translation = str_;
            unit.image = image_;
            unit.fuzzy = fuzzy_;
            unit.line = messageLine_;
            if (!breaks_.empty()) {
                restoreBreaks(unit.source, breaks_);
                if (unit.translation.find('\r') == std::string::npos)
                    restoreBreaks(unit.translation, breaks_);
            }
            for (std::string* text : {&unit.key, &unit.source, &unit.translation})
                replaceAll(*text, EotSymbol, std::string_view(&Eot, 1));
        }
        resetMessage();
    }

    bool checkUtf8(const std::string& value, Mark at, Field field)
    {
        // The offset counts from 0, with npos for well-formed text; the message counts bytes from
        // 1.
        const std::size_t bad = detail::firstMalformedUtf8(value);
        if (bad == std::string::npos)
            return true;
        fail(at, std::string("the escapes in this ") + keywordOf(field) + " give malformed UTF-8 (byte " +
                     hexByte(static_cast<unsigned char>(value[bad])) + " at byte " + std::to_string(bad + 1) +
                     " of the text): expected UTF-8");
        return false;
    }

    void resetMessage()
    {
        context_.clear();
        id_.clear();
        str_.clear();
        image_.clear();
        breaks_.clear();
        sawImage_ = false;
        fuzzy_ = false;
        hasContext_ = false;
        field_ = Field::None;
        hasString_ = false;
        highEscape_ = contextHigh_ = idHigh_ = false;
        previousHasKeyword_ = false;
    }

    // A msgstr with a string is complete without a line break or blank line after it. A file that
    // stops after msgctxt, msgid or a bare keyword is refused.
    void endOfFile()
    {
        if (field_ == Field::None)
            return;
        if (field_ == Field::Str && hasString_) {
            finishMessage();
            return;
        }
        fail(here(), "end of file inside a message: expected " + expectedNext());
    }

    std::string_view text_;
    std::vector<TranslationUnit>* units_ = nullptr;
    std::optional<Failure> failure_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    // Offset of the current line's first byte. With pos_ at 14 and lineStart_ at 10 the column is
    // 5.
    std::size_t lineStart_ = 0;
    bool previous_ = false;            // in a "#|" line
    bool previousHasKeyword_ = false;  // the message's "#|" lines have named their string

    // The message being read.
    Field field_ = Field::None;
    bool hasString_ = false;           // the open field has a string
    bool highEscape_ = false;          // the open field has an escape giving a byte >= 0x80
    bool contextHigh_ = false, idHigh_ = false;
    Mark fieldMark_, contextMark_, idMark_, strMark_;
    std::size_t messageLine_ = 0;
    bool hasContext_ = false;
    std::string context_, id_, str_, image_, scratch_;
    std::vector<std::string> breaks_;  // the source's breaks, from a "line breaks: " comment
    bool sawImage_ = false;
    bool fuzzy_ = false;
};

// How each byte goes into a PO string: as it is, or as gettext's escape for it (U+0004 as
// U+2404). width is the escape's screen width (a UTF-8 continuation byte has none).
struct Escape {
    // Four bytes hold the longest form, an octal escape such as \001, and let escaped() copy a
    // fixed size for each byte.
    std::array<char, 4> bytes{};
    std::uint8_t length = 1;
    std::uint8_t width = 1;
};

constexpr std::array<Escape, 256> makeEscapes()
{
    std::array<Escape, 256> table{};
    for (int b = 0; b < 256; ++b) {
        Escape& e = table[static_cast<std::size_t>(b)];
        const auto named = [&](char c) { e = {{'\\', c, 0, 0}, 2, 2}; };
        switch (b) {
        case '\\': named('\\'); break;
        case '"': named('"'); break;
        case '\n': named('n'); break;
        case '\r': named('r'); break;
        case '\t': named('t'); break;
        case Eot: e = {{EotSymbol[0], EotSymbol[1], EotSymbol[2], 0}, 3, 1}; break;
        default:
            // The other control characters go in as they are, as msgcat writes U+0001 and the
            // like; PO libraries that know only the named escapes read them right this way.
            e = {{static_cast<char>(b), 0, 0, 0}, 1, static_cast<std::uint8_t>((b & 0xC0) != 0x80)};
        }
    }
    return table;
}

constexpr auto Escapes = makeEscapes();

// Eight bytes at a time: true when none of them needs an escape or is outside ASCII, so that
// they go into the string as they are, one column each.
bool plainAscii8(const char* at)
{
    // Each term sets the top bit of a byte that fails one test. Subtracting 0x20 from 0x1F borrows
    // into the top bit, from 0x20 it does not; the XORs turn a quote, a backslash or 0x7F into
    // zero for hasZero. A borrow can also mark the neighbour of a failing byte, which does no harm
    // as only "none at all" is asked.
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::uint64_t x = 0;
    // memcpy reads from an address of any alignment; eight bytes must be readable there. The byte
    // order does not matter, because the bytes are tested alike.
    std::memcpy(&x, at, 8);
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t below20 = (x - 0x20 * ones) & ~x & highs;
    return ((x & highs) | below20 | hasZero(x ^ ('"' * ones)) | hasZero(x ^ ('\\' * ones)) | hasZero(x ^ (0x7F * ones))) == 0;
}

// text points either into the caller's text or into the scratch buffer, so it is valid only until
// one of them changes or the buffer is used for the next text.
struct Escaped {
    std::string_view text;
    std::size_t width = 0;  // screen width
    bool byteColumns = true; // every byte is one column (no UTF-8 continuation byte)
};

// The text escaped for a PO string, without quotes, into scratch (grown, never shrunk).
Escaped escaped(std::string& scratch, std::string_view text)
{
    // Most texts need no escape at all: they are their own escaped form.
    std::size_t plain = 0;
    while (plain + 8 <= text.size() && plainAscii8(text.data() + plain))
        plain += 8;
    // The bytes left after the blocks of eight are looked up one by one. Length 1 alone is not
    // enough, because non-ASCII bytes also have it but may take no column.
    while (plain < text.size() && Escapes[static_cast<unsigned char>(text[plain])].length == 1 &&
           static_cast<unsigned char>(text[plain]) < 0x80)
        ++plain;
    if (plain == text.size())
        return {text, text.size(), true};
    // One byte grows to at most four, so this size is enough for the whole loop and no bounds are
    // checked inside it. At least doubling keeps reallocations rare when texts get longer one by
    // one.
    if (scratch.size() < text.size() * 4 + 8)
        scratch.resize(std::max(text.size() * 4 + 8, scratch.size() * 2));
    std::memcpy(scratch.data(), text.data(), plain);
    char* out = scratch.data() + plain;
    const char* in = text.data() + plain;
    const char* const end = text.data() + text.size();
    std::size_t columns = plain;
    bool byteColumns = true;
    while (in < end) {
        if (end - in >= 8 && plainAscii8(in)) {
            std::memcpy(out, in, 8);
            in += 8;
            out += 8;
            columns += 8;
            continue;
        }
        const auto c = static_cast<unsigned char>(*in++);
        const Escape& e = Escapes[c];
        // Four bytes are copied whatever the length, which avoids a variable-size copy. out
        // advances by the real length only, so the next step overwrites the surplus.
        std::memcpy(out, e.bytes.data(), 4);
        out += e.length;
        columns += e.width;
        // Length and width differ for a UTF-8 continuation byte (1 and 0) and for the U+0004
        // symbol (3 and 1). Escapes such as \n or \001 take as many columns as bytes and leave the
        // flag true.
        byteColumns = byteColumns && e.length == e.width;
    }
    return {{scratch.data(), static_cast<std::size_t>(out - scratch.data())}, columns, byteColumns};
}

void escapeInto(std::string& out, std::string_view text)
{
    std::string scratch;
    out.append(escaped(scratch, text).text);
}

// One escaped piece of a text on its own line, broken after spaces where it is too wide.
void writeWrapped(std::string& out, std::string_view escaped, bool byteColumns)
{
    // 77 columns of text. Lines break only after a space, and since no escape and no multi-byte
    // character contains one, neither can be cut in two.
    constexpr std::size_t limit = PageWidth - 2;  // the two quotes
    std::size_t start = 0;
    while (start < escaped.size()) {
        // Greedy: the longest run that fits and ends after a space; a longer word stays whole.
        std::size_t end = escaped.size();
        if (byteColumns) {
            // One column per byte: the line is full at limit bytes.
            if (escaped.size() - start > limit) {
                // Looks only at the first 77 bytes, so the line including its last space fits.
                // With a space at offset 70 the line takes 71 bytes.
                const std::size_t space = escaped.substr(start, limit).rfind(' ');
                if (space != std::string_view::npos) {
                    end = start + space + 1;
                } else {
                    // The first word alone is wider than the line: it runs on to the first space
                    // after it, which stays on this line, or to the end.
                    const std::size_t next = escaped.find(' ', start + limit);
                    end = next == std::string_view::npos ? escaped.size() : next + 1;
                }
            }
        } else {
            // The same rule with columns counted by character: continuation bytes add nothing, so
            // 77 two-byte letters still fit although they take 154 bytes.
            std::size_t width = 0;
            std::size_t lastBreak = std::string_view::npos;
            std::size_t i = start;
            for (; i < escaped.size(); ++i) {
                if ((static_cast<unsigned char>(escaped[i]) & 0xC0) != 0x80)
                    ++width;
                // Without a space so far the scan goes on past the limit. A long word then ends at
                // its own space, and the byte after that one stops the loop.
                if (width > limit && lastBreak != std::string_view::npos)
                    break;
                if (escaped[i] == ' ')
                    lastBreak = i + 1;
            }
            end = i >= escaped.size() ? escaped.size() : lastBreak;
        }
        out += '"';
        out.append(escaped.data() + start, end - start);
        out.append("\"\n", 2);
        start = end;
    }
}

void writeString(std::string& out, std::string& scratch, std::string_view keyword, std::string_view text)
{
    const Escaped e = escaped(scratch, text);
    const std::string_view escapedText = e.text;
    const std::size_t innerBreak = text.find('\n');
    // A line break at the very end does not count: "a\n" may stay on the keyword's line, while
    // "a\nb" is split. Looking at the first break is enough, since a later one makes the first an
    // inner one.
    const bool breaksInside = innerBreak != std::string_view::npos && innerBreak + 1 < text.size();
    // 3 stands for the space and the two quotes. After msgid (5 letters) a text of up to 71
    // columns fits on the line, after msgctxt up to 69.
    if (!breaksInside && keyword.size() + 3 + e.width <= PageWidth) {
        out.append(keyword);
        out.append(" \"", 2);
        out.append(escapedText);
        out.append("\"\n", 2);
        return;
    }
    out.append(keyword);
    // The keyword gets an empty string and the text follows on lines of its own; the reader joins
    // them again.
    out.append(" \"\"\n", 4);
    if (innerBreak == std::string_view::npos) {
        writeWrapped(out, escapedText, e.byteColumns);
        return;
    }
    // Pieces end after each escaped line break, as msgcat writes them.
    std::size_t start = 0;
    while (start < escapedText.size()) {
        std::size_t end = escapedText.find("\\n", start);
        while (end != std::string_view::npos) {
            // "\\n" is an escaped backslash and an n when an odd number of backslashes lead to it.
            std::size_t backslashes = 0;
            // A text of a backslash and the letter n is escaped as \\n: the match at offset 1 has
            // one backslash before it, so it is no line break. After a backslash and a real break,
            // \\\n, the match at offset 2 has two, so it is one. Counting may stop at start
            // because a piece begins after a complete escape.
            for (std::size_t k = end; k > start && escapedText[k - 1] == '\\'; --k)
                ++backslashes;
            if (backslashes % 2 == 0)
                break;
            end = escapedText.find("\\n", end + 1);
        }
        // The two bytes of the \n escape stay with the piece they end, so "a\nb" gives the lines
        // "a\n" and "b".
        end = end == std::string_view::npos ? escapedText.size() : end + 2;
        writeWrapped(out, escapedText.substr(start, end - start), e.byteColumns);
        start = end;
    }
}

} // namespace

// The whole input is checked for UTF-8 before the parser sees it. That is why the parser checks
// again only those texts whose escapes produced high bytes.
kv::Expected<std::vector<TranslationUnit>, ParseError> readPo(std::string_view bytes)
{
    if (bytes.substr(0, Bom.size()) == Bom)
        bytes.remove_prefix(Bom.size());
    const std::size_t bad = detail::firstMalformedUtf8(bytes);
    std::vector<TranslationUnit> units;
    if (bad != std::string_view::npos) {
        // A file in another charset is best told by its header, when that comes before.
        const std::size_t lineStart = bytes.rfind('\n', bad);
        // Only whole lines before the malformed byte are parsed. They are well-formed, and none of
        // them is cut off in the middle.
        const std::string_view before = bytes.substr(0, lineStart == std::string_view::npos ? 0 : lineStart + 1);
        // Other failures are dropped here: the text ends early, so an unfinished message is to be
        // expected and says nothing about the file. The malformed byte is then reported instead.
        if (auto failure = PoParser(before).run(units); failure && failure->charset)
            return kv::unexpected(std::move(failure->error));
        const auto at = detail::positionOf(bytes, bad, false);
        return kv::unexpected(ParseError{at.line, at.column,
                                         "malformed UTF-8 (byte " + hexByte(static_cast<unsigned char>(bytes[bad])) +
                                             "): expected a UTF-8 text"});
    }
    if (auto failure = PoParser(bytes).run(units))
        return kv::unexpected(std::move(failure->error));
    return units;
}

PoWriter::PoWriter(const PoHeader& header, std::size_t expectedSize)
{
    out_.reserve(512 + expectedSize + expectedSize / 8);
    // Each field is one line of the header.
    const auto field = [&](std::string_view name, std::string value) {
        std::replace(value.begin(), value.end(), '\n', ' ');
        std::replace(value.begin(), value.end(), '\r', ' ');
        out_ += '"';
        out_ += name;
        out_ += ": ";
        escapeInto(out_, value);
        out_ += "\\n\"\n";
    };
    out_ += "msgid \"\"\nmsgstr \"\"\n";
    field("Project-Id-Version", header.projectId);
    field("PO-Revision-Date", {});
    field("Last-Translator", {});
    field("Language-Team", {});
    field("Language", header.language);
    field("MIME-Version", "1.0");
    field("Content-Type", "text/plain; charset=UTF-8");
    field("Content-Transfer-Encoding", "8bit");
    if (!header.sourceLanguage.empty())
        field("X-Source-Language", header.sourceLanguage);
}

void PoWriter::add(std::string_view key, std::string_view source, std::string_view translation,
                   std::string_view image, bool fuzzy)
{
    out_ += '\n';
    if (!image.empty()) {
        for (;;) {
            const std::size_t end = image.find('\n');
            std::string_view line = image.substr(0, end);
            // A comment line's CR before its end would be taken for part of a CR LF break.
            while (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            out_ += line.empty() ? "#." : "#. ";
            out_.append(line);
            out_ += '\n';
            if (end == std::string_view::npos)
                break;
            image.remove_prefix(end + 1);
        }
    }
    std::vector<std::string_view> breaks;
    std::string sourceWithLf;
    if (source.find('\r') != std::string_view::npos) {
        sourceWithLf = breaksAsLf(source, breaks);
        source = sourceWithLf;
        out_ += "#. ";
        out_ += breakNote(breaks);
        out_ += '\n';
    }
    if (fuzzy)
        out_ += "#, fuzzy\n";
    writeString(out_, scratch_, "msgctxt", key);
    writeString(out_, scratch_, "msgid", source);
    // A translation whose breaks the comment restores is written with LF breaks too.
    std::string translationWithLf;
    if (!breaks.empty() && translation.find('\r') != std::string_view::npos) {
        std::vector<std::string_view> own;
        translationWithLf = breaksAsLf(translation, own);
        // The breaks as the reader takes them from the comment: one kind stands for all.
        std::vector<std::string> named(breaks.begin(), oneKind(breaks) ? breaks.begin() + 1 : breaks.end());
        std::string restored = translationWithLf;
        restoreBreaks(restored, named);
        if (restored == translation)
            translation = translationWithLf;
    }
    writeString(out_, scratch_, "msgstr", translation);
}

std::string writePo(std::span<const TranslationUnit> units, const PoHeader& header)
{
    std::size_t size = 0;
    for (const auto& unit : units)
        size += unit.key.size() + unit.source.size() + unit.translation.size() + unit.image.size() + 64;
    PoWriter writer(header, size);
    for (const auto& unit : units)
        writer.add(unit.key, unit.source, unit.translation, unit.image, unit.fuzzy);
    return std::move(writer).take();
}

} // namespace kv::interchange
