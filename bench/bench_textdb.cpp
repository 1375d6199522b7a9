// Text database: the mission scan, and a text insertion on the 10 MB database against a plain
// copy of that file.
#include "bench_main.h"

#include "textdb/insert_text.h"
#include "textdb/mission_scan.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::filesystem::path largeDb() { return kvbench::samplesDir() / "textdb_large.def"; }
std::filesystem::path outputPath() { return std::filesystem::temp_directory_path() / "kvbench_textdb.out"; }

bool writeWhole(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

void MissionScan(benchmark::State& state)
{
    std::size_t missions = 0;
    for (auto _ : state) {
        const auto scan = kv::textdb::scanMissions(largeDb());
        missions += scan.missions.size();
    }
    benchmark::DoNotOptimize(missions);
}

// The insertion reads the database, builds the new file and hands it to a commit step that
// writes it out (here to another file, so that every iteration starts from the same database).
void Insert(benchmark::State& state)
{
    const kv::textdb::CommitStep commit = [](const std::filesystem::path&, std::span<const std::byte> bytes)
        -> kv::Expected<void, kv::textdb::CommitError> {
        if (!writeWhole(outputPath(), bytes))
            return kv::unexpected(kv::textdb::CommitError{u"write failed"});
        return {};
    };
    for (auto _ : state) {
        auto result = kv::textdb::insertMissionText(largeDb(), u"A new mission text for the benchmark", commit);
        if (!result || *result != kv::textdb::InsertOutcome::Inserted)
            state.SkipWithError("insertion failed");
    }
}

// The reference: read the database whole and write a copy of it.
void PlainCopy(benchmark::State& state)
{
    for (auto _ : state) {
        std::ifstream in(largeDb(), std::ios::binary);
        std::vector<char> bytes(static_cast<std::size_t>(std::filesystem::file_size(largeDb())));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!in || !writeWhole(outputPath(), std::as_bytes(std::span(bytes))))
            state.SkipWithError("copy failed");
    }
}

} // namespace

BENCHMARK(MissionScan)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(Insert)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(1.0);

namespace {
const bool registered = [] {
    kvbench::addRatio({"text insertion (10 MB) vs a plain copy of the file", "Insert", "PlainCopy", "<= 2x", 2.0});
    return true;
}();
} // namespace
