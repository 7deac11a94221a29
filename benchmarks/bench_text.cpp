// Text outlines: laying out, merging bars, bending and path following for a typical sign text.
#include "LaserCore/document/TextOutlines.h"

#include "PointCount.h"


#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

const QString sign = QStringLiteral("Kestrel Workshop\nHand made in the garden shed\nEst. 2024");
const QString font = QStringLiteral("Helvetica-Bold");

using kc::bench::pointsOf;

void onBaseline(benchmark::State& state)
{
    kc::TextStyle style;
    style.underline = state.range(0) != 0;
    std::size_t points = 0;
    for (auto _ : state) {
        const auto outlines = kc::Shapes::onBaseline(sign, font, 100, style);
        points = pointsOf(outlines);
        benchmark::DoNotOptimize(outlines);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(onBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void curved(benchmark::State& state)
{
    const auto straight = kc::Shapes::text(sign, font, 100, {});
    std::size_t points = 0;
    for (auto _ : state) {
        const auto outlines = kc::Shapes::curved(straight, 180);
        points = pointsOf(outlines);
        benchmark::DoNotOptimize(outlines);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(curved)->Unit(benchmark::kMillisecond);

void textAlongCircle(benchmark::State& state)
{
    kc::Polyline circle;
    circle.closed = true;
    for (int i = 0; i < 360; ++i) {
        const double angle = i * std::numbers::pi / 180;
        circle.points.emplace_back(100 + 60 * std::cos(angle), 100 + 60 * std::sin(angle));
    }
    kc::TextStyle style;
    style.onPath = kc::TextPath{circle, 12, 0.5, 1, std::nullopt, std::nullopt};
    std::size_t points = 0;
    for (auto _ : state) {
        const auto outlines = kc::Shapes::textAlongPath(QStringLiteral("Hand made in the garden shed"), font, style);
        points = pointsOf(outlines);
        benchmark::DoNotOptimize(outlines);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(textAlongCircle)->Unit(benchmark::kMillisecond);

} // namespace
