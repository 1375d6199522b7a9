// Peak resident memory of a load and of a selection on the large file, each measured in a
// child process of its own, against what they must keep: the names and the position lists.
#include "klz/collect.h"
#include "klz/load.h"
#include "text/binary_file.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs work in a child and returns the child's peak RSS growth in KiB, or -1.
long childPeakGrowth(const std::function<void()>& work)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const long before = peakKiB();
        work();
        const long growth = peakKiB() - before;
        (void)!write(pipeFds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(pipeFds[1]);
    long growth = -1;
    if (read(pipeFds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return growth;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path samples = argc > 1 ? argv[1] : "build-release/samples";
    const auto path = samples / "tree_large.klz";
    KlzDocument doc;
    if (!loadDocument(doc, path, [](std::u16string_view) {})) {
        std::fprintf(stderr, "cannot load %s\n", path.string().c_str());
        return 1;
    }
    const double fileMiB = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
    const double namesKiB = static_cast<double>(doc.ObjectNames.size()) * (30 * 2 + sizeof(std::u16string) + 4) / 1024;

    const long loadGrowth = childPeakGrowth([&] {
        KlzDocument fresh;
        (void)loadDocument(fresh, path, [](std::u16string_view) {});
    });
    std::size_t largest = 0;
    const long selectGrowth = childPeakGrowth([&] {
        auto file = kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read);
        for (std::int32_t object = 0; object < doc.ObjectCount; object += 997)
            for (auto kind : AllKinds)
                if (auto found = collectPrimitives(doc, *file, kind, object))
                    largest = std::max(largest, found->size());
    });

    std::printf("\npeak resident memory on %s (%.1f MiB)\n", path.filename().string().c_str(), fileMiB);
    std::printf("%-40s %10ld KiB  (names kept: %.0f KiB)\n", "load, growth of peak RSS", loadGrowth, namesKiB);
    std::printf("%-40s %10ld KiB  (file: %.0f KiB)\n", "selections, growth of peak RSS", selectGrowth, fileMiB * 1024);
    return 0;
}
