// SPDX-License-Identifier: MIT
// kvsamples: writes synthetic sample files.
//   kvsamples OUTDIR           tree.klz, carindex.def, textdb_en.def
//   kvsamples --large OUTDIR   tree_large.klz, textdb_large.def (for benchmarks)
// Exit status: 0 when every file was written, 1 when a file could not be written, 2 on bad usage.
#include "carindex_sample.h"
#include "textdb_sample.h"
#include "tree_sample.h"
#include "write_file.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

struct Sample {
    const char* name;
    // Called only when the file's turn comes, so one sample's bytes are released before the next
    // is built.
    std::function<kvsamples::Bytes()> build;
};

// Returns the exit status so that main can end with it directly.
int usage()
{
    std::fputs("usage: kvsamples [--large] OUTDIR\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    bool large = false;
    // The option counts only as the first argument; after the directory it makes two arguments and
    // ends in the usage message.
    if (!args.empty() && args.front() == "--large") {
        large = true;
        args.erase(args.begin());
    }
    // A leading dash is refused so that a mistyped option does not become a directory name.
    if (args.size() != 1 || args.front().empty() || args.front().starts_with("-"))
        return usage();

    const std::filesystem::path dir(args.front());
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An existing directory is no error for create_directories; the second test makes sure that
    // the path really is a directory.
    if (ec || !std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "kvsamples: cannot use %s as output directory\n", dir.string().c_str());
        return 1;
    }

    std::vector<Sample> samples;
    if (large) {
        samples = {{"tree_large.klz", [] { return kvsamples::buildTree(kvsamples::largeTreeShape()); }},
                   {"textdb_large.def", kvsamples::buildLargeTextDb}};
    } else {
        samples = {{"tree.klz", [] { return kvsamples::buildTree(kvsamples::smallTreeShape()); }},
                   {"carindex.def", kvsamples::buildCarIndex},
                   {"textdb_en.def", kvsamples::buildTextDb}};
    }
    for (const Sample& s : samples) {
        const std::filesystem::path path = dir / s.name;
        const kvsamples::Bytes bytes = s.build();
        // An empty string means success. The first failure ends the run, and samples written
        // before it stay in place.
        if (const std::string failure = kvsamples::writeWholeFile(path, bytes); !failure.empty()) {
            std::fprintf(stderr, "kvsamples: %s\n", failure.c_str());
            return 1;
        }
        // Printed only after the file was written, so standard output lists just the finished
        // files.
        std::printf("%s\n", path.string().c_str());
    }
    return 0;
}
