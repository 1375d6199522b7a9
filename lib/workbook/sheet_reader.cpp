// SPDX-License-Identifier: MIT
#include "workbook/sheet_reader.h"

#include "interchange/utf8.h"
#include "workbook/zip_archive.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <optional>

namespace kv::workbook {

namespace {

// Names come as "namespace|local" (expat's namespace processing with '|').
constexpr std::string_view Main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main|";
// Used for the attribute that links a sheet to its part; the next one is for the elements of the
// .rels part that resolves the link.
constexpr std::string_view Relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships|";
constexpr std::string_view PackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships|";

bool isElement(std::string_view name, std::string_view space, std::string_view local)
{
    // The length is compared first: it rejects most names cheaply and keeps substr from being
    // asked for a start beyond the end, which would throw.
    return name.size() == space.size() + local.size() && name.substr(space.size()) == local &&
           name.substr(0, space.size()) == space;
}

const XML_Char* attribute(const XML_Char** attributes, std::string_view name)
{
    // expat passes names and values in turn, ended by a null pointer. The value returned lives
    // only as long as the handler call, so callers copy what they keep.
    for (std::size_t i = 0; attributes[i] != nullptr; i += 2)
        if (std::string_view(attributes[i]) == name)
            return attributes[i + 1];
    return nullptr;
}

// One XML part parsed with handlers; fails on malformed XML and on a document type declaration.
class XmlPart {
public:
    using Start = std::function<void(std::string_view name, const XML_Char** attributes)>;
    using End = std::function<void(std::string_view name)>;
    using Text = std::function<void(std::string_view text)>;

    // The parser reports names with their namespace in front, so a file may use whatever prefixes
    // it likes. The handlers are plain functions for expat, and the user data leads them back to
    // this object.
    XmlPart(Start start, End end, Text text)
        : parser_(XML_ParserCreateNS(nullptr, '|')), start_(std::move(start)), end_(std::move(end)), text_(std::move(text))
    {
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlPart::onStart, &XmlPart::onEnd);
        XML_SetCharacterDataHandler(parser_, &XmlPart::onText);
        XML_SetStartDoctypeDeclHandler(parser_, &XmlPart::onDoctype);
    }
    ~XmlPart() { XML_ParserFree(parser_); }
    // expat holds a pointer to this object and the destructor frees the parser, so a copy would
    // leave one parser with two owners. Deleting the copy also rules out moving.
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    bool feed(std::string_view chunk, bool last)
    {
        // Once failed, the object stays failed, and the false result tells the archive reader to
        // give up the rest of the part.
        if (failed_)
            return false;
        if (XML_Parse(parser_, chunk.data(), static_cast<int>(chunk.size()), last ? 1 : 0) != XML_STATUS_OK) {
            // When a handler called stop, XML_Parse also reports an error, but the message given
            // to stop is already set and must not be replaced by expat's general one.
            if (!failed_) {
                failed_ = true;
                error_ = std::string(XML_ErrorString(XML_GetErrorCode(parser_))) + " at line " +
                         std::to_string(XML_GetCurrentLineNumber(parser_));
            }
            return false;
        }
        return true;
    }
    // Stops the parse with a message of the caller's.
    void stop(std::string message)
    {
        // The first message wins. expat may still make a few callbacks after being stopped, so a
        // later call must not change the reason.
        if (!failed_) {
            failed_ = true;
            error_ = std::move(message);
            XML_StopParser(parser_, XML_FALSE);
        }
    }
    const std::string& error() const { return error_; }

private:
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<XmlPart*>(self)->start_(name, attributes);
    }
    static void XMLCALL onEnd(void* self, const XML_Char* name) { static_cast<XmlPart*>(self)->end_(name); }
    static void XMLCALL onText(void* self, const XML_Char* text, int length)
    {
        // expat's text is not NUL-terminated, so the length has to go along with it. One run of
        // text may also arrive in several calls, which is why the handlers append.
        static_cast<XmlPart*>(self)->text_(std::string_view(text, static_cast<std::size_t>(length)));
    }
    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        // Without a document type no entities can be declared, so the text cannot grow through
        // their expansion.
        static_cast<XmlPart*>(self)->stop("a document type declaration, which a workbook never has");
    }

    XML_Parser parser_;
    Start start_;
    End end_;
    Text text_;
    bool failed_ = false;
    std::string error_;
};

