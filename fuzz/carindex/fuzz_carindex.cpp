// SPDX-License-Identifier: MIT
// The car index on arbitrary bytes: open, read every record, decode and encode every field,
// write one record back, and check that only that record's bytes changed.
#include "carindex/car_field.h"
#include "carindex/car_index_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace kv::carindex;

namespace {

// Aborts rather than returning an error, so a fuzzing engine sees a crash and keeps the input;
// unlike assert, it still works when NDEBUG is defined.
void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// The directory is made on the first call and reused for every later input in the process. The
// random suffix keeps fuzzers running side by side from overwriting each other's index file.
const std::filesystem::path& workDirectory()
{
    static const std::filesystem::path directory = [] {
        auto path = std::filesystem::temp_directory_path() / ("fuzz_carindex-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return directory;
}

std::vector<std::byte> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::transform(chars.begin(), chars.end(), bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

// A shown text goes back into a field and reads the same.
void checkRoundTrip(std::span<const std::byte> field)
{
    const auto shown = decodeCarField(field);
    check(shown.size() <= field.size(), "decoded text longer than its field");
    // Only a span of full field width is encoded again; any other width gets just the length check
    // above. The comparison is between decoded texts, not bytes, so encoding may lay out the field
    // differently.
    if (field.size() == CarFieldWidth)
        check(decodeCarField(encodeCarField(shown)) == shown, "decode(encode(decode(x))) != decode(x)");
}

// Arbitrary UTF-16 text from the input: whatever the encoding makes of it reads back stably.
void checkEncodeAnyText(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    // Each pair of bytes makes one unit, low byte first: 41 00 gives U+0041. An odd last byte is
    // dropped, and unpaired surrogates can occur.
    for (std::size_t i = 0; i + 1 < size && text.size() < 40; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const auto field = encodeCarField(text);
    checkRoundTrip(field);
    // Text longer than the field is expected to come back cut to the field's width.
    const auto trimmed = text.substr(0, std::min<std::size_t>(text.size(), CarFieldWidth));
    // Space, control characters and everything from 0x7F up are left out, as exact return is not
    // demanded for them. Empty text counts as plain, so it must decode to empty.
    const bool plain = std::all_of(trimmed.begin(), trimmed.end(), [](char16_t c) { return c > 0x20 && c < 0x7F; });
    if (plain)
        check(decodeCarField(field) == trimmed, "plain text does not come back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkEncodeAnyText(data, size);

    const auto path = workDirectory() / CarIndexFileName;
    {
        // Truncation removes what the previous input left behind, and the enclosing block closes
        // the stream, flushing it before the index is opened.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        check(static_cast<bool>(out), "cannot write the input");
    }
    const std::vector<std::byte> before(reinterpret_cast<const std::byte*>(data),
                                        reinterpret_cast<const std::byte*>(data) + size);

    auto index = openCarIndex(workDirectory());
    // Opening must succeed for any input, even an empty one, and the record count must not depend
    // on the file's length.
    check(static_cast<bool>(index), "open failed");
    check(index->CarRecordCount == LastCarRecord, "count is not 82");

    for (std::int32_t n = 1; n <= index->CarRecordCount; ++n) {
        const auto record = readCarIndexRecord(*index, n);
        check(static_cast<bool>(record), "read failed");
        const auto bytes = recordBytes(*record);
        const auto offset = carRecordOffset(n);
        for (std::size_t i = 0; i < CarRecordSize; ++i) {
            const auto at = offset + i;
            // Bytes past the end of the file must read as zero. If the file ends 3 bytes into a
            // record, bytes 0 to 2 come from the file and the rest are zero.
            check(bytes[i] == (at < size ? before[at] : std::byte{0}), "record bytes differ from the file");
        }
        checkRoundTrip(record->systemName);
        checkRoundTrip(record->model);
        checkRoundTrip(record->shadowModel);
        checkRoundTrip(record->carName);
        checkRoundTrip(record->extra);
    }

    // Save one record as the editor does: its four names re-encoded, extra unchanged.
    const std::int32_t n = 1 + static_cast<std::int32_t>((size > 0 ? data[0] : 0) % LastCarRecord);
    // The first input byte picks the record: 81 gives 82, 82 wraps to 1, and empty input gives 1.
    // Dereferencing without a check relies on the loop above having read every record.
    auto record = *readCarIndexRecord(*index, n);
    record.systemName = encodeCarField(decodeCarField(record.systemName));
    record.model = encodeCarField(decodeCarField(record.model));
    record.shadowModel = encodeCarField(decodeCarField(record.shadowModel));
    record.carName = encodeCarField(decodeCarField(record.carName));
    check(static_cast<bool>(writeCarIndexRecord(*index, n, record)), "write failed");
    check(*readCarIndexRecord(*index, n) == record, "record does not read back");

    // Reads the file through a separate stream while the index is still open, so the write must
    // already have reached the file.
    const auto after = readAll(path);
    const auto offset = carRecordOffset(n);
    const auto end = offset + CarRecordSize;
    // A file that ended before the record's end grows exactly to that end; a longer one keeps its
    // length.
    check(after.size() == std::max<std::uint64_t>(size, end), "wrong file length after the write");
    const auto written = recordBytes(record);
    // Where the file grew, any gap between its old end and the record must be filled with zeros.
    for (std::size_t at = 0; at < after.size(); ++at) {
        if (at >= offset && at < end)
            check(after[at] == written[at - offset], "record not written as given");
        else
            check(after[at] == (at < size ? before[at] : std::byte{0}), "a byte outside the record changed");
    }
    return 0;
}
