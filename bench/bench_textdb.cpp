// SPDX-License-Identifier: MIT
// Text database: the mission scan, and a text insertion and a text change on the 10 MB database
// against a plain copy of that file.
#include "bench_main.h"

#include "textdb/change_text.h"
#include "textdb/insert_text.h"
#include "textdb/mission_scan.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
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

// The commit step of the rewrites: the new database goes to another file, so that every iteration
// starts from the same database.
kv::Expected<void, kv::textdb::CommitError> writeOut(const std::filesystem::path&, std::span<const std::byte> bytes)
{
    if (!writeWhole(outputPath(), bytes))
        return kv::unexpected(kv::textdb::CommitError{u"write failed"});
    return {};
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

// The cheapest way to read the bytes the scan interprets: the index area in one read, then each
// mission's list text (70 bytes) with one read of its own, on a raw descriptor.
void MissionScanBytes(benchmark::State& state)
{
    using kv::textdb::TextDb;
    std::size_t texts = 0;
    for (auto _ : state) {
        const int fd = ::open(largeDb().c_str(), O_RDONLY);
        std::vector<std::byte> index(TextDb::entryOffset(TextDb::ScanLimit + 1));
        std::array<std::byte, TextDb::ListTextWidth> text{};
        if (fd < 0 || ::pread(fd, index.data(), index.size(), 0) != static_cast<ssize_t>(index.size()))
            state.SkipWithError("read failed");
        for (int d = 1; d <= TextDb::ScanLimit; ++d) {
            const auto entry = kv::textdb::TextDbEntry::decode(
                std::span<const std::byte, TextDb::EntrySize>(index.data() + TextDb::entryOffset(static_cast<std::uint64_t>(d)), TextDb::EntrySize));
            if (entry.id == TextDb::EndMarkerId)
                break;
            if (entry.id < TextDb::MissionIdMin)
                continue;
            texts += ::pread(fd, text.data(), text.size(), entry.textOffset) > 0;
        }
        ::close(fd);
    }
    benchmark::DoNotOptimize(texts);
}

// The insertion reads the database, builds the new file and hands it to the commit step.
void Insert(benchmark::State& state)
{
    for (auto _ : state) {
        auto result = kv::textdb::insertMissionText(largeDb(), u"A new mission text for the benchmark", writeOut);
        if (!result || *result != kv::textdb::InsertOutcome::Inserted)
            state.SkipWithError("insertion failed");
    }
}

// The first mission's text made longer, so that nearly the whole text area moves.
void Change(benchmark::State& state)
{
    const auto scan = kv::textdb::scanMissions(largeDb());
    if (!scan.ok() || scan.entries.empty()) {
        state.SkipWithError("no mission to change");
        return;
    }
    const kv::textdb::EntryRef first{scan.entries.front(), scan.missions.front().id};
    for (auto _ : state) {
        auto result = kv::textdb::changeMissionText(largeDb(), first, u"A changed mission text for the benchmark, longer", writeOut);
        if (!result || *result != kv::textdb::ChangeOutcome::Changed)
            state.SkipWithError("change failed");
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
BENCHMARK(MissionScanBytes)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(Insert)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Change)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(1.0);

namespace {
const bool registered = [] {
    kvbench::addRatio({"mission scan vs reading exactly its bytes", "MissionScan", "MissionScanBytes", "report", 0});
    kvbench::addRatio({"text insertion (10 MB) vs a plain copy of the file", "Insert", "PlainCopy", "<= 2x", 2.0});
    kvbench::addRatio({"text change (10 MB) vs a plain copy of the file", "Change", "PlainCopy", "<= 2x", 2.0});
    return true;
}();
} // namespace
