// Shape operations on crossing-heavy designs the way the user runs them: Weld of two copies of a
// lattice of 1 000 bars (4 000 points each, every bar across crossing every bar up) and the 2 mm
// cut line around one lattice, each started from the model while the UI thread runs its event
// loop, and a Weld stopped half a second in. Meant to run pinned to one core (`taskset -c 0`).
//
// Reports the time from asking until the operation ended (applied or refused within the shape
// operations' budget), the longest the UI thread went without running a 5 ms timer meanwhile
// (`longestStallMs`), the peak resident memory the work added (`peakAddedMB`), whether it was
// refused (`refused`), and for the stopped Weld the time from the stop until its worker ended
// (`stopTailMs`). Goal: ended or refused within 20 s, under 1 GB. Also Weld of a file of two
// drawings of 200 long crossing bars (few crossings, but long edges over many scan lines: one
// sweep of the union once took 5 s), run to its end and stopped half a second in. Beside them: Break Apart of a
// drawing of 50 000 small triangles through the same path, and the model's part of switching an
// item of 100 000 outlines to Burn as Fill (one layer change; its cost is the views' redrawing).
// The import of 20 separate even-odd lattices of 356 crossing bars in one colour (millions of
// points in one item): Stencil and the 2 mm cut line each ended or refused within 20 s and 1 GB
// over the design, each stopped a second in (`stopTailMs`: from Escape until its worker returned
// and "Stopped" was said; goal 0.5 s), and Stencil started and stopped five times in a row, whose
// peak memory must stay that of one operation. Simplify of one outline of a million points
// winding 10 000 times (goal 2 s), run to its end and stopped 0.2 s in.
#include "LaserCore/document/Shapes.h"
#include "LaserCore/svg/SVGImporter.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/FeatureHooks.h"
#include "app/model/editing/BurnModes.h"
#include "app/model/editing/CutLines.h"
#include "app/model/editing/SVGImport.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"
#include "app/model/editing/ShapeOperations.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include "CrossingDrawings.h"
#include "GoalReporter.h"
#include "PeakMemory.h"
#include "SeededNumbers.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <numbers>
#include <optional>
#include <ctime>
#include <string>

namespace {

using namespace std::chrono_literals;

// 1 000 bars of 0.06 mm over 100 mm, half across and half up: 250 000 places where bars cross.
std::vector<kc::Polyline> lattice()
{
    std::vector<kc::Polyline> outlines;
    constexpr int each = 500;
    for (int i = 0; i < each; ++i) {
        const double at = 100.0 * (i + 0.25) / each;
        const double width = 0.06;
        outlines.push_back(kc::Polyline{{{0, at}, {100, at}, {100, at + width}, {0, at + width}}, true});
        outlines.push_back(kc::Polyline{{{at, 0}, {at + width, 0}, {at + width, 100}, {at, 100}}, true});
    }
    return outlines;
}

kc::JobItem latticeItem(const QUuid& layer, double x, const QString& name)
{
    kc::JobItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.layerID = layer;
    item.content = kc::ShapeContent{lattice()};
    item.x = x;
    item.y = 50;
    item.width = 100;
    item.height = 100;
    return item;
}

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
    Model() { kc::FeatureHooks::install(model); }

    QUuid firstLayer() const { return model.document().layers.front().id; }
    // The design holding `item` alone, selected.
    void selectAlone(kc::JobItem item)
    {
        kc::Document design = model.document();
        design.items = {std::move(item)};
        model.setDocument(design);
        model.setSelection(design.items[0].id);
    }
};

struct Outcome {
    double longestStallMs = 0;
    double peakAddedMB = 0;
    bool refused = false;
    double stopTailMs = 0; // from the stop until the operation ended, its worker returned
    double stopCpuMs = 0;  // the process's CPU time over that tail: mostly the worker's
};

// The CPU time the process has used, in milliseconds.
double processCpuMs()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

