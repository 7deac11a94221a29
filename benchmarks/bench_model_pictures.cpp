// The picture jobs' work on the UI thread and the burn preview's render.
//
// Goals: rendering the burn preview of a 4000 × 3000 JPEG on a 300 × 225 mm item at 0.1 mm
// (3000 × 2250 pixels, Stucki) within 300 ms on one core (run it under `taskset -c 0`); the
// preview lookups of one redraw of 200 picture items whose previews are cached within 0.5 ms;
// placing a trace of 2 000 outlines within 20 ms, its document assignment included.
#include "app/model/core/AppModel.h"
#include "app/model/photo/BurnPreviews.h"
#include "app/model/photo/PictureTracing.h"
#include "tests/support/ModelFixture.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include "GoalReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono_literals;

// Writes into memory through a QBuffer. The default quality of -1 leaves the choice to the
// format's writer, as the PNG in placeTrace does; photoJPEG asks for 90.
QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A photo-like picture: soft gradients, discs and a little grain, so that JPEG keeps its detail.
QByteArray photoJPEG(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(40, 70, 120));
    sky.setColorAt(1, QColor(230, 200, 150));
    painter.fillRect(image.rect(), sky);
    // The fixed seed repeats the same number sequence on each run, so timings are taken on the
    // same picture and stay comparable.
    QRandomGenerator random(7);
    for (int disc = 0; disc < 60; ++disc) {
        QRadialGradient light(random.bounded(width), random.bounded(height), 100 + random.bounded(500));
        light.setColorAt(0, QColor(random.bounded(256), random.bounded(256), random.bounded(256), 180));
        light.setColorAt(1, Qt::transparent);
        painter.fillRect(image.rect(), light);
    }
    // Painting has to end before the loop below writes the pixels directly through scanLine.
    // Format_RGB32 stores one QRgb per pixel, which is what makes the cast there valid.
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // bounded(17) gives 0 to 16, so the grain runs from -8 to 8. One value serves all
            // three channels, which shifts brightness rather than hue; qBound stops a channel of
            // 250 with grain 8 at 255 instead of letting 258 spill over.
            const int grain = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255),
                           qBound(0, qBlue(p) + grain, 255));
        }
    }
    return encoded(image, "jpeg", 90);
}

// The services are a base class so that they are constructed before the model that takes them and
// destroyed after it.
struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
};

