// The bed canvas on a large design: 10 000 items (4 000 rectangles, 3 000 circles of 96 points,
// 2 500 pen strokes and 500 texts) on a fill and a cut layer, drawn at 1440 × 900.
//
// Goals: a full repaint with warm caches within 30 ms (the cold first paint, which lays out the
// texts and builds every outline, is reported too); one pointer step that moves 1 000 selected
// items (a new design stored, then the repaint) within 40 ms.
#include "LaserCore/document/Shapes.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/ui/canvas/CanvasView.h"
#include "tests/support/ModelFixture.h"

#include "ModelBed.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int itemCount = 10'000;
constexpr int rectangles = 4'000;
constexpr int circles = 3'000;
constexpr int texts = 500;
constexpr int moved = 1'000;
const QSize canvasSize(1440, 900);

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};

    Model()
    {
        kc::bench::setBed(model);
        model.setDocument(largeDesign());
    }

    static kc::Document largeDesign()
    {
        kc::Document design;
        design.layers = kc::Document::defaultLayers();
        const QUuid fill = design.layers[0].id;
        const QUuid cut = design.layers[1].id;
        const std::vector<kc::Polyline> square = kc::Shapes::rectangle(1, 1);
        const std::vector<kc::Polyline> circle = kc::Shapes::ellipse(1, 1, 96);
        const int columns = 100;
        const double cell = 400.0 / columns;
        for (int index = 0; index < itemCount; ++index) {
            kc::JobItem item;
            item.id = QUuid::createUuid();
            item.x = (index % columns) * cell + 0.3;
            item.y = (index / columns) * cell + 0.3;
            item.width = cell * 0.8;
            item.height = cell * 0.8;
            if (index % 20 == 0 && index / 20 < texts) {
                item.layerID = fill;
                item.content = kc::TextContent{QStringLiteral("Kc %1").arg(index), QStringLiteral("Helvetica-Bold")};
            } else if (index % 10 < 4) {
                item.layerID = fill;
                item.content = kc::ShapeContent{square};
            } else if (index % 10 < 7) {
                item.layerID = cut;
                item.content = kc::ShapeContent{circle};
            } else {
                item.layerID = cut;
                std::vector<kc::Point2> clicks;
                for (int point = 0; point < 6; ++point)
                    clicks.push_back({point / 5.0, 0.5 + 0.4 * std::sin(point + index)});
                item.content = kc::ShapeContent{{kc::Shapes::penLine(clicks, false, true)}};
            }
            design.items.push_back(std::move(item));
        }
        return design;
    }
};

struct Canvas {
    Model fixture;
    std::unique_ptr<kc::CanvasView> view = std::make_unique<kc::CanvasView>(fixture.model);
    QImage target{canvasSize, QImage::Format_ARGB32_Premultiplied};

    Canvas() { view->resize(canvasSize); }

    void repaint()
    {
        QPainter painter(&target);
        view->render(&painter);
    }
};

void warmRepaint(benchmark::State& state)
{
    Canvas canvas;
    canvas.repaint();
    for (auto _ : state)
        canvas.repaint();
    state.counters["items"] = double(canvas.fixture.model.document().items.size());
}
BENCHMARK(warmRepaint)->Unit(benchmark::kMillisecond);

// The design drawn again in full (as after any change of it), its outlines already made.
void fullRedrawWarm(benchmark::State& state)
{
    Canvas canvas;
    canvas.repaint();
    for (auto _ : state) {
        canvas.view->setBurnPreviews({}); // the design's picture must be drawn again
        canvas.repaint();
    }
}
BENCHMARK(fullRedrawWarm)->Unit(benchmark::kMillisecond);

// A zoom step of the wheel: every item drawn at a new scale.
void zoomStep(benchmark::State& state)
{
    Canvas canvas;
    canvas.repaint();
    int step = 0;
    for (auto _ : state) {
        canvas.view->setZoom(std::pow(1.06, ++step % 30));
        canvas.repaint();
    }
}
BENCHMARK(zoomStep)->Unit(benchmark::kMillisecond);

void coldFirstPaint(benchmark::State& state)
{
    Model fixture;
    QImage target(canvasSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<kc::CanvasView>(fixture.model);
        view->resize(canvasSize);
        state.ResumeTiming();
        QPainter painter(&target);
        view->render(&painter);
        painter.end();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(coldFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void moveThousandSelected(benchmark::State& state)
{
    Canvas canvas;
    kc::ItemIDs selected;
    const auto& items = canvas.fixture.model.document().items;
    for (int index = 0; index < moved; ++index)
        selected.insert(items[std::size_t(index * 10 + 3)].id); // rectangles spread over the bed
    kc::Selection(canvas.fixture.model).selectItems(selected);
    canvas.repaint();

    // Press on a selected item and drag it to and fro, one pointer step per iteration.
    const kc::JobItem& grabbed = items[3];
    const QPointF start = canvas.view->mapping().viewPoint(grabbed.frame().center());
    const auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.view.get(), &event);
    };
    send(QEvent::MouseButtonPress, start);
    int step = 0;
    for (auto _ : state) {
        ++step;
        send(QEvent::MouseMove, start + QPointF(20 + (step % 2) * 15, 10));
        canvas.repaint();
    }
    send(QEvent::MouseButtonRelease, start);
    state.counters["moved"] = double(moved);
}
BENCHMARK(moveThousandSelected)->Unit(benchmark::kMillisecond);

} // namespace
