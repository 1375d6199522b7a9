// SPDX-License-Identifier: MIT
#include "carindex/car_history.h"

#include "history/file_target.h"

#include <algorithm>

namespace kv::carindex {

namespace {

using history::HistoryError;
using history::HistoryErrorKind;

// Connects the car index to the write history. A save first captures what the record's place
// holds, then becomes a step that pairs those bytes with the new ones; CarIndexHistoryFile lets
// the history read the file and put records back. recordBefore has to run before the record is
// written, or the step would keep the new bytes as the old ones.
HistoryError fromFile(const FileError& error, HistoryErrorKind kind)
{
    return HistoryError{kind, error.path, error.system, {}, true, {}};
}

// Reports a write that does not fit the one-record form; no system call failed, so the reason is a
// fixed invalid_argument.
HistoryError notARecord(const CarIndex& index)
{
    return HistoryError{HistoryErrorKind::WriteFailed, index.File.path(), std::make_error_code(std::errc::invalid_argument),
                        {}, true, {}};
}

} // namespace

Expected<RecordBefore, FileError> recordBefore(CarIndex& index, std::int32_t n)
{
    auto size = index.File.size();
    if (!size)
        return unexpected(size.error());
    RecordBefore before;
    before.fileLength = *size;
    const std::uint64_t offset = carRecordOffset(n);
    if (offset < *size) {
        // For record 2 in a 200-byte file this keeps 32 bytes; a file that ends at or before the
        // record's start leaves bytes empty.
        before.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(CarRecordSize, *size - offset)));
        if (auto read = index.File.readAt(offset, before.bytes); !read)
            return unexpected(read.error());
    }
    return before;
}

history::WriteStep carSaveStep(std::int32_t n, const RecordBefore& before, const CarIndexRecord& after)
{
    const auto bytes = recordBytes(after);
    const std::uint64_t offset = carRecordOffset(n);
    std::vector<history::ChangedBytes> changes;
    changes.push_back({offset, before.bytes, std::vector<std::byte>(bytes.begin(), bytes.end())});
    // A save never shortens the file: record 3 saved into 200 bytes gives 504, while a file
    // already longer keeps its length.
    return history::inPlaceStep(std::move(changes), before.fileLength,
                                std::max<std::uint64_t>(before.fileLength, offset + CarRecordSize));
}

Expected<std::uint64_t, HistoryError> CarIndexHistoryFile::length()
{
    auto size = index_.File.size();
    if (!size)
        return unexpected(fromFile(size.error(), HistoryErrorKind::ReadFailed));
    return *size;
}

Expected<std::vector<std::byte>, HistoryError> CarIndexHistoryFile::read(std::uint64_t offset, std::size_t size)
{
    std::vector<std::byte> bytes(size);
    if (auto read = index_.File.readAt(offset, bytes); !read)
        return unexpected(fromFile(read.error(), HistoryErrorKind::ReadFailed));
    return bytes;
}

Expected<std::vector<std::byte>, HistoryError> CarIndexHistoryFile::readAll()
{
    auto size = length();
    if (!size)
        return unexpected(size.error());
    return read(0, static_cast<std::size_t>(*size));
}

Expected<void, HistoryError> CarIndexHistoryFile::writeInPlace(std::span<const Patch> patches, std::uint64_t length)
{
    for (const Patch& patch : patches) {
        if (patch.offset % CarRecordSize != 0 || patch.bytes.size() > CarRecordSize)
            return unexpected(notARecord(index_));
        // Offset 336 gives 336 / 168 + 1 = record 3.
        const auto n = static_cast<std::int32_t>(patch.offset / CarRecordSize + 1);
        CarRecordBytes bytes{};
        std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin());
        if (auto written = writeCarIndexRecord(index_, n, recordFromBytes(bytes)); !written)
            return unexpected(fromFile(written.error(), HistoryErrorKind::WriteFailed));
    }
    // Comes last because whole records were written: putting back 32 bytes of record 2 makes a
    // 200-byte file 336 bytes long, and the length passed here is the 200 wanted.
    return history::cutFile(index_.File.path(), length);
}

Expected<void, HistoryError> CarIndexHistoryFile::replaceAll(std::span<const std::byte>)
{
    return unexpected(notARecord(index_));
}

} // namespace kv::carindex
