// Point editing on a heavy item: one closed wavy outline of 20 000 smooth nodes (every segment a
// curve) over a 300 mm disc, on a 400 × 400 mm bed drawn at 1440 × 900.
//
// Goals: the overlay's paint (picked segment, handles, every node marker) within 16 ms; the
// keys' lookup of the node or segment under the pointer within 2 ms; one step of a node drag
// (the edit, its write-back into the design, the canvas's repaint) within 40 ms.
#include "LaserCore/document/VectorEdit.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/PointEditing.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/canvas/PointEditOverlay.h"
#include "tests/support/ModelFixture.h"

#include "ModelBed.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr int nodeCount = 20'000;
const QSize canvasSize(1440, 900);

kc::VectorEdit::Paths wavyDisc()
{
    kc::VectorPath path;
    path.closed = true;
    for (int index = 0; index < nodeCount; ++index) {
        const double angle = 2 * std::numbers::pi * index / nodeCount;
        const double radius = 150 + 3 * std::sin(angle * 400);
        path.nodes.emplace_back(kc::Point2(200 + radius * std::cos(angle), 200 + radius * std::sin(angle)));
    }
    kc::VectorEdit::Paths paths{path};
    kc::VectorEdit::NodeRefs all;
    for (int index = 0; index < nodeCount; ++index)
        all.insert(kc::NodeRef(0, index));
    kc::VectorEdit::makeSmooth(paths, all);
    return paths;
}

struct Editing : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
    std::unique_ptr<kc::CanvasView> view;
    QImage target{canvasSize, QImage::Format_ARGB32_Premultiplied};
    kc::PointDrag drag;
    std::optional<QRectF> box;

    Editing()
    {
        kc::bench::setBed(model);
        kc::Document design;
        design.layers = kc::Document::defaultLayers();
        kc::JobItem item;
        item.id = QUuid::createUuid();
        item.layerID = design.layers[1].id;
        item.content = kc::ShapeContent{};
        item.setOutline(wavyDisc());
        design.items.push_back(item);
        model.setDocument(design);
        model.setSelection(item.id);
        model.setEditingPointsID(item.id);
        // A run of picked nodes and their handles.
        kc::NodeRefs picked;
        for (int index = 0; index < 200; ++index)
            picked.insert(kc::NodeRef(0, index * 10));
        model.setSelectedNodes(picked);
        view = std::make_unique<kc::CanvasView>(model);
        view->resize(canvasSize);
        repaint();
    }

    kc::PointEditOverlay overlay()
    {
        return kc::PointEditOverlay(model, *kc::PointEditing::pointEditItem(model), view->mapping(),
                                    [](double value) { return value; }, drag, box);
    }

    void repaint()
    {
        QPainter painter(&target);
        view->render(&painter);
    }
};

void overlayPaint(benchmark::State& state)
{
    Editing editing;
    const kc::PointEditOverlay overlay = editing.overlay();
    for (auto _ : state) {
        QPainter painter(&editing.target);
        overlay.paint(painter, QApplication::palette());
    }
    state.counters["nodes"] = nodeCount;
}
BENCHMARK(overlayPaint)->Unit(benchmark::kMillisecond);

// What a letter key looks up under the pointer: the node, else the nearest segment.
void keyTargetLookup(benchmark::State& state)
{
    Editing editing;
    kc::PointEditing points(editing.model);
    const double radius = editing.view->mapping().millimetres(kc::PointEditOverlay::hitRadius);
    int step = 0;
    for (auto _ : state) {
        const double angle = 0.001 * (++step % 6000);
        const kc::Point2 hover(200 + 151 * std::cos(angle), 200 + 151 * std::sin(angle));
        benchmark::DoNotOptimize(points.nodeHit(hover, radius));
        benchmark::DoNotOptimize(kc::VectorEdit::nearestSegment(points.pointEditPaths(), hover));
    }
}
BENCHMARK(keyTargetLookup)->Unit(benchmark::kMillisecond);

// A picked node dragged to and fro: one pointer step per iteration, with the repaint.
void nodeDragStep(benchmark::State& state)
{
    Editing editing;
    const kc::Point2 lead = kc::PointEditing(editing.model).pointEditPaths()[0].nodes[0].p;
    const QPointF start = editing.view->mapping().viewPoint(lead);
    const auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(editing.view.get(), &event);
    };
    send(QEvent::MouseButtonPress, start);
    int step = 0;
    for (auto _ : state) {
        ++step;
        send(QEvent::MouseMove, start + QPointF(20 + (step % 2) * 15, 10));
        editing.repaint();
    }
    send(QEvent::MouseButtonRelease, start);
}
BENCHMARK(nodeDragStep)->Unit(benchmark::kMillisecond);

} // namespace
