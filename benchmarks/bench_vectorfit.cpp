// Fitting editable curves to outlines of the size tracing and imports produce, and the cost of
// asking an item for its editable paths once its nodes are stored.

#include "LaserCore/document/JobItem.h"
#include "LaserCore/document/VectorFit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

using namespace kc;

namespace {

// A wobbly closed blob, like a traced outline: smooth stretches with a few sharp notches.
Polyline blob(int points)
{
    Polyline outline;
    outline.closed = true;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * std::numbers::pi * i / points;
        double r = 40 + 6 * std::sin(5 * a) + 2 * std::sin(17 * a);
        if (i % (points / 8) == 0)
            r -= 4;
        outline.points.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return outline;
}

void fitOutline(benchmark::State& state)
{
    const Polyline outline = blob(static_cast<int>(state.range(0)));
    std::size_t nodes = 0;
    for (auto _ : state) {
        const VectorPath path = VectorFit::path(outline, 0.03);
        nodes = path.nodes.size();
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(fitOutline)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Every point a corner (a traced saw-tooth edge): the fit must stay linear in the points.
void fitSawTooth(benchmark::State& state)
{
    Polyline outline;
    for (int i = 0; i < state.range(0); ++i)
        outline.points.emplace_back(i * 0.5, (i % 2) * 0.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(VectorFit::path(outline, 0.03));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(fitSawTooth)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

JobItem editedItem(int points)
{
    JobItem item;
    item.content = ShapeContent{{blob(points)}};
    item.width = 80;
    item.height = 80;
    item.setOutline(*item.editableOutline());
    return item;
}

void editableOutlineWithStoredNodes(benchmark::State& state)
{
    const JobItem item = editedItem(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(item.editableOutline());
}
BENCHMARK(editableOutlineWithStoredNodes)->Unit(benchmark::kMicrosecond);

void setOutline(benchmark::State& state)
{
    const JobItem item = editedItem(5000);
    const std::vector<VectorPath> paths = *item.editableOutline();
    for (auto _ : state) {
        JobItem copy = item;
        copy.setOutline(paths);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(setOutline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
