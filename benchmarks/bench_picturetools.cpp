// The picture tools on a 12-megapixel photo-like picture: laser-ready enhancement at full size,
// the subject cut-out (decoded at 3000 pixels), tracing outlines (1600) and cropping.
#include "LaserCore/imaging/BackgroundRemoval.h"
#include "LaserCore/imaging/ImageCrop.h"
#include "LaserCore/imaging/LaserReady.h"
#include "LaserCore/imaging/Trace.h"

#include "SyntheticPhoto.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QByteArray photo()
{
    static const QByteArray data = [] {
        QImage image = kc::bench::subjectOnSky({4000, 3000}, {2000, 1600}, {900, 1100});
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 50));
        painter.drawEllipse(QPointF(1700, 1300), 120, 90);
        painter.drawEllipse(QPointF(2300, 1300), 120, 90);
        painter.end();
        return kc::bench::noisyJpeg(std::move(image));
    }();
    return data;
}

void enhance(benchmark::State& state)
{
    const QByteArray data = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::LaserReady::enhance(data));
}
BENCHMARK(enhance)->Unit(benchmark::kMillisecond);

void removeBackground(benchmark::State& state)
{
    const QByteArray data = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::BackgroundRemoval::removeBackground(data, false));
}
BENCHMARK(removeBackground)->Unit(benchmark::kMillisecond);

void traceOutlines(benchmark::State& state)
{
    const QByteArray data = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::Trace::outlines(data, 0.5));
}
BENCHMARK(traceOutlines)->Unit(benchmark::kMillisecond);

void crop(benchmark::State& state)
{
    const QByteArray data = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::ImageCrop::crop(data, kc::Rect(0.25, 0.25, 0.5, 0.5)));
}
BENCHMARK(crop)->Unit(benchmark::kMillisecond);

} // namespace
