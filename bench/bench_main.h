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
};

// Registers a ratio to print after the run.
void addRatio(Ratio ratio);

} // namespace kvbench
