/*
 * Packs pieces onto a sheet and checks which are placed, in what order and at what angle, and how
 * far apart they end up. The small tests read the result directly: placements in placing order,
 * and the indices left out in ascending order. The geometric ones map the original outlines
 * through Placement::apply and measure what comes out. Packing works in whole raster cells, so
 * those distances are held against the gap less about a cell. Later tests add obstacles, pieces
 * that stay where they are, and runs ended by a budget or a stop.
 */
#include "LaserCore/designs/CellGrid.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"
#include "LaserCore/vector/ClipperAdapter.h"
#include "LaserCore/vector/Nesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace kc::Nesting {
namespace {

// The outline's own place matters: a piece starts where the caller draws it, and its placement
// maps from there onto the sheet.
Piece rectangle(double x, double y, double width, double height)
{
    Polyline outline{{{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}}, true};
    return Piece{{outline}};
}

Options onSheet(double width, double height)
{
    return Options(Rect(0, 0, width, height));
}

std::vector<int> pieceOrder(const Result& result)
{
    std::vector<int> order;
    for (const Placement& placement : result.placements)
        order.push_back(placement.piece);
    return order;
}

TEST(Nesting, NothingIsPlacedWithoutASheetOrPieces)
{
    const std::vector<Piece> three{rectangle(0, 0, 5, 5), rectangle(0, 0, 6, 6), rectangle(0, 0, 7, 7)};
    // No width, a negative height, the null rectangle and a width that is not a number all leave
    // nothing to pack on; the pieces must then be reported as unplaced, not lost.
    for (const Rect& sheet : {Rect(0, 0, 0, 100), Rect(0, 0, 100, -1), Rect::nullRect(),
                              Rect(0, 0, std::numeric_limits<double>::quiet_NaN(), 100)}) {
        const Result result = pack(three, Options(sheet));
        EXPECT_TRUE(result.placements.empty());
        EXPECT_EQ(result.unplaced, (std::vector<int>{0, 1, 2}));
    }
    EXPECT_EQ(pack({}, onSheet(100, 100)), Result{});

    Options unturned = onSheet(100, 100);
    // With no angle to try, no piece has an orientation, so the outcome is the same as without a
    // sheet.
    unturned.rotations.clear();
    const Result result = pack(three, unturned);
    EXPECT_TRUE(result.placements.empty());
    EXPECT_EQ(result.unplaced, (std::vector<int>{0, 1, 2}));
}

TEST(Nesting, SquareOnTheSheetStartsOneGapInFromTheCorner)
{
    // 100 mm sheet: 0.5 mm cells, a 2 mm gap is 4 cells.
    const Result result = pack({rectangle(30, 40, 10, 10)}, onSheet(100, 100));
    ASSERT_EQ(result.placements.size(), 1u);
    const Placement& placement = result.placements.front();
    EXPECT_EQ(placement.piece, 0);
    EXPECT_EQ(placement.rotation, 0);
    // The centre is that of the piece as drawn, 30 + 5 and 40 + 5. The corner (30, 40) then lands
    // at (2, 2), which is a move of −28 and −38.
    EXPECT_EQ(placement.center, (Point2{35, 45}));
    const Point2 corner = placement.apply({30, 40});
    EXPECT_NEAR(corner.x, 2, 1e-9);
    EXPECT_NEAR(corner.y, 2, 1e-9);
    EXPECT_TRUE(result.unplaced.empty());

    // On a sheet that does not start at the origin the offset carries its corner too.
    const Result moved = pack({rectangle(30, 40, 10, 10)}, Options(Rect(-50, 20, 100, 100)));
    const Point2 movedCorner = moved.placements.front().apply({30, 40});
    EXPECT_NEAR(movedCorner.x, -48, 1e-9);
    EXPECT_NEAR(movedCorner.y, 22, 1e-9);
}

TEST(Nesting, RepeatedRastersKeepTheEarlierAngle)
{
    // 16 mm wide: a 20 × 10 rectangle fits only standing, and the upright raster of 90° is kept
    // rather than the identical one of 270°.
    struct Case {
        Piece piece;
        double rotation;
    };
    // A 2 mm gap on both sides leaves 12 of the 16 mm, enough for a side of 10 but not of 20. The
    // square fits at any of the angles and so keeps the first, 0.
    for (const Case& c : {Case{rectangle(0, 0, 20, 10), 90}, Case{rectangle(0, 0, 10, 10), 0},
                          Case{rectangle(0, 0, 10, 20), 0}}) {
        const Result result = pack({c.piece}, onSheet(16, 100));
        ASSERT_EQ(result.placements.size(), 1u);
        EXPECT_EQ(result.placements.front().rotation, c.rotation);
    }

    // Filled with copies, only 0 and 90 ever appear.
    Options fill = onSheet(100, 100);
    fill.fillWithCopies = true;
    const Result filled = pack({rectangle(0, 0, 20, 10)}, fill);
    std::set<double> rotations;
    for (const Placement& placement : filled.placements)
        rotations.insert(placement.rotation);
    EXPECT_GT(filled.placements.size(), 10u);
    // A half turn gives a rectangle the same raster, so 180 repeats 0 and 270 repeats 90, and the
    // later angle of each pair is dropped.
    EXPECT_FALSE(rotations.count(180));
    EXPECT_FALSE(rotations.count(270));
}

TEST(Nesting, PiecesTooLargeAreUnplacedAndListedAscending)
{
    const std::vector<Piece> pieces{rectangle(0, 0, 10, 10), rectangle(0, 0, 150, 120), rectangle(0, 0, 5, 5),
                                    rectangle(0, 0, 200, 200), Piece{}};
    const Result result = pack(pieces, onSheet(100, 100));
    // Pieces 1 and 3 are over 100 mm whichever way they are turned, and the empty piece has
    // nothing to rasterize. None of them keeps the smaller pieces from being placed.
    EXPECT_EQ(result.unplaced, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(pieceOrder(result), (std::vector<int>{0, 2})); // largest first
}

TEST(Nesting, PiecesOfEqualAreaKeepTheirOrder)
{
    // The areas are 25, 25 and 64: index 2 goes first, and the two equal ones follow in input
    // order, wherever they were drawn.
    const Result result = pack({rectangle(0, 0, 5, 5), rectangle(9, 9, 5, 5), rectangle(0, 0, 8, 8)}, onSheet(100, 100));
    EXPECT_EQ(pieceOrder(result), (std::vector<int>{2, 0, 1}));
}

TEST(Nesting, FillingAddsCopiesUpToTheLimit)
{
    struct Case {
        int maxCopies;
        std::size_t placements;
    };
    // `maxCopies` counts copies beyond the piece itself: 0 gives 1 placement, 3 gives 4. At 500
    // the sheet is the limit: with gaps, four squares take 2 + 4 · 22 = 90 mm and five would take
    // 112, so 4 · 4 = 16 fit.
    for (const Case& c : {Case{0, 1}, Case{3, 4}, Case{500, 16}}) {
        // 100 mm sheet, 20 mm squares 2 mm apart: four across and four up.
        Options options = onSheet(100, 100);
        options.fillWithCopies = true;
        options.maxCopies = c.maxCopies;
        const Result result = pack({rectangle(0, 0, 20, 20)}, options);
        EXPECT_EQ(result.placements.size(), c.placements) << c.maxCopies;
        for (const Placement& placement : result.placements)
            EXPECT_EQ(placement.piece, 0);
    }
}

TEST(Nesting, CopiesAlternateBetweenPiecesLargestFirst)
{
    Options options = onSheet(100, 60);
    options.fillWithCopies = true;
    options.rotations = {0};
    const Result result = pack({rectangle(0, 0, 10, 10), rectangle(0, 0, 20, 20)}, options);
    const std::vector<int> order = pieceOrder(result);
    ASSERT_GE(order.size(), 6u);
    // The larger piece first, then turns, until one no longer fits; then the other alone.
    std::size_t alternating = 0;
    // Counts the leading run of turns: even positions must hold piece 1, the larger, and odd ones
    // piece 0.
    while (alternating < order.size() && order[alternating] == (alternating % 2 == 0 ? 1 : 0))
        ++alternating;
    EXPECT_GE(alternating, 4u);
    ASSERT_LT(alternating, order.size());
    for (std::size_t i = alternating; i < order.size(); ++i)
        EXPECT_EQ(order[i], 0) << i;
}

TEST(Nesting, ApplyTurnsAboutTheCentreThenMoves)
{
    const Placement placement{0, 90, {5, 5}, {10, 0}};
    // (10, 5) is (5, 0) from the centre; a quarter turn makes that (0, 5), so the point is at (5,
    // 10), and the offset takes it to (15, 10). The centre itself only moves.
    const Point2 p = placement.apply({10, 5});
    EXPECT_NEAR(p.x, 15, 1e-12);
    EXPECT_NEAR(p.y, 10, 1e-12);
    EXPECT_EQ(placement.apply({5, 5}), (Point2{15, 5}));
    const Point2 back = Placement{0, -90, {0, 0}, {0, 0}}.apply({1, 0});
    EXPECT_NEAR(back.x, 0, 1e-12);
    EXPECT_NEAR(back.y, -1, 1e-12);
}

TEST(Nesting, SizesBeyondAnyRasterGiveUnplacedPieces)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A 10 km piece, one at the end of the double range, and a gap of 10⁹ mm.
    Result result = pack({rectangle(0, 0, 1e7, 1e7), rectangle(-1e300, 0, 1e300, 1), rectangle(0, 0, 10, 10)},
                         onSheet(400, 400));
    // The third piece is still placed: a size beyond the raster rules out that piece alone and
    // does not end the run.
    EXPECT_EQ(result.unplaced, (std::vector<int>{0, 1}));
    Options wide = onSheet(400, 400);
    wide.gap = 1e9;
    result = pack({rectangle(0, 0, 10, 10)}, wide);
    EXPECT_EQ(result.unplaced, (std::vector<int>{0}));
    wide.gap = nan;
    EXPECT_EQ(pack({rectangle(0, 0, 10, 10)}, wide).unplaced, (std::vector<int>{0}));

    // Points that are not numbers are left out; a piece of nothing else has no orientation.
    Piece partly = rectangle(0, 0, 10, 10);
    partly.paths.front().points.push_back({nan, 5});
    result = pack({partly, Piece{{Polyline{{{nan, nan}}, true}}}}, onSheet(100, 100));
    EXPECT_EQ(pieceOrder(result), (std::vector<int>{0}));
    EXPECT_EQ(result.unplaced, (std::vector<int>{1}));
}

// --- Placed outlines of mixed pieces ---

std::vector<Polyline> placedOutlines(const Piece& piece, const Placement& placement)
{
    return mapPoints(piece.paths, [&](Point2 p) { return placement.apply(p); });
}

// Segments that cross have distance 0. Otherwise the shortest link between two segments touches an
// end of one of them, so the least of the four end-to-segment distances is enough.
double segmentDistance(Point2 a, Point2 b, Point2 c, Point2 d)
{
    auto pointToSegment = [](Point2 p, Point2 s, Point2 e) {
        const Point2 v = e - s;
        const double length = v.x * v.x + v.y * v.y;
        // `length` is the squared length. Clamping t keeps the nearest point on the segment, and a
        // segment whose ends coincide is measured from its start.
        const double t = length > 0 ? std::clamp(((p.x - s.x) * v.x + (p.y - s.y) * v.y) / length, 0.0, 1.0) : 0.0;
        return distance(p, s + v * t);
    };
    auto cross = [](Point2 o, Point2 p, Point2 q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    // A crossing needs the ends of each segment strictly on opposite sides of the other. Touching
    // or collinear segments give a zero here and are left to the end distances below.
    if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0)
        return 0;
    return std::min({pointToSegment(a, c, d), pointToSegment(b, c, d), pointToSegment(c, a, b), pointToSegment(d, a, b)});
}

std::vector<std::pair<Point2, Point2>> segments(const std::vector<Polyline>& outlines)
{
    std::vector<std::pair<Point2, Point2>> result;
    for (const Polyline& outline : outlines) {
        // Starting at 1 yields nothing for an empty or one-point outline. The closing edge is not
        // stored in the points, so closed outlines get it separately.
        for (std::size_t i = 1; i < outline.points.size(); ++i)
            result.emplace_back(outline.points[i - 1], outline.points[i]);
        if (outline.closed && outline.points.size() > 1)
            result.emplace_back(outline.points.back(), outline.points.front());
    }
    return result;
}

// Eight letters, eight stepped shapes and eight rings, moved by −50 to 300 mm each way. All draws
// come from one generator, so adding or reordering one changes the pieces after it for the same
// seed.
std::vector<Piece> mixedPieces(unsigned seed)
{
    std::mt19937 random(seed);
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    std::vector<Piece> pieces;
    const QString letters = QStringLiteral("AKQRSWgx&8");
    for (int i = 0; i < 24; ++i) {
        const double x = uniform(-50, 300), y = uniform(-50, 300);
        switch (i % 3) {
        case 0: {
            const QString letter = letters.at(int(random() % std::uint32_t(letters.size())));
            const auto outlines = Shapes::text(letter, QStringLiteral("Helvetica-Bold"), uniform(10, 40), {});
            pieces.push_back(Piece{mapPoints(outlines, [&](Point2 p) { return Point2{p.x + x, p.y + y}; })});
            break;
        }
        case 1: {
            // Each row shifts the pattern by three more bits and takes the remainder by 5 as its
            // last filled column: a shifted value of 7 fills columns 0 to 2. Column 0 is filled in
            // every row, so the shape hangs together and one outline describes it.
            const std::uint32_t pattern = std::uint32_t(random());
            const double step = uniform(2, 6);
            std::vector<double> edges;
            for (int k = 0; k <= 5; ++k)
                edges.push_back(k * step);
            const Polyline traced = CellGrid::traceCells(edges, edges, 0, 0, [&](int c, int r) {
                // Each row a run from the left edge: cells never meet at a corner only.
                return c <= int((pattern >> (3 * r)) % 5u);
            });
            pieces.push_back(Piece{mapPoints({traced}, [&](Point2 p) { return Point2{p.x + x, p.y + y}; })});
            break;
        }
        default: {
            const double radius = uniform(5, 25);
            std::vector<Polyline> ring = Shapes::ellipse(2 * radius, 2 * radius, 48);
            const std::vector<Polyline> inner = Shapes::ellipse(radius, radius, 32);
            // The inner circle has half the radius and a box from 0 to `radius`; moving it by
            // radius / 2 puts its centre at `radius`, the same as the outer one's.
            ring.push_back(mapPoints(inner, [&](Point2 p) { return Point2{p.x + radius / 2, p.y + radius / 2}; }).front());
            pieces.push_back(Piece{mapPoints(ring, [&](Point2 p) { return Point2{p.x + x, p.y + y}; })});
        }
        }
    }
    return pieces;
}

TEST(Nesting, PlacedPiecesLieOnTheSheetApartFromEachOther)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        const std::vector<Piece> pieces = mixedPieces(seed);
        Options options(Rect(10, 20, 180, 150));
        options.gap = seed % 2 == 0 ? 2.0 : 0.5;
        options.fillWithCopies = seed == 3;
        options.maxCopies = 12;
        const double cell = 0.6; // 180 / 300
        const Result result = pack(pieces, options);

