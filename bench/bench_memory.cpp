// SPDX-License-Identifier: MIT
// Peak resident memory of a load and of selections, each measured in a child process of its
// own, on the large sample and on a generated file twice its size (twice the objects and twice
// the records of every kind). What either may keep is the names and the position lists; any
// growth beyond that must not follow the file's size. Exits 1 when it does.
#include "klz/collect.h"
#include "io/binary_file.h"
#include "klz/load.h"
#include "tree_sample.h"
#include "write_file.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace kv::klz;

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs work in a child and returns the child's peak RSS growth in KiB (and work's own figure
// through the same pipe), or -1.
struct ChildResult {
    long growthKiB = -1;
    double keptKiB = 0;
};

ChildResult inChild(const std::function<double()>& work)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const long before = peakKiB();
        const double kept = work();
        const ChildResult result{peakKiB() - before, kept};
        (void)!write(pipeFds[1], &result, sizeof result);
        _exit(0);
    }
    close(pipeFds[1]);
    ChildResult result;
    if (read(pipeFds[0], &result, sizeof result) != sizeof result)
        result = {};
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

// What a document's names and object offsets occupy: each name's string object and its heap
// block (31 UTF-16 units, rounded as the allocator does, with its header), the lists' capacity.
double namesKiB(const KlzDocument& doc)
{
    double bytes = static_cast<double>(doc.ObjectNames.capacity() * sizeof(std::u16string) +
                                       doc.ObjectOffsets.capacity() * sizeof(std::int32_t));
    for (const auto& name : doc.ObjectNames)
        bytes += static_cast<double>(((name.capacity() + 1) * sizeof(char16_t) + 8 + 15) / 16 * 16);
    return bytes / 1024;
}

struct Figures {
    double fileMiB = 0;
    ChildResult load;
    ChildResult select;
};

// A load, and one selection (six scans) for every 997th object, on the file.
Figures measure(const std::filesystem::path& path)
{
    Figures f;
    f.fileMiB = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
    f.load = inChild([&] {
        KlzDocument fresh;
        if (!loadDocument(fresh, path, [](std::u16string_view) {}))
            std::_Exit(1);
        return namesKiB(fresh);
    });
    KlzDocument doc;
    if (!loadDocument(doc, path, [](std::u16string_view) {}))
        return f;
    f.select = inChild([&] {
        auto file = kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read);
        std::size_t largest = 0;
        for (std::int32_t object = 0; object < doc.ObjectCount; object += 997) {
            std::size_t positions = 0;
            for (auto kind : AllKinds)
                if (auto found = collectPrimitives(doc, *file, kind, object))
                    positions += found->capacity();
            largest = std::max(largest, positions);
        }
        return static_cast<double>(largest * sizeof(std::int32_t)) / 1024;
    });
    return f;
}

void print(const char* what, const Figures& f)
{
    std::printf("%-12s %6.1f MiB   load: %6ld KiB peak growth, names %6.0f KiB, beyond %6.0f KiB"
                "   selections: %6ld KiB peak growth, positions %5.1f KiB, beyond %6.0f KiB\n",
                what, f.fileMiB, f.load.growthKiB, f.load.keptKiB, f.load.growthKiB - f.load.keptKiB,
                f.select.growthKiB, f.select.keptKiB, f.select.growthKiB - f.select.keptKiB);
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path samples = argc > 1 ? argv[1] : "build-release/samples";
    const auto large = samples / "tree_large.klz";
    const auto twice = std::filesystem::temp_directory_path() / "kvbench_tree_twice.klz";
    kvsamples::TreeShape shape = kvsamples::largeTreeShape();
    shape.objectCount *= 2;
    for (auto& count : shape.counts)
        count *= 2;
    if (const auto failed = kvsamples::writeWholeFile(twice, kvsamples::buildTree(shape)); !failed.empty()) {
        std::fprintf(stderr, "%s\n", failed.c_str());
        return 1;
    }
    const Figures one = measure(large);
    const Figures two = measure(twice);
    std::filesystem::remove(twice);
    if (one.load.growthKiB < 0 || one.select.growthKiB < 0 || two.load.growthKiB < 0 || two.select.growthKiB < 0) {
        std::fprintf(stderr, "cannot load %s or %s\n", large.string().c_str(), twice.string().c_str());
        return 1;
    }

    std::printf("\npeak resident memory (growth in a child process), names and positions as kept\n");
    print(large.filename().string().c_str(), one);
    print("twice", two);
    // The file grows by tens of MiB; what is held beyond the names and positions may move by
    // allocator noise only.
    constexpr double SlackKiB = 1024;
    const double loadMove = (two.load.growthKiB - two.load.keptKiB) - (one.load.growthKiB - one.load.keptKiB);
    const double selectMove =
        (two.select.growthKiB - two.select.keptKiB) - (one.select.growthKiB - one.select.keptKiB);
    const bool met = loadMove <= SlackKiB && selectMove <= SlackKiB;
    std::printf("beyond names and positions, twice the file adds: load %.0f KiB, selections %.0f KiB"
                " (target <= %.0f KiB, the file adds %.0f KiB) %s\n",
                std::round(loadMove) + 0.0, std::round(selectMove) + 0.0, SlackKiB, (two.fileMiB - one.fileMiB) * 1024, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
