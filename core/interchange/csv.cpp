// SPDX-License-Identifier: MIT
#include "interchange/csv.h"

#include "interchange/table_columns.h"
#include "interchange/utf8.h"

#include <array>
#include <optional>
#include <utility>

namespace kv::interchange {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeBom = "\xFF\xFE";
constexpr std::string_view Utf16BeBom = "\xFE\xFF";
// The separators a header row is tried with, in this order.
constexpr std::array<char, 3> Separators{',', ';', '\t'};
// What stops the copy inside a quoted field, what makes a written field quoted.
constexpr detail::ByteSet QuotedStops("\"\r\n");
// Of the separators only the comma is listed, because the writer separates with commas alone,
// whatever separator a file was read with.
constexpr detail::ByteSet QuoteWorthy(",\"\r\n");

// The values index ColumnNames and Header::where, and readHeader casts the result of
// tableColumnNamed to the same index, so the order must agree with TableColumnNames.
enum Column { Key, Image, Source, Translation, ColumnCount };
constexpr auto ColumnNames = TableColumnNames;

struct Place {
    std::size_t line = 1;
    std::size_t column = 1;
};

std::string separatorName(char separator)
{
    return separator == ',' ? "a comma" : separator == ';' ? "a semicolon" : "a tab";
}

class CsvParser {
public:
    // The quote is among the stops so that one in the middle of an unquoted field is reported
    // rather than taken as text. The parser keeps a view: text must outlive it.
    CsvParser(std::string_view text, char separator)
        : text_(text), separator_(separator), fieldEnds_(std::string{separator, '\r', '\n', '"'})
    {
    }

    bool atEnd() const { return pos_ >= text_.size(); }

    // Skips empty lines; true when a record follows.
    bool nextRecordStarts()
    {
        // Must run before record, which would read an empty line as a record of one empty field.
        while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r'))
            lineBreak();
        return pos_ < text_.size();
    }

    // The fields of the record at pos_ and where each starts; pos_ moves past its line break.
    bool record(std::vector<std::string>& fields, std::vector<Place>& starts)
    {
        std::size_t count = 0;
        for (;;) {
            if (count == fields.size()) {
                fields.emplace_back();
                starts.emplace_back();
            }
            std::string& field = fields[count];
            // The strings of the last record are reused and readQuoted appends, so old text would
            // otherwise stay in front.
            field.clear();
            starts[count] = here();
            ++count;
            if (!readField(field))
                return false;
            if (pos_ < text_.size() && text_[pos_] == separator_) {
                // Another turn follows even at the end of the text, so a record that ends in a
                // separator gets a last, empty field.
                ++pos_;
                continue;
            }
            // Taken before the line break, so that an error about a short record points at its end
            // and not at the next line.
            recordEnd_ = here();
            if (pos_ < text_.size())
                lineBreak();
            break;
        }
        fields.resize(count);
        starts.resize(count);
        return true;
    }

    Place here() const { return {line_, pos_ - lineStart_ + 1}; }
    Place recordEnd() const { return recordEnd_; }
    std::optional<ParseError>& failure() { return failure_; }

private:
    void fail(Place at, std::string message)
    {
        if (!failure_)
            failure_ = ParseError{at.line, at.column, std::move(message)};
    }

    // Consumes the line break at pos_: CR LF, LF or a lone CR.
    void lineBreak()
    {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')
            ++pos_;
        ++pos_;
        ++line_;
        lineStart_ = pos_;
    }

    bool readField(std::string& field)
    {
        if (pos_ < text_.size() && text_[pos_] == '"')
            return readQuoted(field);
        const std::size_t stop = fieldEnds_.find(text_, pos_);
        const std::size_t end = stop == std::string_view::npos ? text_.size() : stop;
        field.assign(text_.substr(pos_, end - pos_));
        pos_ = end;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            fail(here(), "a quote inside a field that does not begin with one: expected the whole field quoted and its quotes doubled");
            return false;
        }
        return true;
    }

