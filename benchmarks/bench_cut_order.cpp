// Cutting order and whole jobs of designs with very many outlines side by side: 100 000 closed
// W-shaped outlines squeezed into a 20 mm line so that each overlaps its neighbours, a text item
// of "W" repeated on a Line layer, and one random polygon of 1.5 million points on a Fill layer.
#include "JobFixture.h"

#include <QUuid>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace kc;
using namespace kc::bench;

constexpr double lineWidth = 20; // mm

// Outline k of n: a W of ten points twice as wide as the pitch, so that its box and its strokes
// overlap those of the outlines on both sides.
Polyline squeezedW(int k, int n)
{
    const double pitch = lineWidth / n;
    const double w = 2 * pitch;
    const double h = 5;
    const double x = 1 + k * pitch;
    const double y = 10;
    const double shape[][2] = {{0, 1},        {0.2, 0},   {0.5, 0.6}, {0.8, 0},   {1, 1},
                               {0.9, 1},      {0.8, 0.2}, {0.5, 0.8}, {0.2, 0.2}, {0.1, 1}};
    Polyline outline;
    outline.closed = true;
    for (const auto& p : shape)
        outline.points.emplace_back(x + p[0] * w, y + p[1] * h);
    return outline;
}

void BM_CutOrder_OverlappingOutlines(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    std::vector<Polyline> outlines;
    outlines.reserve(static_cast<std::size_t>(n));
    // Every seventh outline from the last, as drawings often come.
    for (int i = 0; i < n; ++i)
        outlines.push_back(squeezedW(static_cast<int>((static_cast<long long>(i) * 7919) % n), n));
    for (auto _ : state) {
        const std::vector<Polyline> ordered = GCodeGenerator::cutOrder(outlines);
        benchmark::DoNotOptimize(ordered);
    }
}

// "W" repeated in a text item 20 mm wide on a Line layer: the whole job, text laid out included.
void BM_WText_LineLayer(benchmark::State& state)
{
    const Layer layer = layerOf(LayerMode::line, QStringLiteral("Layer"));
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Ws");
    item.layerID = layer.id;
    item.x = 10;
    item.y = 10;
    item.width = lineWidth;
    item.height = 10;
    item.content = TextContent{QString(static_cast<qsizetype>(state.range(0)), QLatin1Char('W')),
                               QStringLiteral("Helvetica")};
    generateJobs(state, documentOf(layer, {item}));
}

// One closed polygon of random points over a 20 mm square, hatched at 0.1 mm.
void BM_RandomPolygon_FillLayer(benchmark::State& state)
{
    const Layer layer = layerOf(LayerMode::fill, QStringLiteral("Layer"));
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> along(10, 10 + lineWidth);
    Polyline polygon;
    polygon.closed = true;
    polygon.points.reserve(static_cast<std::size_t>(state.range(0)));
    for (std::int64_t i = 0; i < state.range(0); ++i)
        polygon.points.emplace_back(along(random), along(random));
    generateJobs(state, documentOf(layer, {shapeItem(layer, QStringLiteral("Scribble"), {std::move(polygon)})}));
}

} // namespace

BENCHMARK(BM_CutOrder_OverlappingOutlines)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WText_LineLayer)->Arg(4'000)->Arg(16'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomPolygon_FillLayer)->Arg(1'500'000)->Unit(benchmark::kMillisecond)->Iterations(1);
