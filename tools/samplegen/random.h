// SPDX-License-Identifier: MIT
#pragma once
// A small deterministic generator (SplitMix64): the same seed gives the same files on every
// platform and standard library, which the standard distributions do not promise.
#include <cmath>
#include <cstdint>

namespace kvsamples {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // An integer in [lo, hi].
    std::int64_t between(std::int64_t lo, std::int64_t hi)
    {
        return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }

    // A value in [lo, hi), rounded to millimetres so it reads well in the editors.
    float real(double lo, double hi)
    {
        const double unit = static_cast<double>(next() >> 11) * 0x1.0p-53;
        return static_cast<float>(std::round((lo + (hi - lo) * unit) * 1000.0) / 1000.0);
    }

    // A byte value that is never zero.
    std::uint8_t nonZeroByte() { return static_cast<std::uint8_t>(between(1, 255)); }

    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    std::uint64_t state_;
};

} // namespace kvsamples