// Starts the operation and runs the event loop until it ends, `stopAfter` into it (when given)
// pressing Escape's stop.
Outcome runOperation(Model& made, const std::function<void()>& start, std::optional<std::chrono::milliseconds> stopAfter = {})
{
    kc::ShapeJobs& jobs = kc::ShapeJobs::of(made.model);
    Outcome outcome;
    kc::bench::resetPeak();
    const long before = kc::bench::memoryKB("VmRSS:");
    QEventLoop loop;
    QObject::connect(&jobs, &kc::ShapeJobs::finished, &loop, &QEventLoop::quit);
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        outcome.longestStallMs = std::max(outcome.longestStallMs, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    tick.start(5ms);
    // Owned here: a stop meant for this operation never fires into the next one.
    QElapsedTimer sinceStop;
    double cpuAtStop = 0;
    QTimer stopTimer;
    stopTimer.setSingleShot(true);
    QObject::connect(&stopTimer, &QTimer::timeout, [&] {
        sinceStop.start();
        cpuAtStop = processCpuMs();
        jobs.cancel();
    });
    if (stopAfter)
        stopTimer.start(*stopAfter);
    sinceTick.start();
    start();
    if (jobs.running())
        loop.exec();
    tick.stop();
    if (sinceStop.isValid()) {
        outcome.stopTailMs = double(sinceStop.nsecsElapsed()) / 1e6;
        outcome.stopCpuMs = processCpuMs() - cpuAtStop;
    }
    outcome.peakAddedMB = double(kc::bench::memoryKB("VmHWM:") - before) / 1024.0;
    outcome.refused = made.model.lastError().has_value();
    return outcome;
}

void report(benchmark::State& state, const Outcome& outcome)
{
    state.counters["longestStallMs"] = outcome.longestStallMs;
    state.counters["peakAddedMB"] = outcome.peakAddedMB;
    state.counters["refused"] = outcome.refused ? 1 : 0;
}

// The timed part of one iteration: the operation from its start until it ended; the wait for its
// worker to be gone is left out of the time.
Outcome timedRun(benchmark::State& state, Model& made, const std::function<void()>& start)
{
    state.ResumeTiming();
    Outcome outcome = runOperation(made, start);
    state.PauseTiming();
    kc::test::waitUntil([] { return kc::ShapeJobs::runningWorkers() == 0; });
    state.ResumeTiming();
    return outcome;
}

// Escape half a second into the Weld; the time from the stop until its worker ended goes into
// `tail`, and the design must be as it was.
Outcome stoppedWeld(benchmark::State& state, Model& made, double& tail)
{
    const std::size_t items = made.model.document().items.size();
    Outcome outcome = runOperation(made, [&] { kc::ShapeOperations(made.model).weldSelection(); }, 500ms);
    QElapsedTimer sinceStop;
    sinceStop.start();
    kc::test::waitUntil([] { return kc::ShapeJobs::runningWorkers() == 0; });
    tail = double(sinceStop.nsecsElapsed()) / 1e6;
    if (made.model.document().items.size() != items)
        state.SkipWithError("the stopped Weld changed the design");
    return outcome;
}

// Two copies of the lattice, both selected.
void twoLatticesSelected(Model& made)
{
    kc::Document design = made.model.document();
    const QUuid layer = design.layers.front().id;
    design.items = {latticeItem(layer, 50, QStringLiteral("Lattice")), latticeItem(layer, 51, QStringLiteral("Lattice copy"))};
    made.model.setDocument(design);
    kc::Selection(made.model).selectItems({design.items[0].id, design.items[1].id});
    made.clock.advanceSeconds(1);
}

void weldTwoLattices(benchmark::State& state)
{
    Outcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        Model made;
        twoLatticesSelected(made);
        outcome = timedRun(state, made, [&] { kc::ShapeOperations(made.model).weldSelection(); });
    }
    report(state, outcome);
}
BENCHMARK(weldTwoLattices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
const kc::bench::GoalOf weldGoal{{"weldTwoLattices/iterations:1/real_time", "Weld of two 1 000-bar lattices, ended or refused", 20000}};

void cutLineAroundLattice(benchmark::State& state)
{
    Outcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        Model made;
        made.selectAlone(latticeItem(made.firstLayer(), 50, QStringLiteral("Lattice")));
        made.clock.advanceSeconds(1);
        outcome = timedRun(state, made, [&] { kc::CutLines(made.model).addCutLineAround(false, 2); });
    }
    report(state, outcome);
}
BENCHMARK(cutLineAroundLattice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
const kc::bench::GoalOf cutLineGoal{{"cutLineAroundLattice/iterations:1/real_time", "2 mm cut line around a 1 000-bar lattice, ended or refused", 20000}};

// Escape half a second into the Weld: the design stays, and the worker ends `stopTailMs` later.
void weldStoppedHalfASecondIn(benchmark::State& state)
{
    Outcome outcome;
    double tail = 0;
    for (auto _ : state) {
        Model made;
        twoLatticesSelected(made);
        outcome = stoppedWeld(state, made, tail);
    }
    report(state, outcome);
    state.counters["stopTailMs"] = tail;
}
BENCHMARK(weldStoppedHalfASecondIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Two drawings of `count` bars 3 000 × 3 units through the middle of a 4 000-unit page at random
// angles, each the subpaths of one path filled by the non-zero rule, the second 10 units right of
// the first: what a user's file of two crossing lattices gives.
QByteArray twoCrossingBarPaths(int count)
{
    kc::bench::Numbers random;
    std::string paths;
    for (int drawing = 0; drawing < 2; ++drawing) {
        std::string d;
        for (int i = 0; i < count; ++i) {
            const double angle = random.next(0, std::numbers::pi);
            const double x = random.next(1900, 2100) + 10 * drawing, y = random.next(1900, 2100);
            const double dx = std::cos(angle) * 1500, dy = std::sin(angle) * 1500;
            const double nx = -std::sin(angle) * 1.5, ny = std::cos(angle) * 1.5;
            using kc::bench::decimal;
            d += "M" + decimal(x - dx - nx) + ' ' + decimal(y - dy - ny) + " L" + decimal(x + dx - nx) + ' '
               + decimal(y + dy - ny) + ' ' + decimal(x + dx + nx) + ' ' + decimal(y + dy + ny) + ' '
               + decimal(x - dx + nx) + ' ' + decimal(y - dy + ny) + "Z";
        }
        paths += "<path fill=\"#" + std::string(drawing == 0 ? "000000" : "ff0000") + "\" d=\"" + d + "\"/>";
    }
    return QByteArray::fromStdString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400mm\" height=\"400mm\" "
                                     "viewBox=\"0 0 4000 4000\">" + paths + "</svg>\n");
}

// The file imported as the user imports it, and every item of it selected.
void importBothSelected(Model& made, int bars)
{
    kc::SVGImport(made.model).place(kc::SVGImporter::importSVG(twoCrossingBarPaths(bars)), QStringLiteral("bars"));
    kc::Selection(made.model).selectAll();
    made.clock.advanceSeconds(1);
}

// Weld of two imported crossing-bar drawings, run to its end, and stopped half a second in.
void weldImportedBars(benchmark::State& state)
{
    Outcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        Model made;
        importBothSelected(made, int(state.range(0)));
        outcome = timedRun(state, made, [&] { kc::ShapeOperations(made.model).weldSelection(); });
    }
    report(state, outcome);
}
BENCHMARK(weldImportedBars)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void weldImportedBarsStopped(benchmark::State& state)
{
    Outcome outcome;
    double tail = 0;
    for (auto _ : state) {
        Model made;
        importBothSelected(made, int(state.range(0)));
        outcome = stoppedWeld(state, made, tail);
    }
    report(state, outcome);
    state.counters["stopTailMs"] = tail;
}
BENCHMARK(weldImportedBarsStopped)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 50 000 small triangles in rows in one item, as an SVG import leaves them.
std::vector<kc::Polyline> triangles(int count)
{
    std::vector<kc::Polyline> outlines;
    const int perRow = 250;
    for (int i = 0; i < count; ++i) {
        const double x = (i % perRow) * 1.0, y = (i / perRow) * 1.0;
        outlines.push_back(kc::Polyline{{{x, y}, {x + 0.8, y}, {x + 0.4, y + 0.8}}, true});
    }
    return outlines;
}

