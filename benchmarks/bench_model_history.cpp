// The model's design history and console at the sizes a heavy user reaches: a design of 10 000
// items plus one traced outline of 500 000 points, edited in 100 recorded steps that each move
// one item, and a million console lines (a long burn logs every line sent and every "ok").
//
// Goals: one document assignment (comparison, history step and shape following) within 2 ms; the
// history of those 100 steps within twice the memory of one design; a million console lines
// within 0.5 s.
#include "LaserCore/document/Shapes.h"
#include "app/model/core/AppModel.h"
#include "tests/support/ModelFixture.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr int itemCount = 10'000;
constexpr int outlinePoints = 500'000;
constexpr int steps = 100;

kc::Document largeDesign()
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();

    kc::JobItem traced;
    traced.id = QUuid::createUuid();
    traced.name = "Traced photo";
    traced.layerID = design.layers[1].id;
    kc::Polyline outline;
    outline.closed = true;
    outline.points.reserve(outlinePoints);
    for (int index = 0; index < outlinePoints; ++index) {
        const double angle = 2 * M_PI * index / outlinePoints;
        const double radius = 0.5 + 0.05 * std::sin(angle * 400);
        outline.points.push_back({0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle)});
    }
    traced.content = kc::ShapeContent{{std::move(outline)}};
    traced.width = traced.height = 200;
    design.items.push_back(std::move(traced));

    for (int index = 0; index < itemCount; ++index) {
        kc::JobItem item;
        item.id = QUuid::createUuid();
        item.name = QString("Piece %1").arg(index);
        item.layerID = design.layers[0].id;
        item.content = kc::ShapeContent{kc::Shapes::rectangle(1, 1)};
        item.x = (index % 100) * 4.0;
        item.y = (index / 100) * 4.0;
        item.width = item.height = 3;
        design.items.push_back(std::move(item));
    }
    return design;
}

const kc::Document& sharedDesign()
{
    static const kc::Document design = largeDesign();
    return design;
}

// Heap bytes in use, including the blocks too large for the heap's arenas.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
};

// The next design: one item (never the outline) moved by 1 mm.
kc::Document nextStep(const kc::Document& design, int step)
{
    kc::Document next = design;
    next.items[1 + (step * 97) % itemCount].x += 1;
    return next;
}

void documentAssignment(benchmark::State& state)
{
    Model fixture;
    fixture.model.setDocument(sharedDesign());
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kc::Document next = nextStep(fixture.model.document(), step++);
        fixture.clock.advance(1s); // every assignment is a step of its own
        state.ResumeTiming();
        fixture.model.setDocument(std::move(next));
    }
    state.counters["undo steps"] = double(fixture.model.undoStack().size());
}
BENCHMARK(documentAssignment)->Iterations(steps)->Unit(benchmark::kMillisecond);

// A drag: assignments closer together than the merge window join the step already recorded.
void documentAssignmentWithinAStep(benchmark::State& state)
{
    Model fixture;
    fixture.model.setDocument(sharedDesign());
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kc::Document next = nextStep(fixture.model.document(), step++);
        fixture.clock.advance(20ms);
        state.ResumeTiming();
        fixture.model.setDocument(std::move(next));
    }
}
BENCHMARK(documentAssignmentWithinAStep)->Iterations(steps)->Unit(benchmark::kMillisecond);

void historyMemory(benchmark::State& state)
{
    sharedDesign();
    for (auto _ : state) {
        const std::size_t beforeCopy = heapInUse();
        auto copy = std::make_unique<kc::Document>(sharedDesign());
        const std::size_t designBytes = heapInUse() - beforeCopy;
        copy.reset();

        Model fixture;
        fixture.model.setDocument(sharedDesign());
        // The one step recorded so far holds the empty starting design: the history is ~empty.
        const std::size_t beforeSteps = heapInUse();
        for (int step = 0; step < steps; ++step) {
            fixture.clock.advance(1s);
            fixture.model.setDocument(nextStep(fixture.model.document(), step));
        }
        const std::size_t historyBytes = heapInUse() - beforeSteps;

        state.counters["design MB"] = double(designBytes) / 1e6;
        state.counters["history MB"] = double(historyBytes) / 1e6;
        state.counters["history per design"] = double(historyBytes) / double(designBytes);
    }
}
BENCHMARK(historyMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// For scale: the comparison of two equal designs that every document assignment makes.
void designComparison(benchmark::State& state)
{
    const kc::Document copy = sharedDesign();
    for (auto _ : state)
        benchmark::DoNotOptimize(copy == sharedDesign());
}
BENCHMARK(designComparison)->Unit(benchmark::kMillisecond);

void consoleLines(benchmark::State& state)
{
    const QString sent = "G1 X120.512 Y48.250 S600";
    const QString ok = "ok";
    for (auto _ : state) {
        Model fixture;
        for (int line = 0; line < 500'000; ++line) {
            fixture.model.log(sent, true);
            fixture.model.log(ok, false);
        }
        benchmark::DoNotOptimize(fixture.model.console().size());
    }
    state.counters["lines"] = 1e6;
}
BENCHMARK(consoleLines)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