        std::set<int> placed;
        std::vector<std::vector<Polyline>> drawn;
        for (const Placement& placement : result.placements) {
            // A set, because copies repeat their piece's index. Every piece must end up either in
            // it or in `unplaced`, and not in both.
            placed.insert(placement.piece);
            drawn.push_back(placedOutlines(pieces[std::size_t(placement.piece)], placement));
        }
        for (const int index : result.unplaced)
            EXPECT_FALSE(placed.count(index)) << seed << ": " << index;
        EXPECT_EQ(placed.size() + result.unplaced.size(), pieces.size()) << seed;
        EXPECT_TRUE(std::is_sorted(result.unplaced.begin(), result.unplaced.end()));
        // Keeps the distance checks below from passing on a nearly empty sheet.
        EXPECT_GE(placed.size(), 10u) << seed;

        // Rasterizing may cost up to a cell of the gap: 2 − 0.6 = 1.4 mm. For the 0.5 mm gap this
        // is −0.1, so between those pieces the overlap area is what decides.
        const double least = options.gap - cell;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const Rect bounds = Shapes::bounds(drawn[i]);
            EXPECT_GE(bounds.minX(), options.sheet.minX() + least) << seed;
            EXPECT_GE(bounds.minY(), options.sheet.minY() + least) << seed;
            EXPECT_LE(bounds.maxX(), options.sheet.maxX() - least) << seed;
            EXPECT_LE(bounds.maxY(), options.sheet.maxY() - least) << seed;
            for (std::size_t j = i + 1; j < drawn.size(); ++j) {
                const Rect other = Shapes::bounds(drawn[j]);
                // Boxes more than a gap apart cannot hold outlines closer than that, so such pairs
                // skip the costly clipping and segment loops.
                if (!Rect(bounds.x - options.gap, bounds.y - options.gap, bounds.width + 2 * options.gap,
                          bounds.height + 2 * options.gap)
                         .intersects(other))
                    continue;
                // Both circles of a ring run the same way, so the non-zero rule makes it solid,
                // and a piece put into its hole would count as an overlap.
                const auto overlap = ClipperAdapter::combine(ClipperAdapter::Operation::intersect, drawn[i],
                                                             ClipperAdapter::FillRule::nonZero, drawn[j],
                                                             ClipperAdapter::FillRule::nonZero);
                double area = 0;
                for (const Polyline& outline : overlap)
                    area += std::abs(outline.signedArea());
                EXPECT_EQ(area, 0) << seed << ": " << i << " and " << j;
                double nearest = std::numeric_limits<double>::infinity();
                for (const auto& [a, b] : segments(drawn[i]))
                    for (const auto& [c, d] : segments(drawn[j]))
                        nearest = std::min(nearest, segmentDistance(a, b, c, d));
                EXPECT_GE(nearest, least) << seed << ": " << i << " and " << j;
            }
        }
    }
}

