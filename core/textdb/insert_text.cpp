#include "textdb/insert_text.h"

#include "textdb/text_db.h"
#include "text/binary_file.h"
#include "text/cp1251.h"
#include "text/little_endian.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace kv::textdb {

namespace {

struct Anchor {
    std::uint64_t index = 0;    // a
    std::int32_t textOffset = 0; // T
    std::int32_t previousId = 0; // P
};

std::int32_t int32At(std::span<const std::byte> bytes, std::uint64_t offset)
{
    return loadLE<std::int32_t>(bytes.data() + offset);
}

// Adds to the stored int32 at offset, wrapping in 32 bits.
void raiseInt32At(std::span<std::byte> bytes, std::uint64_t offset, std::uint32_t by)
{
    const auto stored = loadLE<std::uint32_t>(bytes.data() + offset);
    storeLE<std::uint32_t>(bytes.data() + offset, stored + by);
}

std::int32_t plusWrapping(std::int32_t value, std::uint32_t by)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + by);
}

// The first entry i + 1 (i = 1 ... N - 1) with the end marker's id; entries 1 ... N lie in the file.
std::optional<Anchor> findAnchor(std::span<const std::byte> db, std::int64_t entryCount)
{
    for (std::int64_t i = 1; i < entryCount; ++i) {
        const auto a = static_cast<std::uint64_t>(i + 1);
        const auto at = TextDb::entryOffset(a);
        if (int32At(db, at + TextDb::IdField) == TextDb::EndMarkerId)
            return Anchor{a, int32At(db, at + TextDb::TextOffsetField),
                          int32At(db, TextDb::entryOffset(a - 1) + TextDb::IdField)};
    }
    return std::nullopt;
}

TextDbError refusal(TextDbErrorKind kind, std::uint64_t offset, std::int64_t value)
{
    return TextDbError{kind, {}, static_cast<std::int64_t>(offset), value, {}, {}};
}

} // namespace

Expected<std::vector<std::byte>, TextDbError> insertTextBytes(std::span<const std::byte> db,
                                                              std::span<const std::byte> text)
{
    const std::uint64_t length = db.size();
    std::array<std::byte, 4> countBytes{};
    std::copy_n(db.begin(), std::min<std::size_t>(db.size(), countBytes.size()), countBytes.begin());
    const std::int64_t entryCount = loadLE<std::int32_t>(countBytes.data());
    const std::int64_t indexEnd = static_cast<std::int64_t>(TextDb::entryOffset(1)) +
                                  static_cast<std::int64_t>(TextDb::EntrySize) * entryCount;
    if (entryCount < 0 || static_cast<std::uint64_t>(indexEnd) > length)
        return unexpected(refusal(TextDbErrorKind::IndexOutsideFile, TextDb::EntryCountOffset, entryCount));

    const auto anchor = findAnchor(db, entryCount);
    if (!anchor)
        return unexpected(refusal(TextDbErrorKind::NoAnchor, TextDb::EntryCountOffset, entryCount));
    const auto tField = TextDb::entryOffset(anchor->index) + TextDb::TextOffsetField;
    const std::int64_t t = anchor->textOffset;
    if (t < 1 || static_cast<std::uint64_t>(t) > length - 1)
        return unexpected(refusal(TextDbErrorKind::TextOffsetOutsideFile, tField, t));
    if (t < indexEnd)
        return unexpected(refusal(TextDbErrorKind::TextOffsetInIndex, tField, t));

    const auto at = TextDb::entryOffset(anchor->index);
    const auto textStart = static_cast<std::uint64_t>(t);
    const auto s = static_cast<std::uint64_t>(text.size());
    std::vector<std::byte> out;
    out.reserve(length + TextDb::EntrySize + s + 1);
    // The header and entries 1 ... a - 1.
    out.insert(out.end(), db.begin(), db.begin() + static_cast<std::ptrdiff_t>(at));
    // The new entry.
    std::array<std::byte, TextDb::EntrySize> entry{};
    TextDbEntry{plusWrapping(anchor->previousId, 1),
                plusWrapping(anchor->textOffset, static_cast<std::uint32_t>(TextDb::EntrySize))}
        .encode(entry);
    out.insert(out.end(), entry.begin(), entry.end());
    // The anchor, the entries after it and the texts before the anchor's.
    out.insert(out.end(), db.begin() + static_cast<std::ptrdiff_t>(at),
               db.begin() + static_cast<std::ptrdiff_t>(textStart));
    // The new text; the byte before the anchor's text (its predecessor's zero) becomes its end.
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), db.begin() + static_cast<std::ptrdiff_t>(textStart - 1), db.end());

    const auto newCount = static_cast<std::uint64_t>(entryCount) + 1;
    for (std::uint64_t j = 1; j < anchor->index; ++j)
        raiseInt32At(out, TextDb::entryOffset(j) + TextDb::TextOffsetField, static_cast<std::uint32_t>(TextDb::EntrySize));
    for (std::uint64_t j = anchor->index + 1; j <= newCount; ++j)
        raiseInt32At(out, TextDb::entryOffset(j) + TextDb::TextOffsetField,
                     static_cast<std::uint32_t>(TextDb::EntrySize + s + 1));
    storeLE<std::uint32_t>(out.data() + TextDb::EntryCountOffset, static_cast<std::uint32_t>(newCount));
    return out;
}

Expected<InsertOutcome, TextDbError> insertMissionText(const std::filesystem::path& path, std::u16string_view text,
                                                       const CommitStep& commit)
{
    if (text.empty() || path.empty())
        return InsertOutcome::NothingToDo;

    const auto fileError = [&](TextDbErrorKind kind, const FileError& e) {
        return TextDbError{kind, path, e.offset, 0, e.system, {}};
    };
    auto file = BinaryFile::open(path, BinaryFile::Mode::ReadWrite);
    if (!file)
        return unexpected(fileError(TextDbErrorKind::OpenFailed, file.error()));
    auto size = file->size();
    if (!size)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, size.error()));
    std::vector<std::byte> database(static_cast<std::size_t>(*size));
    if (auto read = file->readAt(0, database); !read)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, read.error()));
    if (auto closed = file->close(); !closed)
        return unexpected(fileError(TextDbErrorKind::ReadFailed, closed.error()));

    auto updated = insertTextBytes(database, encodeCp1251(text));
    if (!updated) {
        auto refused = std::move(updated.error());
        refused.path = path;
        return unexpected(std::move(refused));
    }
    if (auto committed = commit(path, *updated); !committed)
        return unexpected(TextDbError{TextDbErrorKind::CommitFailed, path, -1, 0, {}, committed.error().reason});
    return InsertOutcome::Inserted;
}

} // namespace kv::textdb
