// SPDX-License-Identifier: MIT
// Collision tree: selection, load, show and save on the large generated file.
#include "bench_main.h"

#include "io/binary_file.h"
#include "io/little_endian.h"
#include "klz/collect.h"
#include "klz/fields.h"
#include "klz/load.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kv::klz;

std::filesystem::path largeTree() { return kvbench::samplesDir() / "tree_large.klz"; }

const KlzDocument& loadedLarge()
{
    static const KlzDocument document = [] {
        KlzDocument doc;
        if (!loadDocument(doc, largeTree(), [](std::u16string_view) {}))
            throw std::runtime_error("cannot load " + largeTree().string());
        return doc;
    }();
    return document;
}

// First and one-past-last offset of the six sections' bytes.
std::pair<std::int64_t, std::int64_t> sectionsSpan(const KlzDocument& doc)
{
    const std::int64_t begin = doc.section(PrimitiveKind::Face).Start - 1;
    const std::int64_t end = static_cast<std::int64_t>(doc.section(PrimitiveKind::Sphere).Start) - 1 + std::int64_t{24} * doc.section(PrimitiveKind::Sphere).Count;
    return {begin, end};
}

kv::BinaryFile openRead(const std::filesystem::path& path)
{
    auto file = kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read);
    if (!file)
        throw std::runtime_error("cannot open " + path.string());
    return std::move(*file);
}

// A selection as the window makes it: one open, six scans, object after object.
void SelectionFull(benchmark::State& state)
{
    const auto& doc = loadedLarge();
    std::int32_t object = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        auto file = openRead(doc.Path);
        for (auto kind : {PrimitiveKind::RotatedBox, PrimitiveKind::Face, PrimitiveKind::Box, PrimitiveKind::Sphere,
                          PrimitiveKind::Plane, PrimitiveKind::Cylinder}) {
            auto positions = collectPrimitives(doc, file, kind, object);
            found += positions ? positions->size() : 0;
        }
        object = (object + 7919) % std::max(doc.ObjectCount, 1);
    }
    benchmark::DoNotOptimize(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            (sectionsSpan(doc).second - sectionsSpan(doc).first));
}

// The physical limit: one sequential read of the same section bytes into memory.
void SequentialSectionRead(benchmark::State& state)
{
    const auto& doc = loadedLarge();
    const auto [begin, end] = sectionsSpan(doc);
    std::vector<std::byte> buffer(static_cast<std::size_t>(end - begin));
    for (auto _ : state) {
        auto file = openRead(doc.Path);
        if (!file.readAt(static_cast<std::uint64_t>(begin), buffer))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (end - begin));
}

// The same bytes streamed through a buffer of the scan's block size: the cheapest way to have
// them all in memory once, without a buffer the size of the sections.
void StreamedSectionRead(benchmark::State& state)
{
    const auto& doc = loadedLarge();
    const auto [begin, end] = sectionsSpan(doc);
    std::vector<std::byte> buffer(128 * 1024);
    for (auto _ : state) {
        auto file = openRead(doc.Path);
        for (std::int64_t at = begin; at < end;) {
            const auto part = std::min<std::int64_t>(end - at, static_cast<std::int64_t>(buffer.size()));
            if (!file.readAt(static_cast<std::uint64_t>(at), std::span(buffer).first(static_cast<std::size_t>(part)))) {
                state.SkipWithError("read failed");
                break;
            }
            benchmark::DoNotOptimize(buffer.data());
            at += part;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (end - begin));
}

// The naive scan: one positioned read per record's link field.
void NaiveSelection(benchmark::State& state)
{
    const auto& doc = loadedLarge();
    std::size_t found = 0;
    for (auto _ : state) {
        auto file = openRead(doc.Path);
        for (auto kind : AllKinds) {
            const auto link = linkField(kind);
            for (std::int64_t j = 0; j < recordCount(doc, kind); ++j) {
                std::array<std::byte, 4> bytes{};
                const auto offset = recordPosition(doc, kind, j) - 1 + link.offset;
                (void)file.readAt(static_cast<std::uint64_t>(offset), std::span(bytes).first(static_cast<std::size_t>(link.width)));
                const std::int32_t value = link.width == 2 ? kv::loadLE<std::int16_t>(bytes.data()) : kv::loadLE<std::int32_t>(bytes.data());
                found += value == 0;
            }
        }
    }
    benchmark::DoNotOptimize(found);
}

void Load(benchmark::State& state)
{
    std::size_t names = 0;
    for (auto _ : state) {
        KlzDocument doc;
        (void)loadDocument(doc, largeTree(), [&](std::u16string_view) { ++names; });
        benchmark::DoNotOptimize(doc.ObjectNames.data());
    }
    benchmark::DoNotOptimize(names);
}

// A raw descriptor, so that the references pay one system call per read and nothing else.
class RawFile {
public:
    explicit RawFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY))
    {
        if (fd_ < 0)
            throw std::runtime_error("cannot open " + path.string());
    }
    ~RawFile() { ::close(fd_); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    bool readAt(std::int64_t offset, std::span<std::byte> out) const
    {
        return ::pread(fd_, out.data(), out.size(), offset) == static_cast<ssize_t>(out.size());
    }

private:
    int fd_;
};

constexpr std::size_t NameBytes = 30;

// The header and the object table in one read, the collision header's counts in one.
std::vector<std::byte> readTables(const RawFile& file, const KlzDocument& doc)
{
    std::vector<std::byte> table(24 + 4 * static_cast<std::size_t>(doc.ObjectCount));
    std::array<std::byte, 32> counts{};
    if (!file.readAt(0, table) || !file.readAt(doc.CollisionBase, counts))
        throw std::runtime_error("short read");
    return table;
}

