// SPDX-License-Identifier: MIT
#pragma once
// Shared benchmark harness: the sample directory, and a table of ratios between pairs of
// benchmarks measured side by side in the same run.
#include <filesystem>
#include <string>
#include <vector>

namespace kvbench {

// Directory with the large generated samples (set from --samples=DIR).
const std::filesystem::path& samplesDir();

struct Ratio {
    std::string label;
    std::string measured; // benchmark name
    std::string against;  // benchmark name, the reference
    std::string target;   // text of the target, e.g. "<= 1.5x"
    double limit;         // measured / against must stay at or below this (0: report only)
    double allowance = 0; // seconds the measured run may take beyond limit · against
};

// A measured time against a fixed bound rather than against another benchmark.
struct Bound {
    std::string label;
    std::string measured; // benchmark name
    std::string target;   // text of the target, e.g. "<= 100 ms"
    double seconds;       // the real time per iteration must stay at or below this
};

// Registers a ratio to print after the run.
void addRatio(Ratio ratio);
void addBound(Bound bound);

// Runs the registered benchmarks (argv may hold --samples=DIR and Google Benchmark's options),
// prints the ratio table and returns 1 when a target was missed or a figure is missing: one of
// its benchmarks failed or gave no time (with a filter, the figures none of whose benchmarks ran
// are left out). Programs that need set-up before their benchmarks (a QApplication) call it
// from a main of their own.
int runBenchmarks(int argc, char** argv);

} // namespace kvbench
