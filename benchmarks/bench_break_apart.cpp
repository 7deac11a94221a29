// Break Apart and the check that enables it, on drawings of many small separate outlines: an SVG
// drawing of 50 000 small stroked triangles comes in as one shape item of 50 000 outlines.
//
// Goals: breaking 10 000 outlines apart within 10 ms and 50 000 within 50 ms (the command runs on
// the UI thread); whether an item falls apart (all the Shape menu needs of its pieces) within
// 50 ms for 50 000 outlines even in the worst case; the Shape menu's rules for the selected item,
// never asked about before (its outlines on the bed, whether it falls apart, its point count),
// within 10 ms for 50 000 outlines, well inside one frame (placing the item's points on the bed
// and remembering the item grow with its points and take most of that).
// Break apart from 1 024 to 65 536 outlines is fitted to n log n, for the drawing of separate
// triangles and for the worst case of the enabling check (pairs of outlines that each hold the
// other's first point: no outline starts a piece, so every one is looked at).
#include "GoalReporter.h"
#include "ModelBed.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/vector/BreakApart.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/ShapeOperations.h"
#include "tests/support/ModelFixture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using kc::Polyline;

// n small triangles of 1.5 mm, each turned its own way, on a jittered grid 2 mm apart.
std::vector<Polyline> triangles(std::int64_t n)
{
    std::mt19937 random(54);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    std::uniform_real_distribution<double> turn(0, 6.283185307179586);
    const auto columns = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    std::vector<Polyline> drawing;
    drawing.reserve(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) {
        const double cx = 2.0 * static_cast<double>(k % columns) + jitter(random);
        const double cy = 2.0 * static_cast<double>(k / columns) + jitter(random);
        const double a = turn(random);
        Polyline triangle{{}, true};
        for (int corner = 0; corner < 3; ++corner) {
            const double angle = a + corner * 2.0943951023931953;
            triangle.points.push_back({cx + 0.75 * std::cos(angle), cy + 0.75 * std::sin(angle)});
        }
        drawing.push_back(std::move(triangle));
    }
    return drawing;
}

// n / 2 pairs of squares on a grid, each square holding the other's first point: every outline
// lies at depth 1, so nothing starts a piece and the enabling check must look at every outline.
std::vector<Polyline> overlappingPairs(std::int64_t n)
{
    const auto columns = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(n / 2))));
    std::vector<Polyline> drawing;
    drawing.reserve(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n / 2; ++k) {
        const double x = 5.0 * static_cast<double>(k % columns), y = 5.0 * static_cast<double>(k / columns);
        drawing.push_back(Polyline{{{x + 1, y + 1}, {x - 1, y + 1}, {x - 1, y - 1}, {x + 1, y - 1}}, true});
        drawing.push_back(Polyline{{{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}}, true});
    }
    return drawing;
}

void breakApartTriangles(benchmark::State& state)
{
    const std::vector<Polyline> drawing = triangles(state.range(0));
    std::size_t pieces = 0;
    for (auto _ : state) {
        const auto result = kc::Shapes::breakApart(drawing);
        pieces = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(breakApartTriangles)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(breakApartTriangles)
    ->Name("breakApartTriangles/growth")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void fallsApartTriangles(benchmark::State& state)
{
    const std::vector<Polyline> drawing = triangles(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::Shapes::fallsApart(drawing));
}
BENCHMARK(fallsApartTriangles)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void fallsApartOverlappingPairs(benchmark::State& state)
{
    const std::vector<Polyline> drawing = overlappingPairs(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::Shapes::fallsApart(drawing));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(fallsApartOverlappingPairs)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(fallsApartOverlappingPairs)
    ->Name("fallsApartOverlappingPairs/growth")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
};

// The Shape menu's rules after a drawing of n outlines is placed and selected: each run sees an
// item it never saw (its size changes by a hair), as after an import.
void shapeMenuRules(benchmark::State& state, std::vector<Polyline> (*drawing)(std::int64_t))
{
    Model fixture;
    kc::bench::setBed(fixture.model);
    kc::Document design = fixture.model.document();
    const std::vector<Polyline> outlines = drawing(state.range(0));
    const kc::Rect bounds = kc::Shapes::bounds(outlines);
    kc::JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Drawing");
    item.layerID = design.layers.front().id;
    item.content = kc::ShapeContent{kc::Shapes::normalised(outlines)};
    item.x = 10;
    item.y = 10;
    item.width = bounds.width;
    item.height = bounds.height;
    design.items.push_back(item);
    fixture.model.setDocument(design);
    fixture.model.setSelection(item.id);
    bool fallsApart = false;
    for (auto _ : state) {
        state.PauseTiming();
        kc::Document resized = fixture.model.document();
        resized.items.front().width += 1e-6;
        fixture.model.setDocument(std::move(resized));
        state.ResumeTiming();
        benchmark::DoNotOptimize(kc::ShapeOperations::canCombine(fixture.model));
        fallsApart = kc::ShapeOperations::canBreakApart(fixture.model);
        benchmark::DoNotOptimize(kc::ShapeOperations::canSimplify(fixture.model));
        benchmark::DoNotOptimize(kc::ShapeOperations::canStencil(fixture.model));
    }
    state.counters["falls apart"] = fallsApart ? 1 : 0;
}
void shapeMenuRulesTriangles(benchmark::State& state)
{
    shapeMenuRules(state, triangles);
}
void shapeMenuRulesOverlappingPairs(benchmark::State& state)
{
    shapeMenuRules(state, overlappingPairs);
}
BENCHMARK(shapeMenuRulesTriangles)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(shapeMenuRulesOverlappingPairs)->Arg(50000)->Unit(benchmark::kMillisecond);

const kc::bench::GoalOf break10k{{"breakApartTriangles/10000", "break apart, 10 000 triangles", 10}};
const kc::bench::GoalOf break50k{{"breakApartTriangles/50000", "break apart, 50 000 triangles", 50}};
const kc::bench::GoalOf falls10k{{"fallsApartTriangles/10000", "whether 10 000 triangles fall apart", 50}};
const kc::bench::GoalOf falls50k{{"fallsApartTriangles/50000", "whether 50 000 triangles fall apart", 50}};
const kc::bench::GoalOf fallsWorst{{"fallsApartOverlappingPairs/50000", "whether 50 000 overlapping pairs fall apart", 50}};
const kc::bench::GoalOf rules10k{{"shapeMenuRulesTriangles/10000", "Shape menu rules, 10 000 triangles selected", 10}};
const kc::bench::GoalOf rules50k{{"shapeMenuRulesTriangles/50000", "Shape menu rules, 50 000 triangles selected", 10}};

} // namespace
