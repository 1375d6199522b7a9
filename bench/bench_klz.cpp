// Collision tree: selection, load, show and save on the large generated file.
#include "bench_main.h"

#include "klz/collect.h"
#include "klz/fields.h"
#include "klz/load.h"
#include "text/binary_file.h"
#include "text/little_endian.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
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
    const std::int64_t begin = doc.FaceStart - 1;
    const std::int64_t end = static_cast<std::int64_t>(doc.SphereStart) - 1 + std::int64_t{24} * doc.SphereCount;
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

// The bytes a load must read: header, object table, and each object's name.
void LoadBytes(benchmark::State& state)
{
    const auto& doc = loadedLarge();
    for (auto _ : state) {
        auto file = openRead(largeTree());
        std::vector<std::byte> header(24 + 4 * static_cast<std::size_t>(doc.ObjectCount));
        (void)file.readAt(0, header);
        std::array<std::byte, 108> collision{};
        (void)file.readAt(static_cast<std::uint64_t>(doc.CollisionBase), collision);
        std::array<std::byte, 30> name{};
        for (std::int32_t i = 0; i < doc.ObjectCount; ++i) {
            const auto offset = kv::loadLE<std::int32_t>(header.data() + 24 + 4 * i);
            (void)file.readAt(static_cast<std::uint64_t>(offset) + 4, name);
            benchmark::DoNotOptimize(name.data());
        }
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

} // namespace

BENCHMARK(SelectionFull)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SequentialSectionRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(NaiveSelection)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Load)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(LoadBytes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ShowSave)->Unit(benchmark::kMicrosecond)->DenseRange(0, 5);

namespace {
const bool registered = [] {
    kvbench::addRatio({"selection (six scans) vs one sequential read of the sections", "SelectionFull",
                       "SequentialSectionRead", "<= 1.5x", 1.5});
    kvbench::addRatio({"selection vs naive per-record reads", "SelectionFull", "NaiveSelection",
                       "<= 0.10x", 0.10});
    kvbench::addRatio({"load (30 000 objects) vs reading its bytes", "Load", "LoadBytes", "<= 2x", 2.0});
    return true;
}();
} // namespace