    bool readQuoted(std::string& field)
    {
        // Kept for the error at the end of the text, where the useful place is the quote that was
        // never closed.
        const Place open = here();
        ++pos_;
        for (;;) {
            const std::size_t stop = QuotedStops.find(text_, pos_);
            if (stop == std::string_view::npos) {
                fail(open, "end of file inside a quoted field: expected its closing quote");
                return false;
            }
            field.append(text_.substr(pos_, stop - pos_));
            pos_ = stop;
            const char c = text_[pos_];
            if (c != '"') {
                // A line break inside the field is part of its text.
                const std::size_t start = pos_;
                // lineBreak keeps line_ right for later errors; the break is then copied as it
                // stands, CR LF included.
                lineBreak();
                field.append(text_.substr(start, pos_ - start));
                continue;
            }
            // Example: "a""b" appends a, then one quote for the pair, then b; the last quote
            // closes the field because no second one follows it.
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                field.push_back('"');
                pos_ += 2;
                continue;
            }
            ++pos_;
            if (pos_ < text_.size() && text_[pos_] != separator_ && text_[pos_] != '\r' && text_[pos_] != '\n') {
                fail(here(), "text after a closing quote: expected " + separatorName(separator_) +
                                 " or the end of the record (a quote inside a quoted field is doubled)");
                return false;
            }
            return true;
        }
    }

    std::string_view text_;
    char separator_;
    detail::ByteSet fieldEnds_; // what ends an unquoted field
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t lineStart_ = 0;
    Place recordEnd_;
    std::optional<ParseError> failure_;
};

std::string shown(std::string_view name)
{
    constexpr std::size_t limit = 40;
    return "'" + std::string(name.substr(0, limit)) + (name.size() > limit ? "...'" : "'");
}

bool needsQuotes(std::string_view field)
{
    if (field.empty())
        return false;
    if (QuoteWorthy.find(field) != std::string_view::npos)
        return true;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return blank(field.front()) || blank(field.back());
}

// The characters that make a spreadsheet program run a cell as a formula.
bool startsFormula(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A cell that begins with an apostrophe followed by this is written and read with one more.
bool guardFollows(std::string_view rest)
{
    return !rest.empty() && (startsFormula(rest.front()) || rest.front() == '\'');
}

// Traced through unguard: =1 is written '=1 and read back as =1; '=1 is written ''=1 and loses
// just one apostrophe on reading; 'abc is written as it is and left alone on reading, as its a is
// neither a formula start nor an apostrophe. Changing the test on one side only would break this
// round trip.
bool needsGuard(std::string_view text)
{
    if (text.empty())
        return false;
    return startsFormula(text.front()) || (text.front() == '\'' && guardFollows(text.substr(1)));
}

void unguard(std::string& cell)
{
    if (!cell.empty() && cell.front() == '\'' && guardFollows(std::string_view(cell).substr(1)))
        cell.erase(0, 1);
}

void writeField(std::string& out, std::string_view text)
{
    // A guarded field begins with the apostrophe, so only its text's end can be blank.
    const bool guard = needsGuard(text);
    // When guard is set the text is not empty, so back() has a character to read. The quotes go
    // outside the apostrophe: =a,b becomes "'=a,b", and the reader strips the quotes before
    // unguard sees the cell.
    const bool quotes = guard ? QuoteWorthy.find(text) != std::string_view::npos || text.back() == ' ' ||
                                    text.back() == '\t'
                              : needsQuotes(text);
    if (!quotes) {
        if (guard)
            out += '\'';
        out.append(text);
        return;
    }
    out += '"';
    if (guard)
        out += '\'';
    // Runs between quotes copied whole, each quote doubled.
    for (;;) {
        const std::size_t quote = text.find('"');
        if (quote == std::string_view::npos) {
            out.append(text);
            break;
        }
        out.append(text.data(), quote + 1);
        out += '"';
        text.remove_prefix(quote + 1);
    }
    out += '"';
}

} // namespace

