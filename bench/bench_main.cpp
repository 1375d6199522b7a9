// SPDX-License-Identifier: MIT
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace kvbench {

namespace {

std::filesystem::path& samplesPath()
{
    static std::filesystem::path path = "build-release/samples";
    return path;
}

std::vector<Ratio>& ratios()
{
    static std::vector<Ratio> list;
    return list;
}

std::vector<Bound>& bounds()
{
    static std::vector<Bound> list;
    return list;
}

// Console output as usual, and each run's real time per iteration kept by name: of a benchmark
// run in repetitions, the median, so that a burst of load on the machine does not decide.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            const bool kept = run.run_type == Run::RT_Iteration ||
                              (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median");
            if (kept && !run.error_occurred)
                seconds[shortName(run)] = run.GetAdjustedRealTime() * timeUnitSeconds(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;

private:
    // The function name and its arguments, without the run settings ("ShowSave/3").
    static std::string shortName(const Run& run)
    {
        const auto& name = run.run_name;
        return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
    }
    static double timeUnitSeconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-9;
        case benchmark::kMicrosecond: return 1e-6;
        case benchmark::kMillisecond: return 1e-3;
        case benchmark::kSecond: return 1.0;
        }
        return 1.0;
    }
};

} // namespace

const std::filesystem::path& samplesDir() { return samplesPath(); }

void addRatio(Ratio ratio) { ratios().push_back(std::move(ratio)); }

void addBound(Bound bound) { bounds().push_back(std::move(bound)); }

int runBenchmarks(int argc, char** argv)
{
    // Repetitions of different benchmarks run interleaved in random order, so that a spell of
    // load on the machine spreads over a measurement and its reference instead of hitting one.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args;
    bool filtered = false;
    for (int i = 0; i < argc; ++i) {
        if (i == 1)
            args.push_back(interleave);
        if (std::strncmp(argv[i], "--samples=", 10) == 0)
            samplesPath() = argv[i] + 10;
        else if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && std::strcmp(argv[i] + 19, "") != 0 &&
                 std::strcmp(argv[i] + 19, "all") != 0 && std::strcmp(argv[i] + 19, ".") != 0)
            filtered = true, args.push_back(argv[i]);
        else
            args.push_back(argv[i]);
    }
    if (argc <= 1)
        args.push_back(interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-62s %12s %12s %8s %14s %s\n", "ratio", "measured", "reference", "ratio", "target", "");
    bool allMet = true;
    const auto report = [&](const std::string& label, double measured, double reference, const std::string& target,
                            bool met, bool checked) {
        allMet = allMet && met;
        const char* status = !checked ? "" : met ? "met" : "MISSED";
        if (reference > 0)
            std::printf("%-62s %9.3f ms %9.3f ms %7.2fx %14s %s\n", label.c_str(), measured * 1e3, reference * 1e3,
                        measured / reference, target.c_str(), status);
        else
            std::printf("%-62s %9.3f ms %12s %8s %14s %s\n", label.c_str(), measured * 1e3, "", "", target.c_str(),
                        status);
    };
    // A figure whose benchmark gave no time (it failed, or was never registered) fails the run.
    // A filter given on the command line leaves out the figures none of whose benchmarks it ran.
    const auto missing = [&](const std::string& label, const std::string& target, std::initializer_list<bool> found) {
        const bool none = std::none_of(found.begin(), found.end(), [](bool f) { return f; });
        if (filtered && none)
            return;
        allMet = false;
        std::printf("%-62s %12s %12s %8s %14s %s\n", label.c_str(), "", "", "", target.c_str(), "MISSING");
    };
    for (const auto& r : ratios()) {
        const auto m = reporter.seconds.find(r.measured);
        const auto a = reporter.seconds.find(r.against);
        if (m == reporter.seconds.end() || a == reporter.seconds.end()) {
            missing(r.label, r.target, {m != reporter.seconds.end(), a != reporter.seconds.end()});
            continue;
        }
        report(r.label, m->second, a->second, r.target,
               r.limit <= 0 || m->second <= r.limit * a->second + r.allowance, r.limit > 0);
    }
    for (const auto& b : bounds()) {
        const auto m = reporter.seconds.find(b.measured);
        if (m == reporter.seconds.end()) {
            missing(b.label, b.target, {false});
            continue;
        }
        report(b.label, m->second, 0, b.target, m->second <= b.seconds, true);
    }
    benchmark::Shutdown();
    return allMet ? 0 : 1;
}

} // namespace kvbench
