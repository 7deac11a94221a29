// Opening the start checklist on a design holding a 300 × 300 mm photo engraved at 0.07 mm.
//
// Goal: at most 50 ms of UI-thread time from the burn press until the sheet is shown (the
// estimate is worked out on the thread pool); the time until the estimate line appears is
// reported as `estimateMs`.
#include "app/model/core/AppModel.h"
#include "app/ui/machine/StartChecklist.h"
#include "tests/support/ModelFixture.h"

#include "ModelBed.h"
#include "SyntheticPhoto.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Measures how long the UI thread is held while the checklist opens over a heavy raster design.
// `photoDesign` places the picture painted by `photoPNG` on a layer, and the benchmark stores that
// design in one model and window shared by all iterations. Each iteration opens a fresh sheet,
// records the time, then waits outside that figure for the estimate and deletes the sheet.
struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
};

QByteArray photoPNG(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient shade(0, 0, side, side);
    shade.setColorAt(0, QColor(30, 30, 30));
    shade.setColorAt(1, QColor(235, 220, 200));
    painter.fillRect(image.rect(), shade);
    // The fixed seed repeats the same discs on every run, which keeps the results comparable.
    QRandomGenerator random(11);
    for (int disc = 0; disc < 40; ++disc) {
        const int gray = int(random.bounded(256));
        painter.setBrush(QColor(gray, gray, gray));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(random.bounded(side), random.bounded(side)), 40 + random.bounded(300),
                            40 + random.bounded(300));
    }
    painter.end();
    return kc::bench::imageBytes(image, "PNG");
}

kc::Document photoDesign()
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    for (kc::Layer& layer : design.layers)
        layer.lineInterval = 0.07;
    kc::JobItem picture;
    picture.id = QUuid::createUuid();
    picture.name = QStringLiteral("Photo");
    picture.layerID = design.layers[2].id;
    picture.content = kc::ImageContent{photoPNG(3000), {}};
    picture.x = 20;
    picture.y = 20;
    picture.width = 300;
    picture.height = 300;
    design.items.push_back(picture);
    return design;
}

void openChecklistOnAPhoto(benchmark::State& state)
{
    Model made;
    kc::AppModel& model = made.model;
    kc::bench::setBed(model);
    model.setDocument(photoDesign());
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();

    double estimateMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        QElapsedTimer shown;
        shown.start();
        auto* sheet = new kc::StartChecklist(model, &window);
        sheet->open();
        QCoreApplication::processEvents();
        // Taken before the wait below, since `UseManualTime` reports only this value, in seconds.
        state.SetIterationTime(double(shown.nsecsElapsed()) / 1e9);

        state.PauseTiming();
        QEventLoop wait;
        QObject::connect(sheet, &kc::StartChecklist::estimated, &wait, &QEventLoop::quit);
        QTimer::singleShot(120000, &wait, &QEventLoop::quit);
        // The estimate may already have arrived in `processEvents`; waiting then would last until
        // the 120 s timeout, its signal being past.
        if (sheet->estimateText().isEmpty())
            wait.exec();
        // `shown` is never restarted, so this runs from the press and includes the opening.
        estimateMs += double(shown.nsecsElapsed()) / 1e6;
        ++rounds;
        delete sheet;
        state.ResumeTiming();
    }
    state.counters["estimateMs"] = rounds ? estimateMs / rounds : 0;
}
BENCHMARK(openChecklistOnAPhoto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
