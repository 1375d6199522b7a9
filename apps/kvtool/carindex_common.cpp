// SPDX-License-Identifier: MIT
#include "carindex_common.h"

#include "carindex/car_field.h"
#include "carindex/car_index_file.h"
#include "io/binary_file.h"
#include "values.h"

#include <algorithm>

namespace kvtool {

using namespace kv::carindex;

namespace {

// Reads the car records of a file into memory, judges a file by its size before a write, and turns
// stored fields into the values that dumps, diffs and patches show. Failures are told on the
// console right here, so a caller that gets nullopt or false only has to return. A name's text is
// always decoded from its bytes, and the bytes go beside it only when encoding that text again
// would not restore them.
std::string systemReason(const kv::FileError& error)
{
    return error.system ? " (" + error.system.message() + ")" : std::string();
}

} // namespace

std::optional<CarIndexRead> readCarIndex(Console& console, const std::filesystem::path& path)
{
    auto file = kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read);
    if (!file) {
        console.fail(Exit::Unusable, path, "", "cannot open the car index" + systemReason(file.error()));
        return std::nullopt;
    }
    auto length = file->size();
    if (!length) {
        console.fail(Exit::Unusable, path, "", "cannot read the car index" + systemReason(length.error()));
        return std::nullopt;
    }
    // The size is kept beside the records because 82 of them come back however short the file is,
    // so their number does not tell its length.
    CarIndexRead read{{}, *length};
    for (std::int32_t n = 1; n <= LastCarRecord; ++n) {
        // Zeroed anew for each record: a read at or past the end fills only part of it or nothing,
        // and the rest must count as zeros.
        CarRecordBytes bytes{};
        auto got = file->readSomeAt(carRecordOffset(n), bytes);
        if (!got) {
            console.fail(Exit::Unusable, path, "offset " + std::to_string(carRecordOffset(n)),
                         "cannot read the car index" + systemReason(got.error()));
            return std::nullopt;
        }
        read.records.push_back(recordFromBytes(bytes));
    }
    return read;
}

bool checkCarIndexSize(Console& console, const std::filesystem::path& path, std::uint64_t size)
{
    // The offset just after the last record is the largest size allowed, 82 times 168 or 13776
    // bytes. An empty file passes as well, being zero whole records.
    const std::uint64_t most = carRecordOffset(LastCarRecord + 1);
    if (size % CarRecordSize == 0 && size <= most)
        return true;
    console.fail(Exit::Unusable, path, "",
                 "not a car index: it is " + std::to_string(size) + " bytes, and a car index holds whole records of " +
                     std::to_string(CarRecordSize) + " bytes, at most " + std::to_string(LastCarRecord) + " (" +
                     std::to_string(most) + " bytes); nothing was written");
    return false;
}

std::string carFieldText(std::span<const std::byte> field) { return utf8(decodeCarField(field)); }

std::optional<std::string> carFieldKeptBytes(std::span<const std::byte> field)
{
    // Encodes the decoded text and compares it with the field. Spaces or leftover bytes after the
    // end of the text do not survive that trip, and then the whole field is returned in hex.
    const CarField encoded = encodeCarField(decodeCarField(field));
    if (std::equal(encoded.begin(), encoded.end(), field.begin(), field.end()))
        return std::nullopt;
    return hexOf(field.data(), field.size());
}

void appendCarValue(std::string& out, CarFieldId field, std::span<const std::byte> bytes)
{
    if (field == CarFieldId::Extra) {
        out += '"' + hexOf(bytes.data(), bytes.size()) + '"';
        return;
    }
    out += "{\"text\":";
    appendJsonString(out, carFieldText(bytes));
    if (const auto kept = carFieldKeptBytes(bytes))
        out += ",\"bytes\":\"" + *kept + '"';
    out += '}';
}

} // namespace kvtool