// The bounds of every placed piece, where it was put.
std::vector<Rect> placedBounds(const std::vector<Piece>& pieces, const Result& result)
{
    std::vector<Rect> bounds;
    for (const Placement& placement : result.placements)
        bounds.push_back(Shapes::bounds(placedOutlines(pieces[std::size_t(placement.piece)], placement)));
    return bounds;
}

// `rect` grown by `margin` on every side.
Rect grown(const Rect& rect, double margin)
{
    return Rect(rect.x - margin, rect.y - margin, rect.width + 2 * margin, rect.height + 2 * margin);
}

TEST(Nesting, NothingIsPlacedOntoObstaclesWhereverTheyLie)
{
    struct Case {
        const char* name;
        std::vector<Polyline> obstacles;
        std::size_t placed;
    };
    const Polyline corner = rectangle(0, 0, 30, 30).paths.front();
    const Polyline offTheEdge = rectangle(-20, 40, 50, 20).paths.front();
    const Polyline stroke{{{70, -5}, {70, 105}}, false}; // an open line across the sheet
    const Polyline farAway = rectangle(500, 500, 10, 10).paths.front();
    // It runs from −1e6 to 20 in x, so on the sheet it is a strip 20 mm wide at the left, leaving
    // room for all six pieces.
    const Polyline huge = rectangle(-1e6, -1e6, 1e6 + 20, 2e6).paths.front(); // beyond any raster
    const Case cases[] = {
        {"none", {}, 6},
        {"corner", {corner}, 6},
        {"off the edge", {offTheEdge}, 6},
        {"open stroke", {stroke}, 6},
        {"far away", {farAway}, 6},
        {"huge", {huge}, 6},
        {"everything", {rectangle(-1, -1, 102, 102).paths.front()}, 0},
    };
    std::vector<Piece> pieces;
    // Drawn at x = 200, clear of the 100 mm sheet, so whatever lies on the sheet was put there by
    // pack.
    for (int i = 0; i < 6; ++i)
        pieces.push_back(rectangle(200, 20.0 * i, 15, 12));
    for (const Case& c : cases) {
        Options options = onSheet(100, 100);
        options.obstacles = c.obstacles;
        const Result result = pack(pieces, options);
        ASSERT_EQ(result.placements.size(), c.placed) << c.name;
        EXPECT_EQ(result.unplaced.size(), pieces.size() - c.placed) << c.name;
        // The 2 mm gap less a 0.5 mm cell is 1.5 mm; asking for 1.4 leaves a little room for
        // rounding.
        for (const Rect& bounds : placedBounds(pieces, result)) {
            for (const Polyline& obstacle : c.obstacles)
                EXPECT_FALSE(grown(bounds, 1.4).intersects(Shapes::bounds({obstacle}))) << c.name;
        }
    }
}

