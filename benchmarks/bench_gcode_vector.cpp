// Generating the job of a vector design of 10 000 closed outlines (5 000 rings, each an outer and
// an inner circle of 32 points), on a Line layer: all in one item as an imported drawing would be,
// and as 10 000 separate items; the same rings hatched; and an emitter writing ten million lines.
// BM_VectorJobMemory shows how the memory a vector job adds grows from 1 000 to 100 000 outlines.
#include "JobFixture.h"
#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace kc;
using namespace kc::bench;

constexpr int ringCount = 5000;
constexpr double pitch = 5; // mm between ring centres

Polyline circle(double cx, double cy, double radius)
{
    Polyline outline = Shapes::ellipse(2 * radius, 2 * radius, 32).front();
    for (Point2& p : outline.points)
        p = {p.x - radius + cx, p.y - radius + cy};
    return outline;
}

// Rings row by row over the bed, outlines in a scattered order as drawings often come.
std::vector<Polyline> ringOutlines()
{
    std::vector<Polyline> outlines;
    outlines.reserve(2 * ringCount);
    const int perRow = 78;
    for (int i = 0; i < ringCount; ++i) {
        const int k = (i * 7919) % ringCount;
        const double cx = 5 + (k % perRow) * pitch;
        const double cy = 5 + (k / perRow) * pitch;
        outlines.push_back(circle(cx, cy, 2));
        outlines.push_back(circle(cx, cy, 1));
    }
    return outlines;
}

// The rings' layer.
Layer lineLayer()
{
    return layerOf(LayerMode::line, QStringLiteral("Cut"));
}

JobItem itemOf(const Layer& layer, std::vector<Polyline> outlines)
{
    return shapeItem(layer, QStringLiteral("Drawing"), std::move(outlines));
}

// The job's lines and the megabytes of its text.
void generateAndReport(benchmark::State& state, const Document& document)
{
    const GeneratedJob job = generateJobs(state, document);
    state.counters["MB"] = static_cast<double>(job.lines.byteCount()) / 1e6;
}

void BM_VectorJob_OneItem(benchmark::State& state)
{
    const Layer layer = lineLayer();
    generateAndReport(state, documentOf(layer, {itemOf(layer, ringOutlines())}));
}

void BM_VectorJob_ManyItems(benchmark::State& state)
{
    const Layer layer = lineLayer();
    std::vector<JobItem> items;
    for (Polyline& outline : ringOutlines())
        items.push_back(itemOf(layer, {std::move(outline)}));
    generateAndReport(state, documentOf(layer, std::move(items)));
}

// The same rings hatched on a Fill layer at 0.1 mm, all in one item.
void BM_FillJob_OneItem(benchmark::State& state)
{
    Layer layer = lineLayer();
    layer.mode = LayerMode::fill;
    layer.speed = 3000;
    layer.lineInterval = 0.1;
    generateAndReport(state, documentOf(layer, {itemOf(layer, ringOutlines())}));
}

// What generating adds to the process's memory at its peak, against the text it writes, for a
// drawing of `outlines` closed outlines (rings of 32 points spread over the bed) in one item.
// Goal: at most 2 × the text at every size. The peak is the kernel's high-water mark, reset to
// the resident size just before generating (Linux; without it the counters stay absent). Only
// the job is charged: the design is made first, and a small job is generated before measuring,
// so that the program's own code and one-time set-up are already in memory (the first job of a
// run otherwise adds about 0.7 MB that no later job does, more than the text of 1 000 outlines).
//
// What a job holds: its text (the buffer is reserved once for the longest moves the drawing can
// need, so it is never copied while it grows; the room left over is never touched) and, while
// the outlines are ordered, about 100 bytes per outline for their boxes and starts. The outlines
// themselves are put on the bed point by point as they are written, not copied.
std::vector<Polyline> spreadRings(int outlineCount)
{
    const int rings = std::max(1, outlineCount / 2);
    const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(rings))));
    const double spacing = 390.0 / perRow;
    std::vector<Polyline> outlines;
    outlines.reserve(2 * static_cast<std::size_t>(rings));
    for (int i = 0; i < rings; ++i) {
        const int k = static_cast<int>((static_cast<long long>(i) * 7919) % rings);
        const double cx = 5 + (k % perRow + 0.5) * spacing;
        const double cy = 5 + (k / perRow + 0.5) * spacing;
        outlines.push_back(circle(cx, cy, 0.4 * spacing));
        outlines.push_back(circle(cx, cy, 0.2 * spacing));
    }
    return outlines;
}

void BM_VectorJobMemory(benchmark::State& state)
{
    const int outlineCount = static_cast<int>(state.range(0));
    const Layer layer = lineLayer();
    const Document document = documentOf(layer, {itemOf(layer, spreadRings(outlineCount))});
    const GCodeGenerator generator(benchMachine());
    const Document small = documentOf(layer, {itemOf(layer, spreadRings(2))});
    benchmark::DoNotOptimize(generator.generate(small));
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const bool peakReset = resetPeak();
        const long before = memoryKB("VmRSS:");
        state.ResumeTiming();
        GeneratedJob job = generator.generate(document);
        benchmark::DoNotOptimize(job);
        state.PauseTiming();
        const long peak = memoryKB("VmHWM:");
        const double text = static_cast<double>(job.lines.byteCount());
        state.counters["text_MB"] = text / 1e6;
        if (peakReset && before > 0 && peak > 0) {
            const double added = static_cast<double>(peak - before) * 1024;
            state.counters["added_MB"] = added / 1e6;
            state.counters["added_per_text"] = added / text;
            std::printf("vector job of %d outlines: text %.2f MB, peak added %.2f MB = %.2f × the text (goal at most 2)\n",
                        outlineCount, text / 1e6, added / 1e6, added / text);
        }
        job = {};
        state.ResumeTiming();
    }
}

// The scale of a photo job: ten million short lines kept in one buffer with their offsets.
void BM_TenMillionLines(benchmark::State& state)
{
    for (auto _ : state) {
        GCodeEmitter emitter(1000, 6000);
        for (int row = 0; emitter.lines().size() < 10'000'000; ++row) {
            emitter.travel({0, row * 0.1});
            for (int column = 1; column <= 1000; ++column)
                emitter.cut({column * 0.1, row * 0.1}, column % 2 == 0 ? 0 : 800, 3000);
        }
        benchmark::DoNotOptimize(emitter.lines());
        state.counters["MB"] = static_cast<double>(emitter.lines().byteCount()) / 1e6;
        state.counters["lines"] = static_cast<double>(emitter.lines().size());
    }
}

} // namespace

BENCHMARK(BM_TenMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VectorJob_OneItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorJob_ManyItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillJob_OneItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorJobMemory)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1);
BENCHMARK_MAIN();
