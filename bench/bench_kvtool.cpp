// SPDX-License-Identifier: MIT
// kvtool on the large generated tree (1 000 000 primitives): the JSON dump's output rate (its
// bytes per second, target 100 MB/s) with the peak memory it adds beside the output's size, and a comparison of two such trees against one
// streamed read of both files.
#include "bench_main.h"

#include "kvtool/run.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <vector>

namespace {

std::filesystem::path largeTree() { return kvbench::samplesDir() / "tree_large.klz"; }

// Counts what it is given and keeps none of it.
class CountingBuffer final : public std::streambuf {
public:
    std::uint64_t bytes = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        bytes += static_cast<std::uint64_t>(n);
        return n;
    }
    int_type overflow(int_type c) override
    {
        ++bytes;
        return traits_type::not_eof(c);
    }
};

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void KvtoolDumpJson(benchmark::State& state)
{
    std::uint64_t bytes = 0;
    const long before = peakKiB();
    for (auto _ : state) {
        CountingBuffer counter;
        std::ostream out(&counter);
        std::ostringstream err;
        if (kvtool::run({"klz", "dump", largeTree().string()}, out, err) != 0)
            state.SkipWithError(err.str().c_str());
        bytes = counter.bytes;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
    // Whatever the dump holds beyond the program's start; the output itself is never held.
    state.counters["peak_growth_MiB"] = static_cast<double>(peakKiB() - before) / 1024;
}

// A copy of the large tree with some fields changed near its end, for the comparison.
const std::filesystem::path& changedCopy()
{
    static const std::filesystem::path path = [] {
        const auto copy = std::filesystem::temp_directory_path() / "kvbench_tree_changed.klz";
        std::filesystem::copy_file(largeTree(), copy, std::filesystem::copy_options::overwrite_existing);
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        const auto size = static_cast<std::streamoff>(std::filesystem::file_size(copy));
        for (std::streamoff at = size - 4096; at < size; at += 409) {
            file.seekp(at + 3 - at % 4);
            file.put('\x5A');
        }
        return copy;
    }();
    return path;
}

void KvtoolDiff(benchmark::State& state)
{
    const auto other = changedCopy().string();
    for (auto _ : state) {
        CountingBuffer counter;
        std::ostream out(&counter);
        std::ostringstream err;
        if (kvtool::run({"klz", "diff", largeTree().string(), other}, out, err) != 1)
            state.SkipWithError("the comparison found no difference");
        benchmark::DoNotOptimize(counter.bytes);
    }
}

// Both files read once, each through a 256 KiB buffer.
void ReadBothFiles(benchmark::State& state)
{
    std::vector<char> buffer(256 * 1024);
    const std::filesystem::path files[] = {largeTree(), changedCopy()};
    for (auto _ : state)
        for (const auto& path : files) {
            std::ifstream in(path, std::ios::binary);
            while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
                benchmark::DoNotOptimize(buffer.data());
        }
}

} // namespace

BENCHMARK(KvtoolDumpJson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(KvtoolDiff)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ReadBothFiles)->Unit(benchmark::kMillisecond)->MinTime(1.0);

namespace {
const bool registered = [] {
    kvbench::addRatio({"klz diff of two large trees vs reading both files once", "KvtoolDiff", "ReadBothFiles",
                       "<= 3x", 3.0});
    return true;
}();
} // namespace