TEST(Nesting, PiecesLeftOutStayAndNothingIsPlacedOntoThem)
{
    // A 150 × 200 sheet takes two 88 × 98 pieces, one of them turned. Pieces 2 and 3 lie partly
    // on its left strip; packing as though they were gone puts the first piece onto them.
    const std::vector<Piece> pieces{rectangle(200, 0, 88, 98), rectangle(200, 103, 88, 98),
                                    rectangle(-50, 0, 88, 98), rectangle(-50, 103, 88, 98)};
    // Two upright pieces, one above the other, need 2 + 98 + 2 + 98 + 2 = 202 of the 200 mm; with
    // one turned it is 192. Side by side they would need 182 of 150.
    const Options options = onSheet(150, 200);

    const Result plain = pack(pieces, options);
    ASSERT_EQ(plain.unplaced, (std::vector<int>{2, 3}));
    EXPECT_TRUE(placedBounds(pieces, plain).front().intersects(Shapes::bounds(pieces[2].paths)))
        << "the case no longer shows a piece placed onto one left out";

    // Pieces 2 and 3 reach to x = 38, which leaves 112 mm of width. The turned piece needs 98 and
    // two gaps, 102, so both of the others still fit.
    const Result result = packLeavingOthersInPlace(pieces, options);
    EXPECT_EQ(pieceOrder(result), (std::vector<int>{0, 1}));
    EXPECT_EQ(result.unplaced, (std::vector<int>{2, 3}));
    std::vector<Rect> bounds = placedBounds(pieces, result);
    // The pieces left out are compared where they were drawn. Their own pair passes too, being 5
    // mm apart, from y = 98 to 103.
    bounds.push_back(Shapes::bounds(pieces[2].paths));
    bounds.push_back(Shapes::bounds(pieces[3].paths));
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        for (std::size_t j = i + 1; j < bounds.size(); ++j)
            EXPECT_FALSE(grown(bounds[i], 1.4).intersects(bounds[j])) << i << " and " << j;
    }
}

