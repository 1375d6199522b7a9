// SPDX-License-Identifier: MIT
// The plan window, headless, on one object that owns 100 000 primitives of the five drawable
// kinds scattered over a square kilometre: the full plan drawn at the fitted scale against the same
// window empty, a zoom step about the pointer with its redraw, and a selection with the plan
// open against the plan's one-pass read of the object's records alone.
#include "bench_main.h"
#include "window_bench.h"

#include "klz/object_plan.h"
#include "kolvex/main_window.h"
#include "kolvex/plan_canvas.h"
#include "kolvex/plan_window.h"
#include "io/little_endian.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string_view>
#include <stdexcept>
#include <vector>

namespace {

using kv::klz::PrimitiveKind;

constexpr int BoxCount = 30000, RotatedBoxCount = 20000, CylinderCount = 15000, PlaneCount = 15000,
              SphereCount = 20000;

class Bytes {
public:
    void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v)); }
    void f32(float v) { put(std::bit_cast<std::uint32_t>(v)); }
    void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, std::byte{0}); }
    void text(std::string_view s, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i)
            bytes_.push_back(std::byte{static_cast<unsigned char>(i < s.size() ? s[i] : 0)});
    }
    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::byte>& bytes() const { return bytes_; }

private:
    void put(std::uint32_t v)
    {
        std::byte b[4];
        kv::storeLE<std::uint32_t>(std::span<std::byte, 4>(b), v);
        bytes_.insert(bytes_.end(), b, b + 4);
    }
    std::vector<std::byte> bytes_;
};

// A record: three bytes, the property, the link to object 0, then the singles from offset 8
// (zeros between them and up to the record's size).
void record(Bytes& out, int size, std::initializer_list<std::pair<int, float>> fields)
{
    const std::size_t start = out.size();
    out.zeros(4);
    out.i32(0);
    int at = 8;
    for (const auto& [offset, value] : fields) {
        out.zeros(static_cast<std::size_t>(offset - at));
        out.f32(value);
        at = offset + 4;
    }
    out.zeros(start + static_cast<std::size_t>(size) - out.size());
}

