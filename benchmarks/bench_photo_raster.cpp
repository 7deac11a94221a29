// A photo engraved at full bed size: a 300 × 300 mm picture at 0.07 mm (about 4286 × 4286 pixels),
// Stucki dithering, turned into G-code. Reports the time of one generation and the process's peak
// memory against the size of the G-code text. Run it on one core:
//   taskset -c 0 build/release/benchmarks/bench_photo_raster
#include "LaserCore/document/Document.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/profiles/MachineProfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

// A photo-like picture: smooth shading, fine detail and sensor noise, as a JPEG.
QByteArray syntheticPhoto(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    std::mt19937 noise(7);
    std::normal_distribution<double> grain(0, 6);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double u = double(x) / side;
            const double v = double(y) / side;
            const double shade = 128 + 90 * std::sin(6 * u + 3 * v) * std::cos(4 * v - 2 * u);
            const double detail = 20 * std::sin(x * 0.15) * std::sin(y * 0.11);
            auto channel = [&](double offset) {
                return std::clamp(static_cast<int>(shade + detail + offset + grain(noise)), 0, 255);
            };
            line[x] = qRgb(channel(10), channel(0), channel(-15));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return jpeg;
}

kc::Document photoDocument(const QByteArray& photo)
{
    kc::Layer layer;
    layer.id = QUuid::createUuid();
    layer.name = QStringLiteral("Photo");
    layer.mode = kc::LayerMode::image;
    layer.powerPercent = 60;
    layer.speed = 6000;
    layer.lineInterval = 0.07;
    layer.dither = kc::DitherMethod::stucki;

    kc::JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Portrait");
    item.layerID = layer.id;
    item.content = kc::ImageContent{photo, {}};
    item.x = 50;
    item.y = 50;
    item.width = 300;
    item.height = 300;

    kc::Document document;
    document.layers = {layer};
    document.items = {item};
    return document;
}

kc::MachineProfile bigBed()
{
    kc::MachineProfile profile;
    profile.id = QStringLiteral("bench");
    profile.workWidth = 400;
    profile.workHeight = 400;
    profile.maxSpindle = 1000;
    return profile;
}

const QByteArray& photo()
{
    static const QByteArray bytes = syntheticPhoto(3000);
    return bytes;
}

double gcodeBytes = 0;

void BM_PhotoRaster(benchmark::State& state)
{
    const kc::Document document = photoDocument(photo());
    const kc::GCodeGenerator generator(bigBed());
    for (auto _ : state) {
        const kc::GeneratedJob job = generator.generate(document);
        gcodeBytes = static_cast<double>(job.lines.byteCount());
        state.counters["lines"] = static_cast<double>(job.lines.size());
        state.counters["gcode_MB"] = gcodeBytes / 1e6;
        benchmark::DoNotOptimize(job);
    }
}
BENCHMARK(BM_PhotoRaster)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    photo(); // made before measuring, so its own memory is not charged to generation
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMB = usage.ru_maxrss / 1024.0;
    std::printf("peak resident memory %.1f MB; G-code text %.1f MB; ratio %.2f (goal at most 2.5)\n", peakMB,
                gcodeBytes / 1e6 * (1e6 / 1048576.0), gcodeBytes > 0 ? peakMB * 1048576.0 / gcodeBytes : 0.0);
    return 0;
}