TEST(Nesting, LeavingPiecesInPlaceEndsWhenNoneFitsAndKeepsTheCopies)
{
    // No sheet: every piece stays.
    const std::vector<Piece> three{rectangle(10, 10, 30, 30), rectangle(0, 0, 100, 4), rectangle(0, 50, 100, 4)};
    const Result none = packLeavingOthersInPlace(three, Options(Rect(0, 0, 0, 10)));
    EXPECT_TRUE(none.placements.empty());
    EXPECT_EQ(none.unplaced, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(packLeavingOthersInPlace({}, onSheet(100, 100)), Result{});

    // With nothing left out the result is that of pack, copies included.
    Options filling = onSheet(60, 60);
    filling.fillWithCopies = true;
    filling.maxCopies = 7;
    const std::vector<Piece> small{rectangle(0, 0, 10, 10), rectangle(300, 0, 12, 8)};
    EXPECT_EQ(packLeavingOthersInPlace(small, filling), pack(small, filling));
}

// Within a budget the runs give what they give without one; a budget too small for the work, or
// a stop requested, ends them with TooMuchWork or Cancelled. Many pieces each searched for from
// the sheet's first row cost far more than their rasters.
TEST(Nesting, ABudgetLimitsTheRunsAndItsStopEndsThem)
{
    std::vector<Piece> many;
    for (int i = 0; i < 400; ++i)
        many.push_back(rectangle(10.0 * (i % 20), 10.0 * (i / 20), 4, 4));
    Options options = onSheet(300, 300);
    options.fillWithCopies = true;
    options.maxCopies = 50;

    ClipperAdapter::SweepBudget ample(ClipperAdapter::SweepBudget::unlimited);
    EXPECT_EQ(pack(many, options, ample), pack(many, options));
    ClipperAdapter::SweepBudget alsoAmple(ClipperAdapter::SweepBudget::unlimited);
    EXPECT_EQ(packLeavingOthersInPlace(many, options, alsoAmple), packLeavingOthersInPlace(many, options));
    // Only pack has drawn on `ample`, which is why the other function has a budget of its own
    // above; the difference is the cost of pack alone.
    const std::uint64_t spent = ClipperAdapter::SweepBudget::unlimited - ample.left();

    for (const bool leaving : {false, true}) {
        ClipperAdapter::SweepBudget tooSmall(spent / 2);
        EXPECT_THROW(leaving ? packLeavingOthersInPlace(many, options, tooSmall) : pack(many, options, tooSmall),
                     ClipperAdapter::TooMuchWork)
            << leaving;
        std::stop_source stop;
        // Requested before the run and paired with an unlimited budget, so the stop alone can end
        // it and the exception has to be Cancelled, not TooMuchWork.
        stop.request_stop();
        ClipperAdapter::SweepBudget stopped(ClipperAdapter::SweepBudget::unlimited, stop.get_token());
        EXPECT_THROW(leaving ? packLeavingOthersInPlace(many, options, stopped) : pack(many, options, stopped),
                     Cancelled)
            << leaving;
    }
}

} // namespace
} // namespace kc::Nesting