// One object, no faces, the intermediate table empty; the sections in file order.
std::filesystem::path writeTree(const std::filesystem::path& dir)
{
    std::mt19937 rng(0x706C616E);
    std::uniform_real_distribution<float> place(-500, 500), height(0, 40), extent(0.5f, 10);
    Bytes out;
    const std::int32_t base = 24 + 4 + 34;
    out.zeros(8);
    out.i32(base);
    out.i32(1);
    out.zeros(8);
    out.i32(24 + 4);
    out.zeros(4);
    out.text("plan_bench", 30);
    // Collision header: table counts 0, then the counts in header order.
    out.zeros(24);
    out.i32(0);
    out.i32(0);
    out.zeros(16);
    for (std::int32_t count : {0, RotatedBoxCount, BoxCount, SphereCount, PlaneCount, CylinderCount}) {
        out.i32(count);
        out.zeros(4);
    }
    out.zeros(108 - 96);
    out.zeros(8); // the intermediate table
    for (int i = 0; i < BoxCount; ++i) {
        const float x = place(rng), y = height(rng), z = place(rng), e = extent(rng);
        record(out, 32, {{8, x}, {12, y}, {16, z}, {20, x + e}, {24, y + e / 2}, {28, z + e}});
    }
    for (int i = 0; i < RotatedBoxCount; ++i) {
        const float x = place(rng), y = height(rng), z = place(rng), e = extent(rng);
        record(out, 184, {{8, x - e}, {12, y - e / 2}, {16, z - e}, {20, x + e}, {24, y + e / 2}, {28, z + e},
                          {104, x}, {108, y}, {112, z}});
    }
    for (int i = 0; i < CylinderCount; ++i)
        record(out, 20, {{8, place(rng)}, {12, place(rng)}, {16, extent(rng) / 2}});
    for (int i = 0; i < PlaneCount; ++i)
        record(out, 160, {{80, place(rng)}, {84, height(rng)}, {88, place(rng)}});
    for (int i = 0; i < SphereCount; ++i)
        record(out, 24, {{8, place(rng)}, {12, height(rng)}, {16, place(rng)}, {20, extent(rng) / 2}});

    const auto path = dir / "tree_plan.klz";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.bytes().data()), static_cast<std::streamsize>(out.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

// The kolvex window on the generated tree with object 0 selected and its plan open (or, empty,
// the plan window of no object).
struct PlanBench {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "kolvex_plan_bench";
    kvbench::FileDialogs dialogs{(std::filesystem::create_directories(dir), writeTree(dir))};
    kolvex::MainWindow window{dialogs};
    kolvex::PlanWindow* plan = nullptr;
    kolvex::PlanCanvas* canvas = nullptr;

    explicit PlanBench(bool empty)
    {
        window.show();
        window.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        auto* objects = window.findChild<QListWidget*>(QStringLiteral("List1"));
        if (!empty)
            objects->setCurrentRow(0);
        window.findChild<QAction*>(QStringLiteral("PlanAction"))->trigger();
        plan = window.findChild<kolvex::PlanWindow*>(QStringLiteral("PlanWindow"));
        canvas = plan->canvas();
        plan->resize(780, 680);
        QCoreApplication::processEvents();
        canvas->fitToPlan();
        const std::size_t shapes = plan->plan() ? plan->plan()->entries.size() : 0;
        if (dialogs.messages != 0 || shapes != (empty ? 0u : 100000u))
            throw std::runtime_error("the plan did not read the object's 100 000 records");
    }
    ~PlanBench() { std::filesystem::remove_all(dir); }
};

void PlanDraw(benchmark::State& state)
{
    PlanBench bench(false);
    for (auto _ : state)
        bench.canvas->repaint();
}

void PlanDrawEmpty(benchmark::State& state)
{
    PlanBench bench(true);
    for (auto _ : state)
        bench.canvas->repaint();
}

// One wheel step in or out about a point off the centre, and the redraw at the new scale: four
// steps in, four out, so the scale stays near the fitted one.
void PlanZoom(benchmark::State& state)
{
    PlanBench bench(false);
    const QPointF at = bench.canvas->layout().viewRect(kv::klz::PlanView::Top).center() + QPointF(90, -40);
    int step = 0;
    for (auto _ : state) {
        const double factor = (step++ / 4) % 2 == 0 ? kolvex::PlanLayout::ZoomStep : 1 / kolvex::PlanLayout::ZoomStep;
        bench.canvas->layout().zoomAt(kv::klz::PlanView::Top, at, factor);
        bench.canvas->repaint();
    }
}

// A selection in List1 with the plan open: the scan, the lists, then the plan's read and draw.
void PlanSelection(benchmark::State& state)
{
    PlanBench bench(false);
    auto* objects = bench.window.findChild<QListWidget*>(QStringLiteral("List1"));
    for (auto _ : state) {
        objects->setCurrentRow(-1);
        objects->setCurrentRow(0);
        bench.canvas->repaint();
    }
}

// The plan's read alone: one open, 100 000 records in blocks, their shapes.
void PlanCoreRead(benchmark::State& state)
{
    PlanBench bench(false);
    std::size_t shapes = 0;
    for (auto _ : state)
        if (auto plan = kv::klz::readObjectPlan(bench.window.document()))
            shapes += plan->entries.size();
    benchmark::DoNotOptimize(shapes);
}

} // namespace

BENCHMARK(PlanDraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PlanDrawEmpty)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PlanZoom)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PlanSelection)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PlanCoreRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    kvbench::addRatio({"plan: full draw, 100 000 shapes, vs the same window empty", "PlanDraw", "PlanDrawEmpty",
                       "report", 0});
    kvbench::addBound({"plan: full draw, 100 000 shapes", "PlanDraw", "<= 16 ms", 0.016});
    kvbench::addBound({"plan: zoom step with its redraw", "PlanZoom", "<= 16 ms", 0.016});
    kvbench::addRatio({"plan open: selection, read and draw vs the plan's read alone", "PlanSelection",
                       "PlanCoreRead", "report", 0});
    return kvbench::runWindowBenchmarks(argc, argv);
}
