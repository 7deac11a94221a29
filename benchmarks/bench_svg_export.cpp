// SVG export of a large design: 10 000 shape items (a few turned or flipped, some edited with
// curves) and one 20-megapixel JPEG, which passes through as Base64.
#include "LaserCore/document/Document.h"
#include "LaserCore/profiles/MachineProfile.h"
#include "LaserCore/svg/SVGExporter.h"

#include "SyntheticPhoto.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace kc;

QByteArray largeJpeg()
{
    QImage image(5472, 3648, QImage::Format_RGB32); // 20 megapixels
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 137) % 5400, (i * 71) % 3600, 60, 40, QColor::fromHsv((i * 7) % 360, 200, 200));
    painter.end();
    return kc::bench::imageBytes(image, "JPEG", 90);
}

Document largeDesign()
{
    Document design;
    design.layers = Document::defaultLayers();
    const std::vector<Polyline> star{Polyline{{{0, 0.4}, {0.4, 0.4}, {0.5, 0}, {0.6, 0.4}, {1, 0.4}, {0.7, 0.6},
                                               {0.8, 1}, {0.5, 0.75}, {0.2, 1}, {0.3, 0.6}},
                                              true}};
    for (int i = 0; i < 10000; ++i) {
        JobItem item;
        item.id = QUuid::createUuid();
        item.layerID = design.layers[static_cast<std::size_t>(i % 2)].id;
        item.content = ShapeContent{star};
        item.x = (i % 100) * 3.5;
        item.y = (i / 100) * 3.5;
        item.width = item.height = 3;
        if (i % 7 == 0)
            item.rotation = 30;
        if (i % 11 == 0)
            item.flipX = true;
        if (i % 13 == 0)
            item.nodes = std::vector<VectorPath>{VectorPath{
                {VectorNode({0, 0}, std::nullopt, Point2(1, -1)), VectorNode({3, 0}, Point2(2, -1)), VectorNode({3, 3})},
                true}};
        design.items.push_back(std::move(item));
    }
    JobItem photo;
    photo.id = QUuid::createUuid();
    photo.layerID = design.layers[2].id;
    photo.content = ImageContent{largeJpeg(), {}};
    photo.x = 10;
    photo.y = 10;
    photo.width = 150;
    photo.height = 100;
    design.items.push_back(std::move(photo));
    return design;
}

void BM_ExportLargeDesign(benchmark::State& state)
{
    const Document design = largeDesign();
    const MachineProfile& profile = MachineProfile::genericGRBL();
    std::size_t size = 0;
    for (auto _ : state) {
        const QByteArray text = SVGExporter::exportSVG(design, 400, 400, profile);
        size = static_cast<std::size_t>(text.size());
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ExportLargeDesign)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
