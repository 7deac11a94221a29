// Packing: 100 mixed pieces (letters, cell-grid outlines, rings) on a 400 × 400 mm bed with
// turning; one 20 mm piece filled with copies up to the limit of 500; and finding the pieces of a
// design of 10 000 items (some in groups of four, neighbours overlapping now and then).
//
// Goals: each packing within 0.5 s, the pieces of 10 000 items within 20 ms.
#include "LaserCore/designs/CellGrid.h"
#include "LaserCore/document/JobItem.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"
#include "LaserCore/vector/Nesting.h"
#include "app/model/editing/Packing.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace kc;

std::vector<Nesting::Piece> mixedPieces(int count)
{
    std::mt19937 random(5);
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ&8@");
    std::vector<Nesting::Piece> pieces;
    for (int i = 0; i < count; ++i) {
        switch (i % 3) {
        case 0:
            pieces.push_back({Shapes::text(letters.at(i % letters.size()), QStringLiteral("Helvetica-Bold"),
                                           uniform(15, 40), {})});
            break;
        case 1: {
            const std::uint32_t pattern = std::uint32_t(random());
            const double step = uniform(3, 8);
            std::vector<double> edges;
            for (int k = 0; k <= 5; ++k)
                edges.push_back(k * step);
            pieces.push_back({{CellGrid::traceCells(edges, edges, 0, 0, [&](int c, int r) {
                // Each row a run from the left edge: cells never meet at a corner only.
                return c <= int((pattern >> (3 * r)) % 5u);
            })}});
            break;
        }
        default: {
            const double radius = uniform(8, 20);
            std::vector<Polyline> ring = Shapes::ellipse(2 * radius, 2 * radius, 64);
            ring.push_back(mapPoints(Shapes::ellipse(radius, radius, 48),
                                     [&](Point2 p) { return Point2{p.x + radius / 2, p.y + radius / 2}; })
                               .front());
            pieces.push_back({ring});
        }
        }
    }
    return pieces;
}

void hundredMixedPieces(benchmark::State& state)
{
    const std::vector<Nesting::Piece> pieces = mixedPieces(100);
    const Nesting::Options options(Rect(0, 0, 400, 400));
    std::size_t placed = 0;
    for (auto _ : state) {
        const Nesting::Result result = Nesting::pack(pieces, options);
        placed = result.placements.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["placed"] = double(placed);
}
BENCHMARK(hundredMixedPieces)->Unit(benchmark::kMillisecond);

void fiveHundredCopies(benchmark::State& state)
{
    const std::vector<Polyline> heart = Shapes::ellipse(20, 20, 64);
    Nesting::Options options(Rect(0, 0, 600, 600));
    options.fillWithCopies = true;
    std::size_t placed = 0;
    for (auto _ : state) {
        const Nesting::Result result = Nesting::pack({Nesting::Piece{heart}}, options);
        placed = result.placements.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["placed"] = double(placed);
}
BENCHMARK(fiveHundredCopies)->Unit(benchmark::kMillisecond);

void piecesOfTenThousandItems(benchmark::State& state)
{
    std::mt19937 random(3);
    std::vector<JobItem> items;
    QUuid group;
    for (int i = 0; i < 10'000; ++i) {
        JobItem item;
        item.id = QUuid::createUuid();
        item.content = ShapeContent{Shapes::rectangle(1, 1)};
        item.x = (i % 100) * 4.0 + double(random() % 100) / 100;
        item.y = (i / 100) * 4.0;
        item.width = 3 + double(random() % 150) / 100; // some reach their neighbour
        item.height = 3;
        item.rotation = double(random() % 4) * 10;
        if (i % 20 < 4) {
            if (i % 20 == 0)
                group = QUuid::createUuid();
            item.groupID = group;
        }
        items.push_back(item);
    }
    std::size_t pieces = 0;
    for (auto _ : state) {
        const auto result = Packing::packablePieces(items);
        pieces = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["pieces"] = double(pieces);
}
BENCHMARK(piecesOfTenThousandItems)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv); // letters need the GUI application's fonts
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
