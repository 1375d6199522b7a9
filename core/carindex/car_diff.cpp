// SPDX-License-Identifier: MIT
#include "carindex/car_diff.h"

#include "carindex/car_index_file.h"
#include "carindex/cars_in_file.h"
#include "io/binary_file.h"

#include <algorithm>
#include <type_traits>

namespace kv::carindex {

namespace {

// The field's bytes in the record, writable when the record is.
template <class Record>
auto memberBytes(Record& record, CarFieldId id) noexcept
    -> std::span<std::conditional_t<std::is_const_v<Record>, const std::byte, std::byte>>
{
    // Each case views the member array inside the record itself, so writes through the span change
    // the record and the span must not outlive it.
    switch (id) {
    case CarFieldId::SystemName: return record.systemName;
    case CarFieldId::Model: return record.model;
    case CarFieldId::ShadowModel: return record.shadowModel;
    case CarFieldId::CarName: return record.carName;
    case CarFieldId::Extra: return record.extra;
    }
    // Reached only for a value outside the enumerators; the empty span then makes reads yield
    // nothing and writes copy nothing.
    return {};
}

} // namespace

const CarFieldInfo& carFieldInfo(CarFieldId id) noexcept
{
    // The enum value is the index, so CarFields must list the fields in the order of the
    // enumerators.
    return CarFields[static_cast<std::size_t>(id)];
}

std::span<const std::byte> fieldBytes(const CarIndexRecord& record, CarFieldId id) noexcept
{
    return memberBytes(record, id);
}

void setFieldBytes(CarIndexRecord& record, CarFieldId id, std::span<const std::byte> bytes) noexcept
{
    const std::span<std::byte> place = memberBytes(record, id);
    // Bytes past the field's width are dropped, and a shorter input leaves the rest of the field
    // as it was.
    std::copy_n(bytes.begin(), std::min(bytes.size(), place.size()), place.begin());
}

std::vector<CarIndexRecord> carRecordsOf(std::span<const std::byte> file)
{
    std::vector<CarIndexRecord> records;
    records.reserve(LastCarRecord);
    for (std::int32_t n = 1; n <= LastCarRecord; ++n) {
        // Zeroed anew for each record: in a 200-byte file record 2 starts at 168, takes 32 bytes
        // and keeps 136 zeros.
        CarRecordBytes bytes{};
        const std::uint64_t offset = carRecordOffset(n);
        // Also keeps the subtraction below from wrapping round for a record that starts past the
        // end.
        if (offset < file.size()) {
            const std::size_t have = std::min<std::size_t>(CarRecordSize, file.size() - static_cast<std::size_t>(offset));
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), have, bytes.begin());
        }
        records.push_back(recordFromBytes(bytes));
    }
    return records;
}

Expected<std::vector<CarIndexRecord>, CarIndexReadError> readCarRecords(const std::filesystem::path& path)
{
    const auto failed = [&path](const FileError& error) {
        return unexpected(CarIndexReadError{CarIndexReadProblem::OpenFailed, path, 0, 0, error.system});
    };
    auto file = BinaryFile::open(path, BinaryFile::Mode::Read);
    if (!file)
        return failed(file.error());
    const auto length = file->size();
    if (!length)
        return failed(length.error());
    // When the length is 400, two whole records take 336 bytes, and 336 is the offset reported for
    // the cut one.
    if (carsInFile(*length).cut)
        return unexpected(CarIndexReadError{CarIndexReadProblem::CutRecord, path, *length,
                                            *length / CarRecordSize * CarRecordSize, {}});
    // Record 83 would start at 82 * 168 = 13 776, so a longer file is read only that far.
    std::vector<std::byte> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(*length, carRecordOffset(LastCarRecord + 1))));
    const auto got = file->readSomeAt(0, bytes);
    if (!got)
        return failed(got.error());
    // Fewer bytes than asked for may arrive; the buffer shrinks to what was read before it is
    // split into records.
    bytes.resize(*got);
    return carRecordsOf(bytes);
}

std::vector<CarFieldChange> diffCarRecords(std::span<const CarIndexRecord> from, std::span<const CarIndexRecord> to)
{
    std::vector<CarFieldChange> changes;
    const std::size_t count = std::min(from.size(), to.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (from[i] == to[i])
            continue;
        for (const CarFieldInfo& field : CarFields) {
            const auto a = fieldBytes(from[i], field.id);
            const auto b = fieldBytes(to[i], field.id);
            if (std::equal(a.begin(), a.end(), b.begin(), b.end()))
                continue;
            // The index counts from 0 and record numbers from 1.
            changes.push_back({static_cast<std::int32_t>(i + 1), field.id, {a.begin(), a.end()}, {b.begin(), b.end()}});
        }
    }
    return changes;
}

} // namespace kv::carindex
