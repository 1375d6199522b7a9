// SPDX-License-Identifier: MIT
#include "klz/fields.h"

#include "io/binary_file.h"
#include "io/little_endian.h"
#include "klz/field_tables.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace kv::klz {

namespace {

// Rows are numbered in order; every field lies inside the record, clear of the object link and
// of every other field.
constexpr bool wellFormed(PrimitiveKind kind)
{
    // Runs at compile time through the static_assert below, so a bad row in a kind's table stops
    // the build instead of reading or writing wrong bytes.
    const auto table = fieldTableOf(kind);
    const LinkField link = linkField(kind);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const FieldSpec& a = table[i];
        // One past the field's last byte: offset 8 with width 4 gives 12. The overlap tests below
        // use half-open ranges, so fields may touch without sharing a byte.
        const int aEnd = a.offset + fieldWidth(a.type);
        if (a.textBoxIndex != static_cast<int>(i) || a.offset < 0 || aEnd > recordSize(kind))
            return false;
        // Two ranges overlap when each starts before the other ends. With a link at offset 0 of
        // width 4, a field at 4 passes and one at 3 fails.
        if (a.offset < link.offset + link.width && link.offset < aEnd)
            return false;
        // Overlap is symmetric, so comparing with later rows alone covers each pair once.
        for (std::size_t k = i + 1; k < table.size(); ++k) {
            const FieldSpec& b = table[k];
            if (a.offset < b.offset + fieldWidth(b.type) && b.offset < aEnd)
                return false;
        }
    }
    // An empty table would pass the loop unchecked, so it is rejected here.
    return !table.empty();
}

static_assert(std::all_of(AllKinds.begin(), AllKinds.end(), wellFormed));

// Row indices of the table in increasing offset order.
std::vector<std::size_t> offsetOrder(std::span<const FieldSpec> table)
{
    std::vector<std::size_t> rows(table.size());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    // Sorts row numbers and leaves the table alone, so callers can go through the file forwards
    // and still index values by table row. Rows with equal offsets keep their table order.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](std::size_t a, std::size_t b) { return table[a].offset < table[b].offset; });
    return rows;
}

KlzError outside(const std::filesystem::path& path, std::int64_t recordPosition)
{
    // Record positions count from 1 and the reported offset from 0. The smallest 64-bit value is
    // passed on as it is, because subtracting 1 from it would overflow.
    const std::int64_t offset =
        recordPosition == std::numeric_limits<std::int64_t>::min() ? recordPosition : recordPosition - 1;
    return KlzError{KlzErrorKind::RecordOutsideFile, path, offset, std::nullopt, {}};
}

// Checks that every field of the table lies wholly inside the source.
Expected<void, KlzError> checkInside(ByteSource& source, std::int64_t recordPosition, std::span<const FieldSpec> table)
{
    auto size = source.size();
    if (!size)
        return unexpected(klzErrorFrom(size.error()));
    constexpr std::uint64_t SizeLimit = std::numeric_limits<std::int64_t>::max() / 2; // no sum below overflows
    const auto fileSize = static_cast<std::int64_t>(std::min<std::uint64_t>(*size, SizeLimit));
    // The test against 1 comes first, so the subtraction cannot overflow. A position just past the
    // last byte still passes here; the loop then rejects it for any field with a width.
    if (recordPosition < 1 || recordPosition - 1 > fileSize)
        return unexpected(outside(source.path(), recordPosition));
    for (const FieldSpec& field : table)
        if (field.offset < 0 || recordPosition - 1 + field.offset + fieldWidth(field.type) > fileSize)
            return unexpected(outside(source.path(), recordPosition));
    return {};
}

Expected<void, KlzError> closeRecord(BinaryFile& file)
{
    if (auto closed = file.close(); !closed) {
        KlzError error = klzErrorFrom(closed.error());
        // Replaces whatever kind klzErrorFrom chose; the rest of the error stays as converted.
        error.kind = KlzErrorKind::WriteFailed;
        return unexpected(error);
    }
    return {};
}

std::uint64_t fieldOffset(std::int64_t recordPosition, const FieldSpec& field)
{
    // Position 101 with field offset 8 gives byte 108. The cast relies on checkInside having
    // passed, which rules out a negative sum.
    return static_cast<std::uint64_t>(recordPosition - 1 + field.offset);
}

bool deniedWrite(const std::error_code& code)
{
    return code == std::errc::permission_denied || code == std::errc::read_only_file_system ||
           code == std::errc::operation_not_permitted;
}