// The photo is encoded once, outside the timed loop. Each iteration starts again from the JPEG
// bytes, without a model or its stored previews.
void renderBurnPreview(benchmark::State& state)
{
    const QByteArray jpeg = photoJPEG(4000, 3000);
    for (auto _ : state) {
        const std::optional<QImage> image = kc::BurnPreviewCache::renderBurnPreview(
            jpeg, {}, kc::DitherMethod::stucki, 300, 225, 0.1);
        // The preview's size follows the item, not the photo: 300 / 0.1 = 3000 by 225 / 0.1 = 2250
        // pixels.
        if (!image || image->size() != QSize(3000, 2250))
            state.SkipWithError("wrong preview");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(renderBurnPreview)->Unit(benchmark::kMillisecond)->UseRealTime();
// UseRealTime appends "/real_time" to the benchmark's name, so the goal has to carry the suffix
// too.
const kc::bench::GoalOf previewGoal{{"renderBurnPreview/real_time", "burn preview of a 4000 × 3000 photo", 300}};

// One iteration stands for one redraw: a lookup for each of the 200 items.
void burnPreviewLookups(benchmark::State& state)
{
    Model bench;
    kc::AppModel& model = bench.model;
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    const QByteArray bytes(300'000, 'p'); // never decoded: every preview is cached
    for (int index = 0; index < 200; ++index) {
        kc::JobItem item;
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("Photo");
        item.layerID = design.layers[2].id;
        item.content = kc::ImageContent{bytes, {}};
        // Twenty items to a row, using integer division: index 45 lands in column 5, row 2, at x
        // 100, y 40. At 18 × 12.5 in cells of 20, neighbours never overlap.
        item.x = (index % 20) * 20;
        item.y = (index / 20) * 20;
        item.width = 18;
        item.height = 12.5;
        design.items.push_back(item);
    }
    // previewKey below takes the model as well as the item, so the design is set before any key is
    // made.
    model.setDocument(design);
    kc::BurnPreviews previews;
    // 18 × 12.5 mm at 0.1 mm per pixel.
    QImage image(180, 125, QImage::Format_Grayscale8);
    image.fill(255);
    for (const kc::JobItem& item : design.items)
        previews.insert(*kc::BurnPreviewCache::previewKey(model, item), image);
    model.setBurnPreviews(previews);

    for (auto _ : state) {
        for (const kc::JobItem& item : model.document().items) {
            std::optional<QImage> preview = kc::BurnPreviewCache(model).burnPreview(item);
            benchmark::DoNotOptimize(preview);
        }
    }
    // Lookups that all hit leave no render in flight, so an entry here means the loop timed
    // something other than cached previews.
    if (!model.previewsInFlight().isEmpty())
        state.SkipWithError("a lookup missed");
}
BENCHMARK(burnPreviewLookups)->Unit(benchmark::kMicrosecond);
// The limit is in the benchmark's own unit, here microseconds: 500 is the 0.5 ms goal.
const kc::bench::GoalOf lookupsGoal{{"burnPreviewLookups", "preview lookups of one redraw", 500}};

void placeTrace(benchmark::State& state)
{
    Model bench;
    kc::AppModel& model = bench.model;
    QImage small(400, 300, QImage::Format_RGB32);
    small.fill(Qt::white);
    const QByteArray png = encoded(small, "png");
    kc::JobItem picture;
    picture.id = QUuid::createUuid();
    picture.name = QStringLiteral("Photo");
    picture.layerID = kc::Document::defaultLayers()[2].id;
    picture.content = kc::ImageContent{png, {}};
    picture.x = 50;
    picture.y = 40;
    picture.width = 200;
    picture.height = 150;
    picture.rotation = 15;

    // 2 000 outlines of 24 points each, in the tracer's units (aspect 0.75).
    std::vector<kc::Polyline> outlines;
    for (int index = 0; index < 2000; ++index) {
        kc::Polyline outline;
        outline.closed = true;
        // A grid of 50 columns and 40 rows. The last outline, index 1999, is centred at (0.9608,
        // 0.722), so with radius 0.008 everything stays inside 1 × 0.75. Centres are 0.0192 and
        // 0.018 apart, more than the 0.016 diameter, so outlines don't touch.
        const double cx = 0.02 + 0.96 * (index % 50) / 50.0;
        const double cy = 0.02 + 0.72 * (index / 50) / 40.0;
        // Stops one step short of the full turn: the outline is closed, so the first point isn't
        // repeated.
        for (int step = 0; step < 24; ++step) {
            const double angle = 2 * M_PI * step / 24;
            outline.points.push_back({cx + 0.008 * std::cos(angle), cy + 0.008 * std::sin(angle)});
        }
        outlines.push_back(std::move(outline));
    }
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    design.items.push_back(picture);

    for (auto _ : state) {
        state.PauseTiming();
        // Puts back the design with the picture alone; otherwise traces would pile up and later
        // iterations would work on a larger document.
        model.setDocument(design);
        // Moves past the history's merge window, so the placement is recorded as its own step and
        // not joined to the reset.
        bench.clock.advance(1s);
        state.ResumeTiming();
        kc::PictureTracing(model).placeTrace(outlines, png, picture, false);
    }
    // The picture plus one item: all 2 000 outlines arrive together in a single item, and the
    // picture stays.
    if (model.document().items.size() != 2)
        state.SkipWithError("nothing placed");
}
BENCHMARK(placeTrace)->Unit(benchmark::kMillisecond);
const kc::bench::GoalOf traceGoal{{"placeTrace", "placing a trace of 2 000 outlines", 20}};

} // namespace