kc::JobItem drawing(const QUuid& layer, std::vector<kc::Polyline> outlines)
{
    kc::JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Drawing");
    item.layerID = layer;
    const kc::Rect bounds = kc::Shapes::bounds(outlines);
    item.content = kc::ShapeContent{kc::Shapes::normalised(outlines)};
    item.x = 10;
    item.y = 10;
    item.width = bounds.width;
    item.height = bounds.height;
    return item;
}

void breakApartTriangles(benchmark::State& state)
{
    Outcome outcome;
    std::size_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Model made;
        made.selectAlone(drawing(made.firstLayer(), triangles(int(state.range(0)))));
        made.clock.advanceSeconds(1);
        state.ResumeTiming();
        outcome = runOperation(made, [&] { kc::ShapeOperations(made.model).breakApartSelection(); });
        items = made.model.document().items.size();
    }
    report(state, outcome);
    state.counters["items"] = double(items);
}
BENCHMARK(breakApartTriangles)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The import of `lattices` separate crossing lattices of 356 bars (each just under what one sweep of
// the import may meet), as the user imports it, selected.
void importedLatticesSelected(Model& made, int lattices)
{
    kc::SVGImport(made.model).place(kc::SVGImporter::importSVG(kc::bench::separateLattices(lattices, 356)),
                                    QStringLiteral("lattices"));
    kc::Selection(made.model).selectAll();
    made.clock.advanceSeconds(1);
}

std::size_t designPoints(const Model& made)
{
    std::size_t points = 0;
    for (const kc::JobItem& item : made.model.document().items)
        if (const auto* shape = std::get_if<kc::ShapeContent>(&item.content))
            for (const kc::Polyline& outline : shape->paths.list())
                points += outline.points.size();
    return points;
}

const std::function<void(Model&)> stencilOf = [](Model& made) { kc::ShapeOperations(made.model).stencilSelection(); };
const std::function<void(Model&)> cutLineOf = [](Model& made) {
    kc::CutLines(made.model).addCutLineAround(false, 2);
};
const std::function<void(Model&)> simplifyOf = [](Model& made) { kc::ShapeOperations(made.model).simplifySelection(); };

// The operation on the imported lattices, run to its end or stopped `state.range(1)` ms in.
void onImportedLattices(benchmark::State& state, const std::function<void(Model&)>& operation)
{
    Outcome outcome;
    std::size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Model made;
        importedLatticesSelected(made, int(state.range(0)));
        points = designPoints(made);
        std::optional<std::chrono::milliseconds> stopAfter;
        if (state.range(1) > 0)
            stopAfter = std::chrono::milliseconds(state.range(1));
        state.ResumeTiming();
        outcome = runOperation(made, [&] { operation(made); }, stopAfter);
        state.PauseTiming();
        kc::test::waitUntil([] { return kc::ShapeJobs::runningWorkers() == 0; });
        state.ResumeTiming();
    }
    report(state, outcome);
    state.counters["designPoints"] = double(points);
    state.counters["stopTailMs"] = outcome.stopTailMs;
    state.counters["stopCpuMs"] = outcome.stopCpuMs;
}

