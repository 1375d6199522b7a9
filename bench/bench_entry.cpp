// SPDX-License-Identifier: MIT
// The entry point of the benchmark programs that need no set-up of their own.
#include "bench_main.h"

int main(int argc, char** argv) { return kvbench::runBenchmarks(argc, argv); }
