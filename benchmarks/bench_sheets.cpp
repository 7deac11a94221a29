// The stacked-sheet check at the size of a layered design made from traced pictures.
//
// Goal: `Sheets::check` of 5 sheets × 40 traced pieces (about 100 000 points) within 150 ms.
#include "LaserCore/vector/Sheets.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int sheetCount = 5;
constexpr int piecesPerSheet = 40;
constexpr int pointsPerPiece = 500;

// A wavy blob like a traced shape: its radius wanders round `radius` at several frequencies.
kc::Polyline blob(kc::Point2 centre, double radius, int seed)
{
    kc::Polyline outline;
    outline.closed = true;
    outline.points.reserve(pointsPerPiece);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < pointsPerPiece; ++i) {
        const double angle = 2 * pi * i / pointsPerPiece;
        const double wander = 1 + 0.15 * std::sin(7 * angle + seed) + 0.05 * std::sin(23 * angle + 2 * seed)
                              + 0.01 * std::sin(97 * angle + seed * 0.7);
        outline.points.push_back({centre.x + radius * wander * std::cos(angle), centre.y + radius * wander * std::sin(angle)});
    }
    return outline;
}

// Each sheet a grid of 8 × 5 overlapping blobs, shifted a little from the sheet below; on sheets 3
// and 5 two blobs stray off the stack, so the check finds unsupported and loose parts too.
std::vector<kc::Sheets::Piece> stackedDesign()
{
    std::vector<kc::Sheets::Piece> pieces;
    for (int sheet = 1; sheet <= sheetCount; ++sheet) {
        for (int index = 0; index < piecesPerSheet; ++index) {
            kc::Point2 centre{20 + 17.0 * (index % 8) + 3 * sheet, 20 + 17.0 * (index / 8) + 2 * sheet};
            if ((sheet == 3 || sheet == 5) && index >= piecesPerSheet - 2)
                centre = {250 + 30.0 * index, 250 + 10.0 * sheet};
            pieces.push_back(kc::Sheets::Piece{QUuid::createUuid(), QStringLiteral("Piece %1").arg(index), sheet,
                                               {blob(centre, 10, sheet * 100 + index)}});
        }
    }
    return pieces;
}

void checkStack(benchmark::State& state)
{
    const std::vector<kc::Sheets::Piece> pieces = stackedDesign();
    std::size_t issues = 0;
    for (auto _ : state) {
        const std::vector<kc::Sheets::Issue> found = kc::Sheets::check(pieces);
        issues = found.size();
        benchmark::DoNotOptimize(found);
    }
    std::size_t points = 0;
    for (const kc::Sheets::Piece& piece : pieces)
        points += piece.paths.front().points.size();
    state.counters["input points"] = static_cast<double>(points);
    state.counters["issues"] = static_cast<double>(issues);
}
BENCHMARK(checkStack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
