// Loads arbitrary bytes as a collision tree, selects the listed objects, and reads and writes
// every record found. Checks: the scan agrees with a record-by-record scan, writing back what was
// read leaves the file byte for byte as it was, and a write changes only the table's bytes and
// reads back as written.
#include "klz/collect.h"
#include "klz/fields.h"
#include "klz/load.h"
#include "klz/records.h"
#include "io/binary_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace kv::klz;
using Bytes = std::vector<std::byte>;

// Each record exercised rewrites the whole input several times: keep a run to a few dozen.
constexpr std::int32_t MaxObjects = 4;
constexpr std::size_t MaxRecordsPerKind = 2;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const std::filesystem::path& workDir()
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("fuzz_klz_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void writeBytes(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(out));
}

Bytes readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes out(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i)
        out[i] = static_cast<std::byte>(chars[i]);
    return out;
}

// The record-by-record scan: every record wholly inside the file, one link read each.
std::vector<std::int32_t> naiveScan(const KlzDocument& document, kv::BinaryFile& file, PrimitiveKind kind,
                                    std::int32_t index, std::int64_t fileSize)
{
    std::vector<std::int32_t> out;
    const std::int64_t size = recordSize(kind);
    const std::int64_t start = sectionStart(document, kind);
    const std::int64_t first = start >= 1 ? 0 : (1 - start + size - 1) / size;
    for (std::int64_t j = first; j < recordCount(document, kind); ++j) {
        const std::int64_t pos = recordPosition(document, kind, j);
        if (pos - 1 + size > fileSize || pos > std::numeric_limits<std::int32_t>::max())
            break;
        auto link = readObjectLink(file, kind, pos);
        check(static_cast<bool>(link));
        if (*link == index)
            out.push_back(static_cast<std::int32_t>(pos));
    }
    return out;
}

template <auto Read, auto Write>
void typedRoundTrip(const std::filesystem::path& path, std::int64_t position)
{
    auto record = Read(path, position);
    check(record.has_value());
    check(Write(path, position, *record).has_value());
}

// Read, write back, then write different values, on a fresh copy of the input.
void exerciseRecord(const Bytes& input, const std::filesystem::path& copy, PrimitiveKind kind, std::int64_t position)
{
    const auto table = fieldTable(kind);
    writeBytes(copy, input);
    auto values = readFields(copy, position, table);
    check(static_cast<bool>(values)); // the scan only lists records wholly inside the file
    check(static_cast<bool>(writeFields(copy, position, table, *values)));
    check(readBytes(copy) == input);

    std::vector<kv::FieldValue> changed = *values;
    for (auto& v : changed)
        v.bits = ~v.bits;
    for (std::size_t row = 0; row < table.size(); ++row)
        changed[row].bits &= kv::fieldWidth(table[row].type) == 4 ? 0xFFFFFFFFu
                                                                  : (1u << (8 * kv::fieldWidth(table[row].type))) - 1;
    check(static_cast<bool>(writeFields(copy, position, table, changed)));
    auto back = readFields(copy, position, table);
    check(back && *back == changed);
    const Bytes now = readBytes(copy);
    check(now.size() == input.size());
    std::vector<bool> named(input.size(), false);
    for (const FieldSpec& field : table)
        for (int i = 0; i < kv::fieldWidth(field.type); ++i)
            named[static_cast<std::size_t>(position - 1 + field.offset + i)] = true;
    for (std::size_t at = 0; at < input.size(); ++at)
        if (!named[at])
            check(now[at] == input[at]);

    // The typed codec is the same field access.
    writeBytes(copy, input);
    switch (kind) {
    case PrimitiveKind::Face: typedRoundTrip<readFaceRecord, writeFaceRecord>(copy, position); break;
    case PrimitiveKind::Box: typedRoundTrip<readBoxRecord, writeBoxRecord>(copy, position); break;
    case PrimitiveKind::RotatedBox: typedRoundTrip<readRotatedBoxRecord, writeRotatedBoxRecord>(copy, position); break;
    case PrimitiveKind::Cylinder: typedRoundTrip<readCylinderRecord, writeCylinderRecord>(copy, position); break;
    case PrimitiveKind::Plane: typedRoundTrip<readPlaneRecord, writePlaneRecord>(copy, position); break;
    case PrimitiveKind::Sphere: typedRoundTrip<readSphereRecord, writeSphereRecord>(copy, position); break;
    }
    check(readBytes(copy) == input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input(reinterpret_cast<const std::byte*>(data), reinterpret_cast<const std::byte*>(data) + size);
    const auto path = workDir() / "tree.klz";
    const auto copy = workDir() / "copy.klz";
    writeBytes(path, input);

    KlzDocument document;
    std::size_t handed = 0;
    auto loaded = loadDocument(document, path, [&](std::u16string_view name) {
        check(name.size() == 30);
        ++handed;
    });
    check(handed == document.ObjectNames.size());
    if (!loaded)
        return 0;
    check(document.ObjectNames.size() == static_cast<std::size_t>(document.ObjectCount));

    auto file = kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read);
    check(static_cast<bool>(file));
    const auto fileSize = static_cast<std::int64_t>(*file->size());
    for (std::int32_t i = 0; i < std::min(document.ObjectCount, MaxObjects); ++i)
        for (PrimitiveKind kind : AllKinds) {
            auto found = collectPrimitives(document, *file, kind, i);
            check(static_cast<bool>(found));
            check(*found == naiveScan(document, *file, kind, i, fileSize));
            positions(document, kind) = *found;
            for (std::size_t k = 0; k < std::min(found->size(), MaxRecordsPerKind); ++k)
                exerciseRecord(input, copy, kind, (*found)[k]);
        }
    return 0;
}
