// The design file: writing and reading a traced design of many outline points; and hashing a
// design, which the application's caches key on.
#include "LaserCore/document/DocumentJson.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// `items` shape items of 500 points each, as a traced picture produces them.
kc::Document tracedDesign(int items)
{
    kc::Document document;
    document.layers = kc::Document::defaultLayers();
    for (int i = 0; i < items; ++i) {
        kc::Polyline outline;
        outline.closed = true;
        for (int p = 0; p < 500; ++p) {
            const double angle = p * 0.0125663706;
            outline.points.push_back({100 + 37.123 * std::cos(angle) + i, 80 + 21.987 * std::sin(angle)});
        }
        kc::JobItem item;
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("Traced %1").arg(i);
        item.layerID = document.layers[0].id;
        item.content = kc::ShapeContent{{outline}};
        item.x = i;
        item.y = 2.5;
        item.width = 74.246;
        item.height = 43.974;
        document.items.push_back(std::move(item));
    }
    return document;
}

void encode(benchmark::State& state)
{
    const kc::Document document = tracedDesign(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray text = kc::DocumentJson::encode(document);
        bytes = static_cast<std::size_t>(text.size());
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["points"] = static_cast<double>(state.range(0) * 500);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void decode(benchmark::State& state)
{
    const QByteArray text = kc::DocumentJson::encode(tracedDesign(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const kc::Document document = kc::DocumentJson::decode(text);
        benchmark::DoNotOptimize(document.items.data());
    }
    state.counters["points"] = static_cast<double>(state.range(0) * 500);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A traced design plus one photo of `pictureMB` megabytes.
void hashDesign(benchmark::State& state)
{
    kc::Document document = tracedDesign(200);
    const qsizetype pictureBytes = state.range(0) * 1'000'000;
    kc::JobItem photo;
    photo.id = QUuid::createUuid();
    photo.layerID = document.layers[2].id;
    photo.content = kc::ImageContent{QByteArray(pictureBytes, '\x5a'), {}};
    document.items.push_back(photo);
    for (auto _ : state)
        benchmark::DoNotOptimize(qHash(document));
    state.counters["points"] = 200 * 500;
    state.counters["pictureMB"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(encode)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(decode)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(hashDesign)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
