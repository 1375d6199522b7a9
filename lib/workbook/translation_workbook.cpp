// SPDX-License-Identifier: MIT
#include "workbook/translation_workbook.h"

#include "interchange/table_columns.h"
#include "workbook/sheet_reader.h"

#include <array>
#include <optional>

namespace kv::workbook {

namespace {

using interchange::ParseError;
using interchange::TableColumn;

// The cell's text, or why it is none (for the translation column).
struct CellText {
    // What goes into the unit's field; empty whenever notText is set.
    std::string text;
    // The complaint for the user. Only a translation cell can get one; for the other three columns
    // it stays empty.
    std::string notText;
};

// Takes the text out of the cell by move in the text, error and number cases, so a cell may be
// passed only once. The column matters only for the kinds where a spreadsheet may have changed
// what was typed: the same number 12 is the text "12" in the key column and a complaint in the
// translation column.
CellText textOf(SheetCell& cell, TableColumn column)
{
    switch (cell.kind) {
    case CellKind::Text:
    case CellKind::Error:
        return {std::move(cell.text), {}};
    case CellKind::Formula:
        // A formula whose result is an error value was most likely text that a spreadsheet took
        // for a formula ("-Yes" shown as #NAME?): what was typed cannot be told.
        if (column == TableColumn::Translation && interchange::isSpreadsheetError(cell.result))
            return {{}, "the cell holds the formula =" + cell.text + ", which gives " + cell.result +
                            ", not the text typed; type it again in a cell formatted as text"};
        // The reader keeps a formula without its "=", so it is put back here: SUM(A1) gives
        // "=SUM(A1)". The calculated result is dropped.
        return {"=" + cell.text, {}};
    case CellKind::Number:
        if (column == TableColumn::Translation)
            return {{}, "the cell holds the number " + cell.text +
                            ", not the text typed (a spreadsheet turned it into a number); type it again in a cell "
                            "formatted as text"};
        return {std::move(cell.text), {}};
    // The sheet stores 0 or 1, and the unit gets the word a spreadsheet shows. Anything but "1"
    // counts as FALSE.
    case CellKind::Boolean: {
        const std::string value = cell.text == "1" ? "TRUE" : "FALSE";
        if (column == TableColumn::Translation)
            return {{}, "the cell holds the truth value " + value +
                            ", not the text typed; type it again in a cell formatted as text"};
        return {value, {}};
    }
    }
    return {};
}

} // namespace

Expected<std::vector<interchange::TranslationUnit>, ParseError> readWorkbookUnits(std::string_view workbook)
{
    auto rows = readFirstSheet(workbook);
    // No row is known yet, so the error points to row 1, column 1.
    if (!rows)
        return unexpected(ParseError{1, 1, rows.error().message});
    if (rows->empty())
        return unexpected(ParseError{1, 1, "an empty sheet: expected the header row key, image, source, translation"});

    // The first row that has cells, which need not be row 1 of the sheet: with two empty rows
    // above, header.number is 3. Errors therefore take their row from it.
    const SheetRow& header = rows->front();
    std::array<std::optional<std::size_t>, 4> where; // the sheet column of each table column
    for (const SheetCell& cell : header.cells) {
        // Only text can name a column. Other kinds, and below them names the table does not know,
        // are passed over, so a sheet may carry extra columns.
        if (cell.kind != CellKind::Text)
            continue;
        const auto column = interchange::tableColumnNamed(cell.text);
        if (!column)
            continue;
        // The slot is picked by the enumerator's value, so the values of TableColumn must stay
        // within 0 to 3 and match the order of TableColumnNames. A slot already filled means a
        // repeated name.
        auto& at = where[static_cast<std::size_t>(*column)];
        if (at)
            return unexpected(ParseError{header.number, cell.column + 1,
                                         "the header names the column '" +
                                             std::string(interchange::TableColumnNames[static_cast<std::size_t>(*column)]) +
                                             "' twice: expected each of key, image, source, translation once"});
        at = cell.column;
    }
    std::string missing;
    // Image is left out of this check because it is optional. Each missing name is gathered before
    // failing, so one error can say "source, translation".
    for (const TableColumn c : {TableColumn::Key, TableColumn::Source, TableColumn::Translation})
        if (!where[static_cast<std::size_t>(c)])
            missing += (missing.empty() ? "" : ", ") + std::string(interchange::TableColumnNames[static_cast<std::size_t>(c)]);
    if (!missing.empty())
        return unexpected(ParseError{header.number, 1,
                                     "the first sheet's first row lacks the column(s) " + missing +
                                         ": expected key, source and translation, and image if there is one"});

    std::vector<interchange::TranslationUnit> units;
    // The empty sheet was refused above, so the subtraction cannot wrap below zero.
    units.reserve(rows->size() - 1);
    for (std::size_t r = 1; r < rows->size(); ++r) {
        SheetRow& row = (*rows)[r];
        interchange::TranslationUnit unit;
        unit.line = row.number;
        for (SheetCell& cell : row.cells) {
            for (std::size_t c = 0; c < where.size(); ++c) {
                // An empty optional is unequal to every number, so an absent image column matches
                // nothing. Each header cell fills at most one slot, so no two slots hold the same
                // column and textOf moves from a cell at most once.
                if (where[c] != cell.column)
                    continue;
                const auto column = static_cast<TableColumn>(c);
                CellText text = textOf(cell, column);
                switch (column) {
                case TableColumn::Key: unit.key = std::move(text.text); break;
                case TableColumn::Image: unit.image = std::move(text.text); break;
                case TableColumn::Source: unit.source = std::move(text.text); break;
                case TableColumn::Translation:
                    unit.translation = std::move(text.text);
                    unit.notText = std::move(text.notText);
                    break;
                }
            }
        }
        // Added even when the row's cells all lie outside the named columns, so there is one unit
        // for each row after the header.
        units.push_back(std::move(unit));
    }
    return units;
}

} // namespace kv::workbook