// The texts the reader keeps, counted against the limit.
struct Budget {
    std::size_t limit = 0;
    std::size_t used = 0;
    // The amount is added even when it goes over, so later calls fail too. With a limit of 100 and
    // 90 used, taking 20 makes 110 and returns false.
    bool take(std::size_t bytes)
    {
        used += bytes;
        return used <= limit;
    }
};

// Reads the part name of archive through part; a part that is missing is missing (optional ones
// are the caller's to allow).
Expected<bool, WorkbookError> parse(ZipArchive& archive, const std::string& name, XmlPart& part, std::size_t limit)
{
    // The part is parsed chunk by chunk as it inflates, so it is never held whole here.
    const auto read = archive.read(name, limit, [&](std::string_view chunk) { return part.feed(chunk, false); });
    switch (read) {
    // False without an error means missing. Callers decide: the shared strings may be absent, the
    // workbook part and the sheet may not.
    case ZipArchive::Read::Missing: return false;
    case ZipArchive::Read::Damaged: return unexpected(WorkbookError{"its part " + name + " is damaged"});
    case ZipArchive::Read::TooLarge:
        // The shift turns bytes into whole MiB: 67108864 is shown as 64.
        return unexpected(WorkbookError{"its part " + name + " inflates to more than " + std::to_string(limit >> 20) +
                                        " MiB: it is no workbook of texts"});
    case ZipArchive::Read::Stopped: return unexpected(WorkbookError{"its part " + name + " is no XML: " + part.error()});
    case ZipArchive::Read::Done: break;
    }
    // The closing call with no data lets expat notice a part that breaks off, such as one with an
    // unclosed element.
    if (!part.feed({}, true))
        return unexpected(WorkbookError{"its part " + name + " is no XML: " + part.error()});
    return true;
}

// ECMA-376's escapes in a string: _xHHHH_ is the UTF-16 unit HHHH (a character XML cannot hold);
// a run of them is one UTF-16 text (a surrogate without its pair becomes U+FFFD).
std::string unescaped(std::string text)
{
    // Most texts hold no escape and are returned as they came.
    if (text.find("_x") == std::string::npos)
        return text;
    std::string out;
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        std::uint16_t unit = 0;
        // An escape takes seven characters, and all four hex digits must be consumed for it to
        // count. In "_x005F_x000D_" the first seven give "_" and the rest, starting at "x", is
        // copied, so the result is "_x000D_" and is not decoded again.
        const bool escape = text[i] == '_' && i + 7 <= text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
                            std::from_chars(text.data() + i + 2, text.data() + i + 6, unit, 16).ptr == text.data() + i + 6;
        if (escape) {
            // Units are gathered and not converted one by one, because a character beyond U+FFFF
            // comes as two escapes: "_xD83D__xDE00_" is the single character U+1F600.
            units.push_back(static_cast<char16_t>(unit));
            i += 7;
            continue;
        }
        // An ordinary character ends the run, so the gathered units must go out before it to keep
        // the order.
        out += interchange::toUtf8(units);
        units.clear();
        out.push_back(text[i++]);
    }
    return out + interchange::toUtf8(units);
}

// "AB12" as column 27 (0-based); nothing when it is no cell reference.
std::optional<std::size_t> columnOf(std::string_view reference)
{
    std::size_t column = 0;
    std::size_t letters = 0;
    // Letters are digits from 1 to 26 in base 26: for "AB12", A gives 1, then B gives 1 * 26 + 2 =
    // 28, less one is 27. Stopping at three letters bounds the result at 18277, for ZZZ.
    while (letters < reference.size() && reference[letters] >= 'A' && reference[letters] <= 'Z' && letters < 3) {
        column = column * 26 + static_cast<std::size_t>(reference[letters] - 'A' + 1);
        ++letters;
    }
    if (letters == 0)
        return std::nullopt;
    return column - 1;
}

