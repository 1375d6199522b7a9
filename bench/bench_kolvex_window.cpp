// SPDX-License-Identifier: MIT
// The collision-tree window, headless: an object selection in List1 until the six kind lists
// and buttons are updated, against the core selection alone; and the open command until the
// object list holds the large file's 30 000 names.
#include "bench_main.h"
#include "window_bench.h"

#include "klz/load.h"
#include "klz/select.h"
#include "kolvex/main_window.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using namespace kv::klz;

std::filesystem::path largeTree() { return kvbench::samplesDir() / "tree_large.klz"; }

// A shown window with the large file opened through its open button.
struct OpenedWindow {
    kvbench::FileDialogs dialogs{largeTree()};
    kolvex::MainWindow window{dialogs};
    QListWidget* objects = nullptr;
    QPushButton* open = nullptr;

    OpenedWindow()
    {
        window.show();
        objects = window.findChild<QListWidget*>(QStringLiteral("List1"));
        open = window.findChild<QPushButton*>(QStringLiteral("Command1"));
        if (!objects || !open)
            throw std::runtime_error("List1 or Command1 not found");
        open->click();
        QCoreApplication::processEvents();
        if (objects->count() != window.document().ObjectCount || objects->count() == 0)
            throw std::runtime_error("the open command did not list the objects");
    }
};

// The next object to select: far from the last one, and never the current row.
int nextObject(int object, int count) { return (object + 7919) % count; }

// The user's selection: the current row of List1 moves (as a click or a key does), the ListClick
// wiring runs List1_Click, and the posted events (repaint, polish) are handled.
void WindowSelection(benchmark::State& state)
{
    OpenedWindow opened;
    const int count = opened.objects->count();
    int object = 0;
    for (auto _ : state) {
        object = nextObject(object, count);
        opened.objects->setCurrentRow(object);
        QCoreApplication::processEvents();
    }
    const auto* caption = opened.window.findChild<QLabel*>(QStringLiteral("Label1"));
    if (opened.dialogs.messages != 0 || !caption || caption->text() != QStringLiteral("Объект № %1").arg(object))
        state.SkipWithError("the selection did not run or reported a failure");
}

// The core alone: the same objects, one open, the six scans, one close.
void CoreSelection(benchmark::State& state)
{
    KlzDocument doc;
    if (!loadDocument(doc, largeTree(), [](std::u16string_view) {}))
        throw std::runtime_error("cannot load " + largeTree().string());
    int object = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        object = nextObject(object, doc.ObjectCount);
        if (!kv::klz::selectObject(doc, object)) {
            state.SkipWithError("the selection failed");
            break;
        }
        for (PrimitiveKind kind : AllKinds)
            found += positions(doc, kind).size();
    }
    benchmark::DoNotOptimize(found);
}

// The open command: dialog, load, 30 000 names listed, count captions written.
void WindowOpen(benchmark::State& state)
{
    OpenedWindow opened;
    for (auto _ : state) {
        opened.open->click();
        QCoreApplication::processEvents();
    }
    if (opened.objects->count() != opened.window.document().ObjectCount)
        state.SkipWithError("the object list is incomplete");
}

} // namespace

BENCHMARK(WindowSelection)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(CoreSelection)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(WindowOpen)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    kvbench::addRatio({"window: object selection vs the core selection alone", "WindowSelection", "CoreSelection",
                       "<= 1.5x+3ms", 1.5, 3e-3});
    kvbench::addBound({"window: open command, 30 000 names listed", "WindowOpen", "<= 100 ms", 0.100});
    return kvbench::runWindowBenchmarks(argc, argv);
}
