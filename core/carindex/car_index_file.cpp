// SPDX-License-Identifier: MIT
#include "carindex/car_index_file.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

namespace kv::carindex {

namespace {

FileError outsideRecords(const CarIndex& index, FileErrorKind kind)
{
    return FileError{kind, index.File.path(), -1, std::make_error_code(std::errc::invalid_argument)};
}

// Records 1 to CarRecordCount, the ones the editor works with; nothing past them is ever touched.
bool isEditorRecord(const CarIndex& index, std::int32_t n)
{
    return n >= 1 && n <= index.CarRecordCount;
}

Expected<CarIndexRecord, FileError> readRecord(BinaryFile& file, std::int32_t n)
{
    CarRecordBytes bytes{};
    auto got = file.readSomeAt(carRecordOffset(n), bytes);
    if (!got)
        return unexpected(got.error());
    return recordFromBytes(bytes);
}

// The file stays open for the whole run. Once its name leads to no file (removed, or a directory
// put in its place), a write would still succeed, into a file that no one can open again.
std::optional<FileError> nameNoLongerLeadsToAFile(const CarIndex& index, std::uint64_t offset)
{
    std::error_code ec;
    const auto type = std::filesystem::status(index.File.path(), ec).type();
    if (type == std::filesystem::file_type::regular)
        return std::nullopt;
    if (type == std::filesystem::file_type::directory)
        ec = std::make_error_code(std::errc::is_a_directory);
    else if (!ec)
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return FileError{FileErrorKind::WriteFailed, index.File.path(), static_cast<std::int64_t>(offset), ec};
}

bool deniedWrite(const std::error_code& code)
{
    return code == std::errc::permission_denied || code == std::errc::read_only_file_system ||
           code == std::errc::operation_not_permitted;
}

// The file for reading and writing when it may be written, else for reading alone.
Expected<CarIndex, FileError> openFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    const bool existed = std::filesystem::exists(path, ignored);
    if (existed && markedReadOnly(path)) {
        auto file = BinaryFile::open(path, BinaryFile::Mode::Read);
        if (!file)
            return unexpected(file.error());
        return CarIndex{std::move(*file), 0, false, CarIndexAccess::FileReadOnly, std::make_error_code(std::errc::permission_denied)};
    }
    auto file = BinaryFile::openOrCreate(path);
    if (file)
        return CarIndex{std::move(*file), 0, !existed, CarIndexAccess::ReadWrite, {}};
    if (!existed || !deniedWrite(file.error().system))
        return unexpected(file.error());
    const std::error_code refusal = file.error().system;
    auto readOnly = BinaryFile::open(path, BinaryFile::Mode::Read);
    if (!readOnly)
        return unexpected(readOnly.error());
    return CarIndex{std::move(*readOnly), 0, false, CarIndexAccess::NotWritable, refusal};
}

} // namespace

Expected<CarIndex, FileError> openCarIndex(const std::filesystem::path& directory)
{
    auto opened = openFile(directory / CarIndexFileName);
    if (!opened)
        return opened;
    CarIndex index = std::move(*opened);
    // The count is the number of the record after the one just read, minus one: 82 for every
    // file, however long. Reading record 82 proves the file readable before the window uses it.
    auto last = readRecord(index.File, LastCarRecord);
    if (!last)
        return unexpected(last.error());
    const std::int32_t next = LastCarRecord + 1;
    index.CarRecordCount = next - 1;
    return index;
}

Expected<CarIndexRecord, FileError> readCarIndexRecord(CarIndex& index, std::int32_t n)
{
    if (!isEditorRecord(index, n))
        return unexpected(outsideRecords(index, FileErrorKind::ReadFailed));
    return readRecord(index.File, n);
}

Expected<void, FileError> writeCarIndexRecord(CarIndex& index, std::int32_t n, const CarIndexRecord& record)
{
    if (!isEditorRecord(index, n))
        return unexpected(outsideRecords(index, FileErrorKind::WriteFailed));
    const auto offset = carRecordOffset(n);
    if (index.Access != CarIndexAccess::ReadWrite)
        return unexpected(FileError{FileErrorKind::WriteFailed, index.File.path(), static_cast<std::int64_t>(offset),
                                    index.WriteRefusal ? index.WriteRefusal
                                                       : std::make_error_code(std::errc::permission_denied)});
    if (auto gone = nameNoLongerLeadsToAFile(index, offset))
        return unexpected(*gone);
    auto size = index.File.size();
    if (!size)
        return unexpected(size.error());
    // Zeros from the file's end up to the record when the file ends before it, then the record.
    const auto start = std::min(*size, offset);
    std::vector<std::byte> bytes(static_cast<std::size_t>(offset - start), std::byte{0});
    const auto data = recordBytes(record);
    bytes.insert(bytes.end(), data.begin(), data.end());

    auto written = index.File.writeAt(start, bytes);
    if (written)
        written = index.File.flush();
    if (!written && written.error().offset < 0)
        written.error().offset = static_cast<std::int64_t>(start);
    return written;
}

} // namespace kv::carindex