std::int64_t nameOffset(const std::vector<std::byte>& table, std::int32_t i)
{
    return std::int64_t{kv::loadLE<std::int32_t>(table.data() + 24 + 4 * static_cast<std::size_t>(i))} + 4;
}

// The cheapest way to read exactly the bytes a load interprets: the header with the object table
// in one read, the collision header's counts in one, then each name once, with one read each,
// into one buffer that keeps them all.
void LoadBytes(benchmark::State& state)
{
    const auto& doc = loadedLarge();
    std::vector<std::byte> names(NameBytes * static_cast<std::size_t>(doc.ObjectCount));
    for (auto _ : state) {
        RawFile file(largeTree());
        const auto table = readTables(file, doc);
        for (std::int32_t i = 0; i < doc.ObjectCount; ++i)
            if (!file.readAt(nameOffset(table, i), std::span(names).subspan(NameBytes * static_cast<std::size_t>(i), NameBytes)))
                state.SkipWithError("short read");
        benchmark::DoNotOptimize(names.data());
    }
}

// A lower bound that reads more than those bytes: the tables as above, then the whole stretch
// of the file from the first name to the end of the last in one read, each name copied out.
void LoadSpan(benchmark::State& state)
{
    const auto& doc = loadedLarge();
    std::vector<std::byte> names(NameBytes * static_cast<std::size_t>(doc.ObjectCount));
    std::vector<std::byte> stretch;
    for (auto _ : state) {
        RawFile file(largeTree());
        const auto table = readTables(file, doc);
        std::int64_t first = std::numeric_limits<std::int64_t>::max(), last = 0;
        for (std::int32_t i = 0; i < doc.ObjectCount; ++i) {
            first = std::min(first, nameOffset(table, i));
            last = std::max(last, nameOffset(table, i) + std::int64_t{NameBytes});
        }
        stretch.resize(static_cast<std::size_t>(last - first));
        if (!file.readAt(first, stretch))
            state.SkipWithError("short read");
        for (std::int32_t i = 0; i < doc.ObjectCount; ++i)
            std::copy_n(stretch.begin() + (nameOffset(table, i) - first), NameBytes,
                        names.begin() + static_cast<std::ptrdiff_t>(NameBytes * static_cast<std::size_t>(i)));
        benchmark::DoNotOptimize(names.data());
    }
}

// Show and save of one record of each kind, on a copy of the large file.
void ShowSave(benchmark::State& state)
{
    const auto kind = static_cast<PrimitiveKind>(state.range(0));
    const auto& doc = loadedLarge();
    static const auto copy = [] {
        const auto path = std::filesystem::temp_directory_path() / "kvbench_tree_copy.klz";
        std::filesystem::copy_file(largeTree(), path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }();
    const auto position = recordPosition(doc, kind, recordCount(doc, kind) / 2);
    const auto table = fieldTable(kind);
    for (auto _ : state) {
        auto values = readFields(copy, position, table);
        if (!values || !writeFields(copy, position, table, *values))
            state.SkipWithError("show or save failed");
    }
    state.SetLabel(std::string(1, "FBRCPS"[state.range(0)]));
}

// What a show and a save cannot do without: each opens the file for update, takes its size
// (to check the record lies inside it) and closes it.
void OpenClose(benchmark::State& state)
{
    const auto path = std::filesystem::temp_directory_path() / "kvbench_tree_copy.klz";
    for (auto _ : state)
        for (int pass = 0; pass < 2; ++pass) {
            auto file = kv::BinaryFile::open(path, kv::BinaryFile::Mode::ReadWrite);
            if (!file || !file->size() || !file->close())
                state.SkipWithError("open or close failed");
        }
}

} // namespace

BENCHMARK(SelectionFull)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SequentialSectionRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(StreamedSectionRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(NaiveSelection)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Load)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(LoadBytes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(LoadSpan)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Short runs, repeated: the ratio compares medians.
BENCHMARK(ShowSave)->Unit(benchmark::kMicrosecond)->DenseRange(0, 5)->MinTime(0.05)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(OpenClose)->Unit(benchmark::kMicrosecond)->MinTime(0.05)->Repetitions(15)->ReportAggregatesOnly(true);

namespace {
const bool registered = [] {
    kvbench::addRatio({"selection (six scans) vs one sequential read of the sections", "SelectionFull",
                       "SequentialSectionRead", "<= 1.5x", 1.5});
    kvbench::addRatio({"selection vs naive per-record reads", "SelectionFull", "NaiveSelection",
                       "<= 0.10x", 0.10});
    kvbench::addRatio({"selection vs the sections streamed through 128 KiB", "SelectionFull",
                       "StreamedSectionRead", "report", 0});
    kvbench::addRatio({"load (30 000 objects) vs reading exactly its bytes", "Load", "LoadBytes", "<= 2x", 2.0});
    kvbench::addRatio({"load vs one read of the stretch holding the names", "Load", "LoadSpan", "report", 0});
    // One positioned read or write per field: the cost follows the number of fields.
    for (int kind = 0; kind < 6; ++kind)
        kvbench::addRatio({std::string("show+save ") + "FBRCPS"[kind] + " vs its two opens and closes alone",
                           "ShowSave/" + std::to_string(kind), "OpenClose", "report", 0});
    return true;
}();
} // namespace
