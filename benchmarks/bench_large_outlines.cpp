// Large outlines on the window's thread: a drawing whose fill crosses itself millions of times,
// and placing a parsed drawing of 9.44 million points, on a 1440 × 900 canvas over a 400 × 400 mm
// bed. Run pinned to one core (`taskset -c 0`), as the window would be on a one-CPU machine.
//
// The crossing bars: one non-zero path of 2 000 bars 300 mm long through the middle of the bed,
// as an SVG file draws it, on a fill layer. Qt's raster engine takes seconds to fill it; the
// canvas leaves it to a worker and draws a stand-in meanwhile. Timed on the window's thread: the
// first paint after it arrives, a paint once its picture is drawn, and Duplicate with its paint.
// The worker's drawing is reported beside them (`workerMs`).
//
// Placing: a parsed drawing of 21 parts and 9.44 million points made ready on a worker (reported
// as `prepareMs`), then placed into the design and the canvas painted, on the window's thread.
//
// Goal: the window's thread held at most 100 ms by each of these.
#include "LaserCore/svg/SVGImporter.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Duplication.h"
#include "app/model/editing/SVGImport.h"
#include "app/ui/canvas/CanvasView.h"
#include "tests/support/ModelFixture.h"

#include "GoalReporter.h"
#include "ModelBed.h"
#include "SeededNumbers.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

using kc::bench::decimal;
using kc::bench::Numbers;

const QSize canvasSize(1440, 900);

// `count` bars 3 000 × 3 units through the middle of a 4 000-unit page at random angles, as the
// subpaths of one path filled by the non-zero rule.
QByteArray crossingBars(int count)
{
    Numbers random;
    std::string d;
    for (int i = 0; i < count; ++i) {
        const double angle = random.next(0, std::numbers::pi);
        const double x = random.next(1900, 2100), y = random.next(1900, 2100);
        const double dx = std::cos(angle) * 1500, dy = std::sin(angle) * 1500;
        const double nx = -std::sin(angle) * 1.5, ny = std::cos(angle) * 1.5;
        d += "M" + decimal(x - dx - nx) + ' ' + decimal(y - dy - ny) + " L" + decimal(x + dx - nx) + ' ' + decimal(y + dy - ny)
           + ' ' + decimal(x + dx + nx) + ' ' + decimal(y + dy + ny) + ' ' + decimal(x - dx + nx) + ' ' + decimal(y - dy + ny) + "Z";
    }
    return QByteArray::fromStdString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400mm\" height=\"400mm\" viewBox=\"0 0 4000 4000\">"
                                     "<path d=\"" + d + "\"/></svg>\n");
}

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};

    Model() { kc::bench::setBed(model); }
};

struct Canvas {
    Model fixture;
    std::unique_ptr<kc::CanvasView> view = std::make_unique<kc::CanvasView>(fixture.model);
    QImage target{canvasSize, QImage::Format_ARGB32_Premultiplied};

    Canvas() { view->resize(canvasSize); }

    void paint()
    {
        QPainter painter(&target);
        view->render(&painter);
    }

    double milliseconds(const std::function<void()>& work)
    {
        QElapsedTimer timer;
        timer.start();
        work();
        return double(timer.nsecsElapsed()) / 1e6;
    }
};