KlzError readOnly(const std::filesystem::path& path, std::error_code system)
{
    // The offset of -1 stands for no particular byte, since the refusal concerns the whole file.
    return KlzError{KlzErrorKind::ReadOnlyFile, path, -1, std::nullopt, system};
}

} // namespace

std::span<const FieldSpec> fieldTable(PrimitiveKind kind) noexcept
{
    return fieldTableOf(kind);
}

Expected<std::vector<FieldValue>, KlzError> readFields(ByteSource& source, std::int64_t recordPosition,
                                                       std::span<const FieldSpec> table)
{
    if (auto inside = checkInside(source, recordPosition, table); !inside)
        return unexpected(inside.error());
    std::vector<FieldValue> values(table.size());
    for (std::size_t row : offsetOrder(table)) {
        const FieldSpec& field = table[row];
        // Zeroed for each field, so a field narrower than four bytes leaves the upper bits 0:
        // bytes 34 12 of a two-byte field would load as 0x1234, without sign extension.
        std::array<std::byte, 4> bytes{};
        const auto width = static_cast<std::size_t>(fieldWidth(field.type));
        if (auto read = source.readAt(fieldOffset(recordPosition, field), std::span<std::byte>(bytes.data(), width));
            !read)
            return unexpected(klzErrorFrom(read.error()));
        // Stored by table row, not by reading order.
        values[row].bits = loadLE<std::uint32_t>(std::span<const std::byte, 4>(bytes));
    }
    return values;
}

Expected<void, KlzError> writeFields(ByteSource& source, std::int64_t recordPosition, std::span<const FieldSpec> table,
                                     std::span<const FieldValue> values)
{
    // Must come first, because the loop indexes values by table row.
    if (values.size() != table.size())
        return unexpected(KlzError{KlzErrorKind::WriteFailed, source.path(), -1, std::nullopt,
                                   std::make_error_code(std::errc::invalid_argument)});
    if (auto inside = checkInside(source, recordPosition, table); !inside)
        return inside;
    for (std::size_t row : offsetOrder(table)) {
        const FieldSpec& field = table[row];
        std::array<std::byte, 4> bytes{};
        // The low byte goes first, so writing just the first width bytes keeps the low bits and
        // drops the rest.
        storeLE<std::uint32_t>(std::span<std::byte, 4>(bytes), values[row].bits);
        const auto width = static_cast<std::size_t>(fieldWidth(field.type));
        // A failure ends the loop at once; fields at lower offsets have been written by then.
        if (auto written = source.writeAt(fieldOffset(recordPosition, field),
                                          std::span<const std::byte>(bytes.data(), width));
            !written)
            return unexpected(klzErrorFrom(written.error()));
    }
    return {};
}

Expected<std::vector<FieldValue>, KlzError> readFields(const std::filesystem::path& path, std::int64_t recordPosition,
                                                       std::span<const FieldSpec> table)
{
    auto file = BinaryFile::open(path, BinaryFile::Mode::Read);
    if (!file)
        return unexpected(klzErrorFrom(file.error()));
    auto values = readFields(*file, recordPosition, table);
    if (!values)
        return values;
    if (auto closed = closeRecord(*file); !closed)
        return unexpected(closed.error());
    return values;
}

Expected<void, KlzError> writeFields(const std::filesystem::path& path, std::int64_t recordPosition,
                                     std::span<const FieldSpec> table, std::span<const FieldValue> values)
{
    // Repeated from the overload below so that a mismatch is reported before the file is opened.
    if (values.size() != table.size())
        return unexpected(KlzError{KlzErrorKind::WriteFailed, path, -1, std::nullopt,
                                   std::make_error_code(std::errc::invalid_argument)});
    // Asked before opening, since a privileged account can open a file for writing despite its
    // permissions.
    if (markedReadOnly(path))
        return unexpected(readOnly(path, std::make_error_code(std::errc::permission_denied)));
    auto file = BinaryFile::open(path, BinaryFile::Mode::ReadWrite);
    if (!file) {
        std::error_code ec;
        // A refusal counts as read-only just for a file that is known to exist. The error_code
        // overload does not throw, and a failed lookup falls through to the general open error.
        if (deniedWrite(file.error().system) && std::filesystem::exists(path, ec))
            return unexpected(readOnly(path, file.error().system));
        return unexpected(klzErrorFrom(file.error()));
    }
    if (auto written = writeFields(*file, recordPosition, table, values); !written)
        return written;
    // Buffered data may fail to reach the file as late as the close, so its result decides whether
    // the write succeeded.
    return closeRecord(*file);
}

} // namespace kv::klz