// The part a relationship's target names, from the workbook's folder.
std::string partName(std::string_view target)
{
    // A leading slash means the path starts at the package root, while names in the archive have
    // no slash. So "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give
    // "xl/worksheets/sheet1.xml".
    if (!target.empty() && target.front() == '/')
        return std::string(target.substr(1));
    return "xl/" + std::string(target);
}

} // namespace

// Follows the package's own links: the workbook part gives the first sheet's id, the relationships
// turn it into a part name, then the shared strings are loaded, and last the cells. The strings
// must come before the cells, which refer to them by index.
Expected<std::vector<SheetRow>, WorkbookError> readFirstSheet(std::string_view workbook, const ReadLimits& limits)
{
    auto archive = ZipArchive::open(workbook);
    if (!archive)
        return unexpected(WorkbookError{"it is no workbook: not a zip archive (save it as an Excel 2007-365 workbook, .xlsx)"});

    // The first sheet's relationship id, from the workbook part.
    std::string sheetId;
    {
        XmlPart part(
            [&](std::string_view name, const XML_Char** attributes) {
                // Document order decides which sheet is first. Once an id is held, later sheets
                // are ignored.
                if (sheetId.empty() && isElement(name, Main, "sheet"))
                    if (const XML_Char* id = attribute(attributes, std::string(Relationships) + "id"))
                        sheetId = id;
            },
            [](std::string_view) {}, [](std::string_view) {});
        auto done = parse(*archive, "xl/workbook.xml", part, limits.memberBytes);
        if (!done)
            return unexpected(std::move(done.error()));
        // A missing part and a part that names no sheet end in the same message.
        if (!*done || sheetId.empty())
            return unexpected(WorkbookError{"it is no workbook: it names no sheet (xl/workbook.xml)"});
    }
    // Where the sheet and the shared strings are.
    std::string sheetPart;
    // The usual place, kept when no relationship names another one.
    std::string stringsPart = "xl/sharedStrings.xml";
    {
        XmlPart part(
            [&](std::string_view name, const XML_Char** attributes) {
                if (!isElement(name, PackageRelationships, "Relationship"))
                    return;
                // These attributes carry no prefix and so no namespace, which is why they are
                // looked up by their bare names.
                const XML_Char* id = attribute(attributes, "Id");
                const XML_Char* target = attribute(attributes, "Target");
                const XML_Char* type = attribute(attributes, "Type");
                if (target == nullptr)
                    return;
                if (id != nullptr && sheetId == id)
                    sheetPart = partName(target);
                // Just the end of the type is compared, so the relationship is recognised whatever
                // namespace stands before it.
                if (type != nullptr && std::string_view(type).ends_with("/sharedStrings"))
                    stringsPart = partName(target);
            },
            [](std::string_view) {}, [](std::string_view) {});
        auto done = parse(*archive, "xl/_rels/workbook.xml.rels", part, limits.memberBytes);
        if (!done)
            return unexpected(std::move(done.error()));
        // Also catches a missing relationships part, since nothing has then set the name.
        if (sheetPart.empty())
            return unexpected(WorkbookError{"it is no workbook: its first sheet's part is not named (xl/_rels/workbook.xml.rels)"});
    }

    // One budget covers the shared strings and the sheet together, so what the strings use is no
    // longer there for the cells.
    Budget budget{limits.textBytes};
    bool overBudget = false;
    // The shared strings: each <si>'s <t> texts, without the phonetic runs (<rPh>).
    std::vector<std::string> strings;
    {
        std::string current;
        // Phonetic runs hold <t> elements of their own. While the count is above zero their text
        // is skipped, so reading aids do not mix with the string itself.
        int phonetic = 0;
        bool inText = false;
        // The handlers need the part to stop it, but they are built before it exists. The pointer
        // is set after construction and before parsing starts.
        XmlPart* self = nullptr;
        XmlPart part(
            [&](std::string_view name, const XML_Char**) {
                if (isElement(name, Main, "si"))
                    current.clear();
                else if (isElement(name, Main, "rPh"))
                    ++phonetic;
                else if (isElement(name, Main, "t"))
                    inText = phonetic == 0;
            },
            [&](std::string_view name) {
                if (isElement(name, Main, "si")) {
                    // An entry is added even when it is empty, because cells name strings by their
                    // place in this list. The escapes are decoded on the whole text, as one may be
                    // split between two callbacks.
                    strings.push_back(unescaped(std::move(current)));
                    current.clear();
                } else if (isElement(name, Main, "rPh")) {
                    --phonetic;
                } else if (isElement(name, Main, "t")) {
                    inText = false;
                }
            },
            [&](std::string_view text) {
                if (!inText)
                    return;
                if (!budget.take(text.size())) {
                    // Remembered apart from the error so that the limit is reported as such, and
                    // not as broken XML.
                    overBudget = true;
                    self->stop("too much text");
                    return;
                }
                current.append(text);
            });
        self = &part;
        auto done = parse(*archive, stringsPart, part, limits.memberBytes);
        // A missing strings part is no error here: the list stays empty, and a cell that refers to
        // it fails later.
        if (!done)
            return unexpected(overBudget ? WorkbookError{"it holds more than " + std::to_string(limits.textBytes >> 20) +
                                                           " MiB of text: it is no workbook of texts"}
                                         : std::move(done.error()));
    }

    // The sheet's cells.
    std::vector<SheetRow> rows;
    {
        // Says where character data belongs: nowhere, to the value, to the formula or to an inline
        // string.
        enum class In { None, Value, Formula, InlineText };
        In in = In::None;
        std::size_t rowNumber = 0;
        std::size_t nextColumn = 0;
        std::string type;
        SheetCell cell;
        bool haveValue = false;
        bool inInline = false;
        // Holds an error about the content. It is looked at before the parse result, which would
        // wrap the same stop as "is no XML".
        std::optional<WorkbookError> bad;
        XmlPart* self = nullptr;
        XmlPart part(
            [&](std::string_view name, const XML_Char** attributes) {
                if (isElement(name, Main, "row")) {
                    const XML_Char* r = attribute(attributes, "r");
                    std::size_t number = rowNumber + 1;
                    if (r != nullptr) {
                        // Reading stops once the number has reached ten million, so a long run of
                        // digits cannot overflow; the largest result is 99999999.
                        number = 0;
                        for (const char* c = r; *c >= '0' && *c <= '9' && number < 10000000; ++c)
                            number = number * 10 + static_cast<std::size_t>(*c - '0');
                    }
                    // Row numbers strictly rise, whatever the file says. After row 5, a row marked
                    // 3 or without a readable number becomes 6, while one marked 9 stays 9.
                    rowNumber = std::max(number, rowNumber + 1);
                    // Rows are charged for their own size too, so a long run of empty ones also
                    // meets the limit.
                    if (!budget.take(sizeof(SheetRow))) {
                        overBudget = true;
                        self->stop("too many rows");
                        return;
                    }
                    rows.push_back({rowNumber, {}});
                    nextColumn = 0;
                } else if (isElement(name, Main, "c")) {
                    cell = SheetCell{};
                    const XML_Char* r = attribute(attributes, "r");
                    const auto column = r != nullptr ? columnOf(r) : std::nullopt;
                    // A cell without a usable reference takes the column after the previous cell,
                    // or column 0 at the start of a row.
                    cell.column = column.value_or(nextColumn);
                    const XML_Char* t = attribute(attributes, "t");
                    // A cell without a type is a number, the format's default.
                    type = t != nullptr ? t : "n";
                    haveValue = false;
                } else if (isElement(name, Main, "v")) {
                    in = In::Value;
                } else if (isElement(name, Main, "f")) {
                    in = In::Formula;
                } else if (isElement(name, Main, "is")) {
                    // Marks being inside an inline string, so that a <t> elsewhere in the sheet is
                    // not taken for cell text.
                    inInline = true;
                } else if (inInline && isElement(name, Main, "t")) {
                    in = In::InlineText;
                }
            },
            [&](std::string_view name) {
                if (isElement(name, Main, "v") || isElement(name, Main, "f") || isElement(name, Main, "t")) {
                    in = In::None;
                } else if (isElement(name, Main, "is")) {
                    inInline = false;
                    // Set even without text, so an empty inline string is still kept as a cell.
                    haveValue = true;
                } else if (isElement(name, Main, "c")) {
                    // A cell that comes before any row still needs one to go into.
                    if (rows.empty())
                        rows.push_back({++rowNumber, {}});
                    // Taken before the branches below, since the cell is moved away and reset
                    // afterwards.
                    nextColumn = cell.column + 1;
                    if (cell.kind == CellKind::Formula) {
                        // A formula keeps its text; its result is what it gave.
                    } else if (type == "s") {
                        std::size_t index = 0;
                        const char* end = cell.result.data() + cell.result.size();
                        const auto [at, ec] = std::from_chars(cell.result.data(), end, index);
                        // The index must be a whole number inside the list. With three strings,
                        // "2" is accepted, while "3", "2x" and an empty value end the read.
                        if (ec != std::errc() || at != end || index >= strings.size()) {
                            bad = WorkbookError{"a cell of row " + std::to_string(rowNumber) +
                                                " names a shared string that is not there"};
                            self->stop("a shared string that is not there");
                            return;
                        }
                        // Each cell keeps a copy of the shared text: counted as such, so that
                        // many cells naming one long text cannot fill the memory.
                        if (!budget.take(strings[index].size())) {
                            overBudget = true;
                            self->stop("too much text");
                            return;
                        }
                        cell.kind = CellKind::Text;
                        cell.text = strings[index];
                        cell.result.clear();
                    } else if (type == "inlineStr" || type == "str") {
                        cell.kind = CellKind::Text;
                        // Decoded now that the value is complete; until this point the text was
                        // gathered raw in result.
                        cell.text = unescaped(std::move(cell.result));
                        cell.result.clear();
                    } else if (type == "b") {
                        cell.kind = CellKind::Boolean;
                        cell.text = std::move(cell.result);
                    } else if (type == "e") {
                        cell.kind = CellKind::Error;
                        cell.text = std::move(cell.result);
                    } else {
                        // Types without a branch of their own end here as well. The digits are
                        // kept as written and not converted, so no precision is lost.
                        cell.kind = CellKind::Number;
                        cell.text = std::move(cell.result);
                    }
                    // Cells that carry nothing, such as those with formatting alone, are dropped.
                    // A shared string that is empty stays, because its index counted as a value.
                    if (cell.kind == CellKind::Formula || haveValue || !cell.text.empty()) {
                        if (!budget.take(sizeof(SheetCell))) {
                            overBudget = true;
                            self->stop("too many cells");
                            return;
                        }
                        rows.back().cells.push_back(std::move(cell));
                    }
                    cell = SheetCell{};
                }
            },
            [&](std::string_view text) {
                if (in == In::None)
                    return;
                // Charged before the text is stored, so memory does not grow past the limit first.
                if (!budget.take(text.size())) {
                    overBudget = true;
                    self->stop("too much text");
                    return;
                }
                if (in == In::Formula) {
                    // The kind changes when formula text arrives. An <f> element without text
                    // leaves it alone, and the cell is then read by its type.
                    cell.kind = CellKind::Formula;
                    cell.text.append(text);
                } else {
                    // Values and inline strings are both gathered in result, and the end of the
                    // cell decides where they belong.
                    cell.result.append(text);
                    haveValue = true;
                }
            });
        self = &part;
        auto done = parse(*archive, sheetPart, part, limits.memberBytes);
        // Checked first, since the stop that came with it has made the parse fail too.
        if (bad)
            return unexpected(std::move(*bad));
        if (!done)
            return unexpected(overBudget ? WorkbookError{"it holds more than " + std::to_string(limits.textBytes >> 20) +
                                                           " MiB of text: it is no workbook of texts"}
                                         : std::move(done.error()));
        // Unlike the shared strings, the sheet itself must be there.
        if (!*done)
            return unexpected(WorkbookError{"its first sheet's part " + sheetPart + " is missing"});
    }
    // Cells in column order within each row, rows that have cells.
    std::erase_if(rows, [](const SheetRow& row) { return row.cells.empty(); });
    // Files may list cells out of order. The sort is stable, so two cells naming the same column
    // keep their order in the file.
    for (auto& row : rows)
        std::stable_sort(row.cells.begin(), row.cells.end(),
                         [](const SheetCell& a, const SheetCell& b) { return a.column < b.column; });
    return rows;
}

} // namespace kv::workbook
