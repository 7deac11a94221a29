// The design tools' speed.
//
// Goals: the single-item bar's evaluation for a selected traced shape of 20 000 points within
// 5 ms while the shape is dragged (its outline counts remembered; the cold figure, a shape never
// seen before, is reported beside it); welding 500 overlapping circles within 1 s.
#include "LaserCore/document/Shapes.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/ui/editing/DesignBar.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"


#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
};

// A wavy contour of 20 000 points with a wavy hole, as a trace of a blob gives.
kc::JobItem tracedShape(const QUuid& layer)
{
    std::vector<kc::Polyline> outlines;
    const auto contour = [](int count, double radius, double wobble, bool hole) {
        kc::Polyline line;
        line.closed = true;
        for (int i = 0; i < count; ++i) {
            const double angle = (hole ? -1 : 1) * 2 * std::numbers::pi * i / count;
            const double r = radius * (1 + wobble * std::sin(angle * 60));
            line.points.push_back({0.5 + r * std::cos(angle), 0.5 + r * std::sin(angle)});
        }
        return line;
    };
    outlines.push_back(contour(15000, 0.45, 0.05, false));
    outlines.push_back(contour(5000, 0.15, 0.05, true));
    kc::JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Traced");
    item.layerID = layer;
    item.content = kc::ShapeContent{kc::Shapes::normalised(outlines)};
    item.x = 20;
    item.y = 20;
    item.width = 100;
    item.height = 100;
    return item;
}

// One pointer step of a drag of the selected shape, and the bar's evaluation that follows it.
// Cold, every step also changes the shape's size, so its outline counts were never seen.
void singleItemBar(benchmark::State& state, bool cold)
{
    Model fixture;
    kc::Document design = fixture.model.document();
    design.items.push_back(tracedShape(design.layers.front().id));
    fixture.model.setDocument(design);
    fixture.model.setSelection(design.items.front().id);
    kc::DesignBar bar(fixture.model, false);
    double step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kc::Document moved = fixture.model.document();
        step += 0.01;
        moved.items.front().x = 20 + step;
        if (cold)
            moved.items.front().width = 100 + step;
        state.ResumeTiming();
        fixture.model.setDocument(std::move(moved));
        bar.refresh();
    }
    state.counters["points"] = double(kc::ShapeOperations::pointCount(fixture.model.document().items.front()));
}
void singleItemBarMemoised(benchmark::State& state)
{
    singleItemBar(state, false);
}
void singleItemBarCold(benchmark::State& state)
{
    singleItemBar(state, true);
}
BENCHMARK(singleItemBarMemoised)->Unit(benchmark::kMillisecond);
BENCHMARK(singleItemBarCold)->Unit(benchmark::kMillisecond);

// 500 circles of 10 mm, 8 mm apart in rows: each overlaps its neighbours.
void weld500Circles(benchmark::State& state)
{
    Model fixture;
    kc::Document design = fixture.model.document();
    kc::ItemIDs all;
    for (int i = 0; i < 500; ++i) {
        kc::JobItem circle;
        circle.id = QUuid::createUuid();
        circle.name = QStringLiteral("Circle");
        circle.layerID = design.layers.front().id;
        circle.content = kc::ShapeContent{kc::Shapes::ellipse(1, 1, 96)};
        circle.x = 5 + (i % 25) * 8.0;
        circle.y = 5 + (i / 25) * 8.0;
        circle.width = 10;
        circle.height = 10;
        design.items.push_back(circle);
        all.insert(circle.id);
    }
    for (auto _ : state) {
        state.PauseTiming();
        fixture.model.setDocument(design);
        kc::Selection(fixture.model).selectItems(all);
        fixture.clock.advanceSeconds(1);
        state.ResumeTiming();
        kc::ShapeOperations(fixture.model).weldSelection();
        // It runs on the worker threads; the figure is the time until its result is in.
        kc::test::waitUntil([&] { return !kc::ShapeJobs::of(fixture.model).running(); });
    }
    state.counters["items after"] = double(fixture.model.document().items.size());
}
BENCHMARK(weld500Circles)->Unit(benchmark::kMillisecond);

} // namespace