namespace {

// UTF-16 text after its byte-order mark as UTF-8, or where it is malformed: an odd length or a
// surrogate without its pair.
kv::Expected<std::string, ParseError> utf16AsUtf8(std::string_view bytes, bool bigEndian)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    std::size_t line = 1;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The byte order decides which byte of the two is the upper one: the letter A is 41 00 in
        // little endian, so high is bytes[1] = 00 and low is bytes[0] = 41.
        const auto high = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        const auto low = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        text.push_back(static_cast<char16_t>(high << 8 | low));
        line += text.back() == u'\n';
    }
    if (bytes.size() % 2 != 0)
        return kv::unexpected(ParseError{line, 1, "a UTF-16 text cut in the middle of a character (an odd number of bytes)"});
    std::size_t at = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        at = c == u'\n' ? at + 1 : at;
        const bool lead = c >= 0xD800 && c <= 0xDBFF;
        const bool trail = c >= 0xDC00 && c <= 0xDFFF;
        // A trail seen here has no lead before it, since the step by lead below skips the second
        // half of each good pair. Example: D83D DE00 passes as one pair and i moves on by two;
        // DE00 alone is refused.
        if (trail || (lead && (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)))
            return kv::unexpected(ParseError{at, 1, "malformed UTF-16 (a surrogate without its pair): expected a UTF-16 text"});
        i += lead;
    }
    return toUtf8(text);
}

struct Header {
    // An empty entry means the header lacks the column; only Image may stay so once a header is
    // accepted.
    std::array<std::optional<std::size_t>, ColumnCount> where; // where each column stands
    std::size_t width = 0;
    std::string missing; // the required columns it lacks
};

// The header row read with one separator; a column named twice is an error.
kv::Expected<Header, ParseError> readHeader(CsvParser& parser)
{
    std::vector<std::string> fields;
    std::vector<Place> starts;
    // record returns false only after fail has set failure_, so it can be read here without a
    // test.
    if (!parser.record(fields, starts))
        return kv::unexpected(std::move(*parser.failure()));
    Header header;
    header.width = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A column with another name is passed over, but it still counts in width, so its field
        // must be present in each record.
        const auto column = tableColumnNamed(fields[i]);
        if (!column)
            continue;
        const auto c = static_cast<std::size_t>(*column);
        if (header.where[c])
            return kv::unexpected(ParseError{starts[i].line, starts[i].column,
                                             "the header names the column " + shown(ColumnNames[c]) +
                                                 " twice: expected each of key, image, source, translation once"});
        header.where[c] = i;
    }
    for (const Column c : {Key, Source, Translation})
        if (!header.where[c])
            header.missing += (header.missing.empty() ? "" : ", ") + std::string(ColumnNames[c]);
    return header;
}