kc::SVGImporter::Result barsResult()
{
    static const kc::SVGImporter::Result result = kc::SVGImporter::importSVG(crossingBars(2'000));
    return result;
}

void placeBars(Canvas& canvas)
{
    kc::SVGImport(canvas.fixture.model).place(barsResult(), QStringLiteral("bars"));
}

// Arrives and is painted for the first time: its outline handed to a worker, a stand-in drawn.
void crossingBarsFirstPaint(benchmark::State& state)
{
    double workerMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Canvas canvas;
        canvas.paint();
        state.ResumeTiming();
        placeBars(canvas);
        canvas.paint();
        state.PauseTiming();
        workerMs = canvas.milliseconds([&] { canvas.view->outlineRenders().waitForRendering(); });
        state.ResumeTiming();
    }
    state.counters["workerMs"] = workerMs;
}

// Painted again once its picture is drawn (as after any change elsewhere in the design).
void crossingBarsPaintOnceDrawn(benchmark::State& state)
{
    Canvas canvas;
    placeBars(canvas);
    canvas.paint();
    canvas.view->outlineRenders().waitForRendering();
    canvas.paint();
    for (auto _ : state) {
        canvas.view->setBurnPreviews({}); // the design's picture must be drawn again
        canvas.paint();
    }
}

// Duplicate (Ctrl+D) of the drawn bars, and the paint that shows the copy.
void crossingBarsDuplicate(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Canvas canvas;
        placeBars(canvas);
        canvas.paint();
        canvas.view->outlineRenders().waitForRendering();
        canvas.paint();
        state.ResumeTiming();
        kc::Duplication(canvas.fixture.model).duplicateSelection();
        canvas.paint();
        state.PauseTiming();
        if (canvas.view->outlineRenders().rendersStarted() != 1)
            state.SkipWithError("the duplicate was drawn again");
        state.ResumeTiming();
    }
}

// 21 parts of 449 524 points each: 9.44 million points in outlines of 400 points.
kc::SVGImporter::Result largeResult()
{
    Numbers random;
    kc::SVGImporter::Result result;
    constexpr int parts = 21;
    constexpr std::size_t pointsPerPart = 449'524;
    constexpr std::size_t outlinePoints = 400;
    for (int part = 0; part < parts; ++part) {
        kc::SVGImporter::Part made;
        made.engrave = part % 2 == 0;
        made.color = QStringLiteral("#%1").arg(part * 10000, 6, 16, QLatin1Char('0'));
        made.colorName = QStringLiteral("colour %1").arg(part);
        std::size_t left = pointsPerPart;
        while (left > 0) {
            const std::size_t count = std::min(left, outlinePoints);
            left -= count;
            const double cx = random.next(10, 390), cy = random.next(10, 390), r = random.next(1, 8);
            kc::Polyline outline;
            outline.closed = true;
            outline.points.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                const double angle = 2 * std::numbers::pi * double(i) / double(count);
                outline.points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
            }
            made.paths.push_back(std::move(outline));
        }
        result.parts.push_back(std::move(made));
    }
    result.widthMM = 400;
    result.heightMM = 400;
    return result;
}

void placeLargeDrawing(benchmark::State& state)
{
    const kc::SVGImporter::Result parsed = largeResult();
    double prepareMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = std::make_unique<Canvas>();
        canvas->paint();
        kc::SVGImport::Prepared prepared;
        prepareMs = canvas->milliseconds([&] { prepared = kc::SVGImport::prepare(parsed); });
        state.ResumeTiming();
        kc::SVGImport(canvas->fixture.model).place(std::move(prepared), QStringLiteral("large"));
        canvas->paint();
        state.PauseTiming();
        canvas.reset();
        state.ResumeTiming();
    }
    state.counters["points"] = 9.44e6;
    state.counters["prepareMs"] = prepareMs;
}

const kc::bench::GoalOf firstPaintGoal{{"crossingBarsFirstPaint/iterations:3",
                                        "Painting 2 000 crossing bars as they arrive (window's thread):", 100}};
const kc::bench::GoalOf drawnGoal{
    {"crossingBarsPaintOnceDrawn", "Painting 2 000 crossing bars once drawn (window's thread):", 100}};
const kc::bench::GoalOf duplicateGoal{{"crossingBarsDuplicate/iterations:3",
                                       "Duplicating 2 000 crossing bars and painting (window's thread):", 100}};
const kc::bench::GoalOf placeGoal{{"placeLargeDrawing/iterations:3",
                                   "Placing 9.44 million points and painting (window's thread):", 100}};

} // namespace

BENCHMARK(crossingBarsFirstPaint)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(crossingBarsPaintOnceDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(crossingBarsDuplicate)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(placeLargeDrawing)->Iterations(3)->Unit(benchmark::kMillisecond);
