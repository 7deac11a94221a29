// Designs made from designs, on the model.
//
// Goals: Add cut line around design on a 4000 × 3000 photo with a transparent background (the
// user waits for its trace) within 400 ms; Fit to my material and Rotate Design on 10 000 items
// within 50 ms each, the document assignment and its history step included; a 100-piece puzzle
// over 300 × 200 mm within 50 ms.
#include "LaserCore/document/Shapes.h"
#include "app/model/core/AppModel.h"
#include "app/model/designs/Puzzles.h"
#include "app/model/editing/Copies.h"
#include "app/model/editing/CutLines.h"
#include "app/model/editing/MaterialFit.h"
#include "app/model/editing/ShapeJobs.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPath>
#include <QRandomGenerator>

#include "GoalReporter.h"
#include "ModelBed.h"
#include "SyntheticPhoto.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono_literals;

constexpr int itemCount = 10'000;

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};

    explicit Model(kc::Document design, double workWidth = 400, double workHeight = 400)
    {
        kc::bench::setBed(model, workWidth, workHeight);
        model.setDocument(std::move(design));
        later();
    }

    // Lets the next assignment open a step of its own.
    void later() { clock.advance(1s); }
};

// 10 000 shapes of 50 points in a grid over 400 × 400 mm.
kc::Document manyItems()
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    kc::Polyline outline;
    outline.closed = true;
    for (int index = 0; index < 50; ++index) {
        const double angle = 2 * M_PI * index / 50;
        outline.points.push_back({0.5 + 0.5 * std::cos(angle), 0.5 + 0.5 * std::sin(angle)});
    }
    for (int index = 0; index < itemCount; ++index) {
        kc::JobItem item;
        item.id = QUuid::createUuid();
        item.name = QString("Piece %1").arg(index);
        item.layerID = design.layers[0].id;
        item.content = kc::ShapeContent{{outline}};
        item.x = 20 + (index % 100) * 3.6;
        item.y = 20 + (index / 100) * 3.6;
        item.width = 3;
        item.height = 3;
        item.rotation = index % 7 == 0 ? 30 : 0;
        design.items.push_back(std::move(item));
    }
    return design;
}

// A 4000 × 3000 photo: grainy colour in a rounded blob with a hole, transparent around it.
QByteArray cutOutPhoto()
{
    QImage image(4000, 3000, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QImage grain(400, 300, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < grain.height(); ++y) {
        for (int x = 0; x < grain.width(); ++x)
            grain.setPixel(x, y, qRgb(120 + random.bounded(80), 60 + random.bounded(60), 40 + random.bounded(40)));
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath blob;
    blob.addRoundedRect(QRectF(500, 400, 3000, 2200), 600, 600);
    blob.addEllipse(QRectF(1800, 1200, 400, 500));
    painter.setClipPath(blob);
    painter.drawImage(QRectF(0, 0, 4000, 3000), grain);
    painter.end();
    return kc::bench::imageBytes(image, "PNG");
}

void cutLineAroundPhoto(benchmark::State& state)
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    kc::JobItem photo;
    photo.id = QUuid::createUuid();
    photo.name = "Photo";
    photo.layerID = design.layers[2].id;
    photo.content = kc::ImageContent{cutOutPhoto(), {}};
    photo.x = 50;
    photo.y = 50;
    photo.width = 200;
    photo.height = 150;
    design.items.push_back(photo);
    Model fixture(design);
    for (auto _ : state) {
        state.PauseTiming();
        fixture.model.setDocument(design);
        fixture.model.setSelection(photo.id);
        fixture.later();
        state.ResumeTiming();
        kc::CutLines(fixture.model).addCutLineAround(true, 3);
        // It runs on the worker threads; the figure is the time until its result is in.
        kc::test::waitUntil([&] { return !kc::ShapeJobs::of(fixture.model).running(); });
    }
    state.counters["outline points"] = [&] {
        double points = 0;
        for (const kc::Polyline& line : std::get<kc::ShapeContent>(fixture.model.document().items.back().content).paths)
            points += double(line.points.size());
        return points;
    }();
}
BENCHMARK(cutLineAroundPhoto)->Unit(benchmark::kMillisecond);
const kc::bench::GoalOf cutLineGoal{{"cutLineAroundPhoto", "cut line around a 4000 × 3000 photo", 400}};

void fitToMaterial(benchmark::State& state)
{
    Model fixture(manyItems());
    bool large = false;
    for (auto _ : state) {
        // Alternately larger and smaller, so that every fit changes every item.
        kc::MaterialFit(fixture.model).fitToMaterial(false, true, large ? 380 : 200, large ? 300 : 150, 4);
        large = !large;
        state.PauseTiming();
        fixture.later();
        state.ResumeTiming();
    }
}
BENCHMARK(fitToMaterial)->Unit(benchmark::kMillisecond);
const kc::bench::GoalOf fitGoal{{"fitToMaterial", "fit to material, 10 000 items", 50}};

void rotateDesign(benchmark::State& state)
{
    Model fixture(manyItems());
    for (auto _ : state) {
        kc::Copies(fixture.model).rotateDesign(-90);
        state.PauseTiming();
        fixture.later();
        state.ResumeTiming();
    }
}
BENCHMARK(rotateDesign)->Unit(benchmark::kMillisecond);
const kc::bench::GoalOf rotateGoal{{"rotateDesign", "rotate design, 10 000 items", 50}};

void hundredPiecePuzzle(benchmark::State& state)
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    kc::JobItem picture;
    picture.id = QUuid::createUuid();
    picture.layerID = design.layers[0].id;
    picture.content = kc::ShapeContent{kc::Shapes::rectangle(1, 1)};
    picture.x = 50;
    picture.y = 50;
    picture.width = 300;
    picture.height = 200;
    design.items.push_back(picture);
    Model fixture(design);
    for (auto _ : state) {
        state.PauseTiming();
        fixture.model.setDocument(design);
        fixture.later();
        state.ResumeTiming();
        kc::Puzzles(fixture.model).makePuzzle(100);
    }
    state.counters["pieces"] = 100;
}
BENCHMARK(hundredPiecePuzzle)->Unit(benchmark::kMillisecond);
const kc::bench::GoalOf puzzleGoal{{"hundredPiecePuzzle", "100-piece puzzle", 50}};

} // namespace
