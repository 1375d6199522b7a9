// SPDX-License-Identifier: MIT
#include "workbook/workbook_writer.h"

#include <xlsxwriter.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kv::workbook {

namespace {

// The text with the underscore of each _xHHHH_ in it written as _x005F_: a reader takes _xHHHH_
// for the escape of one UTF-16 unit, so the text as it stands comes back only so.
std::string withEscapesKept(std::string_view text)
{
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test comes first, so text[i + 6] is read only when it exists. Only the
        // opening underscore is replaced: "_x0041_" becomes "_x005F_x0041_". The loop then goes on
        // by one character, so an underscore that closes one escape and opens the next, as in
        // "_x0041_x0042_", is checked as an opening one too.
        if (text[i] == '_' && i + 7 <= text.size() && text[i + 1] == 'x' && isHex(text[i + 2]) && isHex(text[i + 3]) &&
            isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == '_')
            out += "_x005F";
        out += text[i];
    }
    return out;
}

// Counts code points by skipping UTF-8 continuation bytes, those of the form 10xxxxxx: a Cyrillic
// letter of two bytes counts as 1.
std::size_t characters(std::string_view utf8)
{
    std::size_t n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A file of its own in scratch, removed when done.
struct ScratchFile {
    std::filesystem::path path;
    // Only makes up the name; the file itself appears when libxlsxwriter writes it.
    explicit ScratchFile(const std::filesystem::path& folder)
    {
        // Sets apart two names made within the same clock tick. It is atomic, so calls on several
        // threads also get different numbers.
        static std::atomic<unsigned> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path = folder / ("kv-workbook-" + std::to_string(stamp) + "-" + std::to_string(counter++) + ".xlsx");
    }
    ~ScratchFile()
    {
        // With an error code the removal does not throw out of the destructor, and a file that was
        // never created does no harm.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

} // namespace

// Builds the workbook in a scratch file, closes it, then reads the file back into memory. A text
// that is too long costs only its own row; a failure of the library ends the whole call with an
// error.
Expected<WrittenWorkbook, WorkbookError> writeTranslationWorkbook(std::span<const TableRow> rows,
                                                                  const std::filesystem::path& scratch)
{
    // Declared before the input stream further down, so the stream is destroyed, and the file
    // closed, before the file is removed. Every return path removes it.
    const ScratchFile file(scratch);
    // Named strings, so that the pointers taken from them below stay valid during the library
    // calls.
    const std::string scratchFolder = scratch.string();
    const std::string name = file.path.string();
    lxw_workbook_options options{};
    // Rows go to the file as they are written, with inline strings: memory stays small.
    options.constant_memory = LXW_TRUE;
    // The option is a plain char*, hence the cast.
    options.tmpdir = const_cast<char*>(scratchFolder.c_str());
    lxw_workbook* book = workbook_new_opt(name.c_str(), &options);
    if (book == nullptr)
        return unexpected(WorkbookError{"the workbook cannot be started in " + scratchFolder});
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Texts");

    lxw_format* header = workbook_add_format(book);
    format_set_num_format(header, "@");
    format_set_bold(header);
    format_set_bg_color(header, 0xD9D9D9);
    // Nothing here sets the lock: cells are locked by default in this format, and the lock takes
    // effect once the sheet is protected. Only the translation format has to be unlocked.
    lxw_format* locked = workbook_add_format(book);
    format_set_num_format(locked, "@");
    format_set_text_wrap(locked);
    format_set_align(locked, LXW_ALIGN_VERTICAL_TOP);
    format_set_bg_color(locked, 0xEDEDED);
    lxw_format* open = workbook_add_format(book);
    format_set_num_format(open, "@");
    format_set_text_wrap(open);
    format_set_align(open, LXW_ALIGN_VERTICAL_TOP);
    format_set_unlocked(open);

    // Widths in characters; each column's format also holds for the cells not written.
    constexpr std::array<double, 4> Widths{12, 16, 60, 60};
    for (lxw_col_t c = 0; c < 4; ++c)
        worksheet_set_column(sheet, c, c, Widths[c], c == 3 ? open : locked);
    worksheet_freeze_panes(sheet, 1, 0);
    // Widening columns and rows stays allowed under the protection, so long texts can still be
    // made readable.
    lxw_protection protection{};
    protection.format_columns = LXW_TRUE;
    protection.format_rows = LXW_TRUE;
    worksheet_protect(sheet, nullptr, &protection);

    constexpr std::array<const char*, 4> Names{"key", "image", "source", "translation"};
    for (lxw_col_t c = 0; c < 4; ++c)
        worksheet_write_string(sheet, 0, c, Names[c], header);

    WrittenWorkbook written;
    // Row 0 is the header. The number moves on only after a row is written, so a row left out
    // leaves no gap. With constant_memory a finished row is already on disk, so rows must be
    // written from top to bottom.
    lxw_row_t row = 1;
    lxw_error failed = LXW_NO_ERROR;
    for (const TableRow& text : rows) {
        const std::array<std::string_view, 4> cells{text.key, text.image, text.source, text.translation};
        // All four texts are measured before the first is written, so a row is written whole or
        // not at all. One long text is enough to leave the row out, and its key is then reported.
        bool fits = true;
        for (const auto cell : cells)
            fits = fits && characters(cell) <= CellLimit;
        if (!fits) {
            written.leftOut.emplace_back(text.key);
            continue;
        }
        for (lxw_col_t c = 0; c < 4 && failed == LXW_NO_ERROR; ++c) {
            lxw_format* format = c == 3 ? open : locked;
            const std::string cell = withEscapesKept(cells[c]);
            // An empty text becomes a blank cell that still carries its format, so an empty
            // translation cell stays unlocked and formatted as text.
            failed = cell.empty() ? worksheet_write_blank(sheet, row, c, format)
                                  : worksheet_write_string(sheet, row, c, cell.c_str(), format);
        }
        if (failed != LXW_NO_ERROR)
            break;
        ++row;
        ++written.rows;
    }
    // Closing also frees the book, so it runs even after a cell has failed. The cell's error is
    // looked at first, as it came first.
    const lxw_error closed = workbook_close(book);
    if (failed != LXW_NO_ERROR)
        return unexpected(WorkbookError{std::string("a cell cannot be written: ") + lxw_strerror(failed)});
    if (closed != LXW_NO_ERROR)
        return unexpected(WorkbookError{std::string("the workbook cannot be written: ") + lxw_strerror(closed)});
    // Binary mode matters: a translation of line endings would damage the zip.
    std::ifstream in(file.path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in)
        return unexpected(WorkbookError{"the workbook written in " + scratchFolder + " cannot be read back"});
    written.bytes = std::move(bytes).str();
    return written;
}

} // namespace kv::workbook