kv::Expected<std::vector<TranslationUnit>, ParseError> readUtf8Csv(std::string_view bytes)
{
    if (const std::size_t bad = detail::firstMalformedUtf8(bytes); bad != std::string_view::npos) {
        const auto at = detail::positionOf(bytes, bad, true);
        constexpr char digits[] = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(bytes[bad]);
        return kv::unexpected(ParseError{at.line, at.column,
                                         std::string("malformed UTF-8 (byte 0x") + digits[b >> 4] + digits[b & 15] +
                                             "): expected a UTF-8 text (save the file as CSV UTF-8)"});
    }

    // The separator is the first of comma, semicolon and tab with which the header row names
    // the required columns (a spreadsheet in a locale with a decimal comma writes semicolons).
    std::optional<CsvParser> parser;
    std::optional<Header> header;
    std::optional<ParseError> commaError; // a header the comma cannot even read ("key";"source")
    std::size_t headerLine = 1;
    for (const char separator : Separators) {
        // Each separator starts from the beginning of the text with a new parser. The one that
        // succeeds is kept as it stands, just after the header row, and the records are read on
        // from there.
        CsvParser tried(bytes, separator);
        if (!tried.nextRecordStarts())
            return kv::unexpected(ParseError{1, 1, "empty file: expected the header row key,image,source,translation"});
        const Place headerAt = tried.here();
        auto read = readHeader(tried);
        if (read && read->missing.empty()) {
            parser.emplace(std::move(tried));
            header = std::move(*read);
            break;
        }
        // Only what the comma gave is kept for an error message; a failure with another separator
        // just leads on to the next one.
        if (separator != Separators.front())
            continue;
        if (!read) {
            commaError = std::move(read.error());
            continue;
        }
        // The comma's message stands when no separator gives the columns.
        header = std::move(*read);
        headerLine = headerAt.line;
    }
    if (!parser && commaError)
        return kv::unexpected(std::move(*commaError));
    // With no parser and no commaError, the comma's header was read but lacks columns, so header
    // is set for the message below.
    if (!parser) {
        return kv::unexpected(ParseError{headerLine, 1,
                                         "the header row lacks the column(s) " + header->missing + " (found " +
                                             shown(bytes.substr(0, bytes.find_first_of("\r\n"))) +
                                             "): expected key, source and translation, and image if there is one, "
                                             "separated by commas, semicolons or tabs"});
    }

    const auto& where = header->where;
    const std::size_t width = header->width;
    std::vector<std::string> fields;
    std::vector<Place> starts;
    std::vector<TranslationUnit> units;
    while (parser->nextRecordStarts()) {
        const Place at = parser->here();
        if (!parser->record(fields, starts))
            return kv::unexpected(std::move(*parser->failure()));
        // Too many fields: the place is the first extra one, so with width 4 a record of five
        // points at starts[4]. Too few: the end of the record. The check also keeps the indexes in
        // where within fields.
        if (fields.size() != width) {
            const Place place = fields.size() > width ? starts[width] : parser->recordEnd();
            return kv::unexpected(ParseError{place.line, place.column,
                                             "a record of " + std::to_string(fields.size()) + " fields: expected " +
                                                 std::to_string(width) + " as in the header row"});
        }
        // Runs after the parser has removed the quotes, the reverse of writeField's order. The
        // header's cells are not unguarded.
        for (std::string& field : fields)
            unguard(field);
        TranslationUnit unit;
        // Each column stands at its own index, so no field is moved from twice; record clears the
        // strings before filling them again.
        unit.key = std::move(fields[*where[Key]]);
        unit.source = std::move(fields[*where[Source]]);
        unit.translation = std::move(fields[*where[Translation]]);
        if (where[Image])
            unit.image = std::move(fields[*where[Image]]);
        // The line where the record begins, taken before record moved the parser on; quoted line
        // breaks can make a record span several.
        unit.line = at.line;
        units.push_back(std::move(unit));
    }
    return units;
}

} // namespace

kv::Expected<std::vector<TranslationUnit>, ParseError> readCsv(std::string_view bytes)
{
    // substr with a count past the end gives a shorter view, so an input of zero or one byte fails
    // these comparisons and goes on as UTF-8.
    if (bytes.substr(0, Bom.size()) == Bom)
        return readUtf8Csv(bytes.substr(Bom.size()));
    // UTF-16 with its mark, as a spreadsheet's "Unicode text" is saved.
    const bool littleEndian = bytes.substr(0, 2) == Utf16LeBom;
    if (littleEndian || bytes.substr(0, 2) == Utf16BeBom) {
        auto text = utf16AsUtf8(bytes.substr(2), !littleEndian);
        if (!text)
            return kv::unexpected(std::move(text.error()));
        return readUtf8Csv(*text);
    }
    return readUtf8Csv(bytes);
}

CsvWriter::CsvWriter(std::size_t expectedSize)
{
    // Room reserved ahead: for 1600 expected bytes it is 64 + 1600 + 100 = 1764. More text than
    // that still fits, since the string grows.
    out_.reserve(64 + expectedSize + expectedSize / 16);
    out_ += Bom;
    out_ += "key,image,source,translation\r\n";
}

void CsvWriter::add(std::string_view key, std::string_view image, std::string_view source, std::string_view translation)
{
    // The order must match the header written by the constructor. An empty image still gets its
    // commas, as in key,,source,translation, which keeps each record at the header's width.
    writeField(out_, key);
    out_ += ',';
    writeField(out_, image);
    out_ += ',';
    writeField(out_, source);
    out_ += ',';
    writeField(out_, translation);
    out_ += "\r\n";
}

std::string writeCsv(std::span<const TranslationUnit> units)
{
    std::size_t size = 0;
    // Counts the texts as they are; quotes, doubled quotes and guards can add to them, so size is
    // an estimate.
    for (const auto& unit : units)
        size += unit.key.size() + unit.image.size() + unit.source.size() + unit.translation.size() + 8;
    CsvWriter writer(size);
    for (const auto& unit : units)
        writer.add(unit.key, unit.image, unit.source, unit.translation);
    return std::move(writer).take();
}

} // namespace kv::interchange