void stencilImportedLattices(benchmark::State& state)
{
    onImportedLattices(state, stencilOf);
}
BENCHMARK(stencilImportedLattices)->Args({20, 0})->Args({20, 1000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
const kc::bench::GoalOf stencilLatticesGoal{{"stencilImportedLattices/20/0/iterations:1/real_time",
                                             "Stencil of 20 imported lattices, ended or refused (peakAddedMB ≤ 1024)", 20000}};

void cutLineImportedLattices(benchmark::State& state)
{
    onImportedLattices(state, cutLineOf);
}
BENCHMARK(cutLineImportedLattices)->Args({20, 0})->Args({20, 1000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// Simplify of the import, stopped a second in.
void simplifyImportedLattices(benchmark::State& state)
{
    onImportedLattices(state, simplifyOf);
}
BENCHMARK(simplifyImportedLattices)->Args({20, 1000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

const kc::bench::GoalOf cutLineLatticesGoal{{"cutLineImportedLattices/20/0/iterations:1/real_time",
                                             "2 mm cut line around 20 imported lattices, ended or refused (peakAddedMB ≤ 1024)", 20000}};

// Stencil of the imported lattices started and stopped a second in, five times in a row: the peak
// memory over all five rounds is that of one, as no stopped worker runs beside the next.
void stencilStoppedFiveTimes(benchmark::State& state)
{
    double peakMB = 0;
    double longestTail = 0;
    double mostCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Model made;
        importedLatticesSelected(made, 20);
        state.ResumeTiming();
        kc::bench::resetPeak();
        const long before = kc::bench::memoryKB("VmRSS:");
        for (int round = 0; round < 5; ++round) {
            const Outcome outcome = runOperation(made, [&] { stencilOf(made); }, 1000ms);
            longestTail = std::max(longestTail, outcome.stopTailMs);
            mostCpu = std::max(mostCpu, outcome.stopCpuMs);
        }
        peakMB = double(kc::bench::memoryKB("VmHWM:") - before) / 1024.0;
    }
    state.counters["peakAddedMB"] = peakMB;
    state.counters["longestStopTailMs"] = longestTail;
    state.counters["mostStopCpuMs"] = mostCpu;
}
BENCHMARK(stencilStoppedFiveTimes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One open outline of `points` points winding `turns` times out to 100 mm.
kc::JobItem spiralItem(const QUuid& layer, int points, int turns)
{
    kc::Polyline spiral;
    spiral.points.reserve(std::size_t(points));
    for (int i = 0; i < points; ++i) {
        const double along = double(i) / points;
        const double angle = 2 * std::numbers::pi * turns * along;
        spiral.points.push_back({100 + 100 * along * std::cos(angle), 100 + 100 * along * std::sin(angle)});
    }
    return drawing(layer, {spiral});
}

// Simplify of the spiral, run to its end, or stopped `state.range(0)` ms in.
void simplifySpiral(benchmark::State& state)
{
    Outcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        Model made;
        made.selectAlone(spiralItem(made.firstLayer(), 1'000'000, 10'000));
        made.clock.advanceSeconds(1);
        std::optional<std::chrono::milliseconds> stopAfter;
        if (state.range(0) > 0)
            stopAfter = std::chrono::milliseconds(state.range(0));
        state.ResumeTiming();
        outcome = runOperation(made, [&] { simplifyOf(made); }, stopAfter);
    }
    report(state, outcome);
    state.counters["stopTailMs"] = outcome.stopTailMs;
    state.counters["stopCpuMs"] = outcome.stopCpuMs;
}
BENCHMARK(simplifySpiral)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
const kc::bench::GoalOf simplifySpiralGoal{
    {"simplifySpiral/0/iterations:1/real_time", "Simplify of a 1 M-point spiral of 10 000 turns", 2000}};

void burnAsFillModelOnly(benchmark::State& state)
{
    Model made;
    kc::Document design = made.model.document();
    const auto line = std::find_if(design.layers.begin(), design.layers.end(),
                                   [](const kc::Layer& layer) { return layer.mode == kc::LayerMode::line; });
    design.items = {drawing(line->id, triangles(int(state.range(0))))};
    made.model.setDocument(design);
    made.model.setSelection(design.items[0].id);
    for (auto _ : state) {
        state.PauseTiming();
        made.model.setDocument(design);
        made.clock.advanceSeconds(1);
        state.ResumeTiming();
        kc::BurnModes(made.model).setBurnAs(kc::BurnAs::fill);
    }
}
BENCHMARK(burnAsFillModelOnly)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
