// SPDX-License-Identifier: MIT
// kvtool on the large generated tree (1 000 000 primitives): the JSON dump's output rate (its
// bytes per second, target 100 MB/s) with the peak memory it adds beside the output's size, a
// comparison of two such trees (and the patch of their differences) against one streamed read of
// both files, and a 10 000-field patch applied to the tree against a plain copy of it.
#include "bench_main.h"

#include "history/file_write.h"
#include "klz/load.h"
#include "kvtool/run.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <thread>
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

void KvtoolDiffPatch(benchmark::State& state)
{
    const auto other = changedCopy().string();
    for (auto _ : state) {
        CountingBuffer counter;
        std::ostream out(&counter);
        std::ostringstream err;
        if (kvtool::run({"klz", "diff", "--format", "patch", largeTree().string(), other}, out, err) != 1)
            state.SkipWithError(err.str().c_str());
        benchmark::DoNotOptimize(counter.bytes);
    }
}

constexpr std::int64_t PatchFields = 10000;

// A patch of 10 000 fields of the large tree (each face's vertex1 from the first on, as diff
// writes it), made once.
const std::filesystem::path& largePatch()
{
    static const std::filesystem::path path = [] {
        const auto temp = std::filesystem::temp_directory_path();
        const auto changed = temp / "kvbench_tree_10000.klz";
        const auto patch = temp / "kvbench_tree_10000.json";
        std::filesystem::copy_file(largeTree(), changed, std::filesystem::copy_options::overwrite_existing);
        kv::klz::KlzDocument document;
        if (!kv::klz::loadDocument(document, largeTree(), {}) || kv::klz::recordCount(document, kv::klz::PrimitiveKind::Face) < PatchFields)
            return std::filesystem::path();
        std::fstream file(changed, std::ios::in | std::ios::out | std::ios::binary);
        for (std::int64_t j = 0; j < PatchFields; ++j) {
            file.seekg(kv::klz::recordPosition(document, kv::klz::PrimitiveKind::Face, j) - 1 + 4);
            const int low = file.get();
            file.seekp(kv::klz::recordPosition(document, kv::klz::PrimitiveKind::Face, j) - 1 + 4);
            file.put(static_cast<char>(low ^ 0x55));
        }
        file.close();
        std::ofstream out(patch, std::ios::binary);
        std::ostringstream err;
        kvtool::run({"klz", "diff", "--format", "patch", largeTree().string(), changed.string()}, out, err);
        return patch;
    }();
    return path;
}

const std::filesystem::path& applyTarget()
{
    static const auto path = std::filesystem::temp_directory_path() / "kvbench_tree_apply.klz";
    return path;
}

// The large tree copied afresh (and its backup removed) outside the timing, then the patch applied:
// planned against the tree, the original kept as NAME.bak, the tree replaced. The copy is left
// alone for the change-time margin first, as a tree on disk is: a file changed within it is read
// again under the write's lock.
void KvtoolApply10000(benchmark::State& state)
{
    const auto patch = largePatch();
    if (patch.empty()) {
        state.SkipWithError("the large tree has fewer than 10 000 faces");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(largeTree(), applyTarget(), std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(applyTarget().string() + ".bak");
        std::this_thread::sleep_for(std::chrono::nanoseconds(kv::history::ChangeTimeMarginNs));
        state.ResumeTiming();
        CountingBuffer counter;
        std::ostream out(&counter);
        std::ostringstream err;
        if (kvtool::run({"klz", "apply", applyTarget().string(), patch.string()}, out, err) != 0)
            state.SkipWithError(err.str().c_str());
    }
}

// A whole JSON dump of the large tree applied to it (nothing to change): its time, and the peak
// memory it adds, which follows what the dump changes, not its size.
void KvtoolApplyWholeDump(benchmark::State& state)
{
    const auto dump = std::filesystem::temp_directory_path() / "kvbench_tree_dump.json";
    {
        std::ofstream out(dump, std::ios::binary);
        std::ostringstream err;
        kvtool::run({"klz", "dump", largeTree().string()}, out, err);
    }
    const long before = peakKiB();
    for (auto _ : state) {
        CountingBuffer counter;
        std::ostream out(&counter);
        std::ostringstream err;
        if (kvtool::run({"klz", "apply", "--dry-run", largeTree().string(), dump.string()}, out, err) != 0)
            state.SkipWithError(err.str().c_str());
    }
    state.counters["peak_growth_MiB"] = static_cast<double>(peakKiB() - before) / 1024;
    std::filesystem::remove(dump);
}

void PlainCopy(benchmark::State& state)
{
    const auto copy = std::filesystem::temp_directory_path() / "kvbench_tree_copy.klz";
    for (auto _ : state)
        std::filesystem::copy_file(largeTree(), copy, std::filesystem::copy_options::overwrite_existing);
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
BENCHMARK(KvtoolDiffPatch)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(KvtoolApply10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(KvtoolApplyWholeDump)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ReadBothFiles)->Unit(benchmark::kMillisecond)->MinTime(1.0);

namespace {
const bool registered = [] {
    kvbench::addRatio({"klz diff of two large trees vs reading both files once", "KvtoolDiff", "ReadBothFiles",
                       "<= 3x", 3.0});
    kvbench::addRatio({"klz diff --format patch of two large trees vs reading both files once", "KvtoolDiffPatch",
                       "ReadBothFiles", "<= 3x", 3.0});
    kvbench::addRatio({"klz apply of a 10 000-field patch to the large tree vs a plain copy of it", "KvtoolApply10000",
                       "PlainCopy", "<= 2x", 2.0});
    return true;
}();
} // namespace
