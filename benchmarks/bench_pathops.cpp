// Path operations at the sizes the design tools meet.
//
// Goals: the cut line (outline at 3 mm, holes kept) around a traced picture of about 200 000
// points within 300 ms; the union of 500 letter shapes within 100 ms; breaking 2 000 outlines
// apart within 10 ms; the stencil of a 40-letter bold line within 50 ms; the Stencil command on a
// 40-letter text (outlines, stencil, replacing the item) within 1 s.
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"
#include "LaserCore/imaging/Trace.h"
#include "LaserCore/vector/BreakApart.h"
#include "LaserCore/vector/PathOps.h"
#include "LaserCore/vector/Stencil.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/ShapeJobs.h"
#include "app/model/editing/ShapeOperations.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include "PointCount.h"
#include "SyntheticPhoto.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

const QString bold = QStringLiteral("LiberationSans-Bold");
const QString fortyLetters = QStringLiteral("BOLD STENCIL LETTERS FOR A GARDEN SIGN 8");

using kc::bench::pointsOf;

// A busy picture of small wavy dark blobs, traced at full detail and laid onto a 300 mm square
// (about 53 000 points in 3 000 outlines), four times side by side: about 200 000 points.
std::vector<kc::Polyline> tracedPictures()
{
    constexpr int size = 1600;
    QImage picture(size, size, QImage::Format_Grayscale8);
    for (int y = 0; y < size; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < size; ++x) {
            const double value = std::sin(x / 3.5) + std::sin(y / 2.65) + std::sin((x + 2 * y) / 5.5)
                                 + 0.8 * std::sin(std::hypot(x - 800.0, y - 700.0) / 1.55) + 0.5 * std::sin(x * y / 40000.0);
            row[x] = value > 0.3 ? 0 : 255;
        }
    }
    const std::vector<kc::Polyline> traced = kc::Trace::outlines(kc::bench::imageBytes(picture, "PNG"), 1);
    std::vector<kc::Polyline> tiles;
    for (int tile = 0; tile < 4; ++tile) {
        const kc::Point2 corner((tile % 2) * 310.0, (tile / 2) * 310.0);
        for (const kc::Polyline& outline : kc::mapPoints(traced, [&](kc::Point2 p) { return p * 300.0 + corner; }))
            tiles.push_back(outline);
    }
    return tiles;
}

void cutLine(benchmark::State& state)
{
    const std::vector<kc::Polyline> traced = tracedPictures();
    std::size_t outlines = 0;
    for (auto _ : state) {
        const auto result = kc::PathOps::outline(traced, 3, true);
        outlines = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["input points"] = static_cast<double>(pointsOf(traced));
    state.counters["input outlines"] = static_cast<double>(traced.size());
    state.counters["outlines"] = static_cast<double>(outlines);
}
BENCHMARK(cutLine)->Unit(benchmark::kMillisecond);

// 500 letters, one shape each, set close enough that neighbours overlap.
std::vector<std::vector<kc::Polyline>> letterShapes()
{
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    std::vector<std::vector<kc::Polyline>> shapes;
    for (int i = 0; i < 500; ++i) {
        const double x = (i % 25) * 9.0;
        const double y = (i / 25) * 11.0;
        shapes.push_back(kc::mapPoints(kc::Shapes::text(alphabet.mid(i % alphabet.size(), 1), bold, 14, {}),
                                       [&](kc::Point2 p) { return kc::Point2(p.x + x, p.y + y); }));
    }
    return shapes;
}

void uniteLetters(benchmark::State& state)
{
    const auto shapes = letterShapes();
    for (auto _ : state) {
        const auto result = kc::PathOps::unite(shapes);
        benchmark::DoNotOptimize(result);
    }
    state.counters["shapes"] = static_cast<double>(shapes.size());
}
BENCHMARK(uniteLetters)->Unit(benchmark::kMillisecond);

// Lines of text until there are 2 000 outlines, letters with their holes.
std::vector<kc::Polyline> manyOutlines()
{
    std::vector<kc::Polyline> outlines;
    for (int line = 0; outlines.size() < 2000; ++line) {
        const auto text = kc::Shapes::text(QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789"), bold, 10, {});
        for (const kc::Polyline& outline : text) {
            if (outlines.size() == 2000)
                break;
            outlines.push_back(outline);
            for (kc::Point2& p : outlines.back().points)
                p.y -= line * 14.0;
        }
    }
    return outlines;
}

void breakApart(benchmark::State& state)
{
    const auto outlines = manyOutlines();
    std::size_t pieces = 0;
    for (auto _ : state) {
        const auto result = kc::Shapes::breakApart(outlines);
        pieces = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["outlines"] = static_cast<double>(outlines.size());
    state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(breakApart)->Unit(benchmark::kMillisecond);

void stencilLine(benchmark::State& state)
{
    const auto letters = kc::Shapes::text(fortyLetters, bold, 20, {});
    for (auto _ : state) {
        const auto result = kc::PathOps::stencil(letters, kc::Stencil::defaultWidth, kc::Stencil::defaultPerHole, true);
        benchmark::DoNotOptimize(result);
    }
    state.counters["islands"] = kc::Stencil::holeCount(kc::PathOps::weld(letters));
}
BENCHMARK(stencilLine)->Unit(benchmark::kMillisecond);

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
};

void stencilCommand(benchmark::State& state)
{
    Model fixture;
    kc::AddCommands(fixture.model).addText(fortyLetters, 10, 10);
    const kc::Document withText = fixture.model.document();
    const std::optional<QUuid> selected = fixture.model.selection();
    for (auto _ : state) {
        state.PauseTiming();
        fixture.model.setDocument(withText);
        fixture.model.setSelection(selected);
        fixture.clock.advanceSeconds(1);
        state.ResumeTiming();
        kc::ShapeOperations(fixture.model).stencilSelection();
        // It runs on the worker threads; the figure is the time until its result is in.
        kc::test::waitUntil([&] { return !kc::ShapeJobs::of(fixture.model).running(); });
    }
    state.counters["console lines"] = static_cast<double>(fixture.model.console().size());
}
BENCHMARK(stencilCommand)->Unit(benchmark::kMillisecond);

} // namespace
