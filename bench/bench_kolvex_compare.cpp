// SPDX-License-Identifier: MIT
// "Compare with the original" in the collision-tree window, headless, on a copy of the large tree
// whose original (NAME.bak) differs in a thousand fields: the comparison of the whole trees, and a
// save during a comparison (its record compared again, the marks painted) against a save alone.
#include "bench_main.h"
#include "window_bench.h"

#include "history/backup.h"
#include "kolvex/main_window.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The large tree copied into a folder of its own, with an original that differs in scattered bytes
// of the last section's records.
struct Copies {
    fs::path dir = fs::temp_directory_path() / "kv_bench_compare";
    fs::path tree = dir / "tree.klz";

    Copies()
    {
        fs::create_directories(dir);
        fs::copy_file(kvbench::samplesDir() / "tree_large.klz", tree, fs::copy_options::overwrite_existing);
        std::vector<char> bytes(fs::file_size(tree));
        std::ifstream(tree, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        for (std::size_t i = 0; i < 1000; ++i)
            bytes[bytes.size() - 1 - i * 997] ^= 0x11;
        std::ofstream(kv::history::backupPath(tree), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~Copies()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

struct OpenedWindow {
    Copies copies;
    kvbench::FileDialogs dialogs{copies.tree};
    kolvex::MainWindow window{dialogs};

    template <class T>
    T* find(const char* name)
    {
        auto* found = window.findChild<T*>(QLatin1String(name));
        if (!found)
            throw std::runtime_error(std::string("no control ") + name);
        return found;
    }
    QAction* command(const char* name)
    {
        for (QAction* action : find<QListWidget>("List1")->actions())
            if (action->objectName() == QLatin1String(name))
                return action;
        throw std::runtime_error(std::string("no command ") + name);
    }

    // Opened, the first object with faces selected, its first face shown.
    OpenedWindow()
    {
        window.show();
        find<QPushButton>("Command1")->click();
        auto* objects = find<QListWidget>("List1");
        auto* faces = find<QListWidget>("List2");
        for (int row = 0; row < objects->count() && faces->count() == 0; ++row)
            objects->setCurrentRow(row);
        find<QPushButton>("Command4")->click();
        faces->setCurrentRow(0);
        QCoreApplication::processEvents();
        if (faces->count() == 0 || find<QLineEdit>("Text2(0)")->text().isEmpty())
            throw std::runtime_error("no face shown");
    }

    // Saves the shown face with its property set to value, as the user does.
    void save(int value)
    {
        find<QLineEdit>("Text2(0)")->setText(QString::number(value));
        find<QPushButton>("Command23")->click();
        QCoreApplication::processEvents();
    }
};

// The comparison of the whole trees: both read, compared, the marks painted.
void WindowCompare(benchmark::State& state)
{
    OpenedWindow opened;
    QAction* compare = opened.command("Compare");
    for (auto _ : state) {
        compare->trigger();
        QCoreApplication::processEvents();
    }
    if (opened.dialogs.messages != 0 || !opened.command("NextChange")->isEnabled())
        state.SkipWithError("the comparison did not run");
}

// A save while the window compares, and a save alone; the history's steps grow in both.
void SaveWhileComparing(benchmark::State& state)
{
    OpenedWindow opened;
    opened.command("Compare")->trigger();
    int value = 0;
    for (auto _ : state)
        opened.save(++value % 200);
    if (opened.dialogs.messages != 0)
        state.SkipWithError("the save reported a failure");
}

void SaveAlone(benchmark::State& state)
{
    OpenedWindow opened;
    int value = 0;
    for (auto _ : state)
        opened.save(++value % 200);
    if (opened.dialogs.messages != 0)
        state.SkipWithError("the save reported a failure");
}

} // namespace

BENCHMARK(WindowCompare)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SaveWhileComparing)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SaveAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    kvbench::addRatio({"window: a save while comparing vs a save alone", "SaveWhileComparing", "SaveAlone",
                       "<= 1.5x+3ms", 1.5, 3e-3});
    kvbench::addBound({"window: comparing the large tree with its original", "WindowCompare", "<= 100 ms", 0.100});
    return kvbench::runWindowBenchmarks(argc, argv);
}
