#include "LaserCore/vector/ClipperAdapter.h"
#include "LaserCore/vector/PathOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stop_token>
#include <utility>
#include <vector>

namespace kc {
namespace {

using namespace ClipperAdapter;

Polyline square(double x, double y, double side, bool anticlockwise = true)
{
    Polyline outline{{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true};
    if (!anticlockwise)
        std::reverse(outline.points.begin(), outline.points.end());
    return outline;
}

double totalArea(const std::vector<Polyline>& outlines)
{
    double area = 0;
    for (const Polyline& outline : outlines)
        area += outline.signedArea();
    return area;
}

TEST(ClipperAdapter, MillimetresSurviveTheRoundTripToUnits)
{
    for (const double millimetres : {0.0, 12.345678, -250.5, 0.00001, 1200.0, -0.00049}) {
        const std::optional<std::int64_t> units = toUnits(millimetres);
        ASSERT_TRUE(units.has_value()) << millimetres;
        EXPECT_NEAR(toMillimetres(*units), millimetres, 0.5 / unitsPerMillimetre) << millimetres;
    }
}

TEST(ClipperAdapter, CoordinatesThatCannotBeUnitsAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double millimetres : {nan, infinity, -infinity, 1e20, -1e300})
        EXPECT_FALSE(toUnits(millimetres).has_value()) << millimetres;
}

TEST(ClipperAdapter, OverlappingSquaresUniteIntoOneAnticlockwiseOutline)
{
    const std::vector<Polyline> united = unite({square(0, 0, 10), square(5, 5, 10)}, FillRule::nonZero);
    ASSERT_EQ(united.size(), 1u);
    EXPECT_TRUE(united[0].closed);
    EXPECT_NEAR(united[0].signedArea(), 175, 1e-6);
}

TEST(ClipperAdapter, PointsThatAreNotNumbersAreLeftOut)
{
    Polyline withHoles = square(0, 0, 10);
    withHoles.points.insert(withHoles.points.begin() + 2, Point2(std::nan(""), 3));
    withHoles.points.push_back(Point2(4, std::numeric_limits<double>::infinity()));
    const std::vector<Polyline> united = unite({withHoles}, FillRule::nonZero);
    ASSERT_EQ(united.size(), 1u);
    EXPECT_NEAR(united[0].signedArea(), 100, 1e-6);
}

TEST(ClipperAdapter, SubtractingLeavesAClockwiseHole)
{
    const std::vector<Polyline> result =
        combine(Operation::subtract, {square(0, 0, 10)}, FillRule::nonZero, {square(3, 3, 4)}, FillRule::nonZero);
    ASSERT_EQ(result.size(), 2u);
    int outer = 0, holes = 0;
    for (const Polyline& outline : result)
        (outline.signedArea() > 0 ? outer : holes) += 1;
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(holes, 1);
    EXPECT_NEAR(totalArea(result), 84, 1e-6);
}

TEST(ClipperAdapter, FillRuleDecidesWhetherAnInnerOutlineIsAHole)
{
    // Both outlines run anticlockwise: the inner one is covered twice.
    const std::vector<Polyline> nested{square(0, 0, 10), square(3, 3, 4)};
    EXPECT_NEAR(totalArea(unite(nested, FillRule::nonZero)), 100, 1e-6);
    EXPECT_NEAR(totalArea(unite(nested, FillRule::evenOdd)), 84, 1e-6);
}

TEST(ClipperAdapter, IntersectionAndExclusiveOr)
{
    const std::vector<Polyline> a{square(0, 0, 10)};
    const std::vector<Polyline> b{square(5, 0, 10)};
    EXPECT_NEAR(totalArea(combine(Operation::intersect, a, FillRule::nonZero, b, FillRule::nonZero)), 50, 1e-6);
    EXPECT_NEAR(totalArea(combine(Operation::exclusiveOr, a, FillRule::nonZero, b, FillRule::nonZero)), 100, 1e-6);
}

TEST(ClipperAdapter, OutOfRangeCoordinatesFailWithTheUsersSentence)
{
    try {
        unite({square(0, 0, 1e15)}, FillRule::nonZero);
        FAIL() << "a square beyond the clipper's range was combined";
    } catch (const Failure& failure) {
        EXPECT_FALSE(failure.sentence().isEmpty());
    }
}

TEST(ClipperAdapter, DegenerateInputGivesNothing)
{
    EXPECT_TRUE(unite({}, FillRule::nonZero).empty());
    EXPECT_TRUE(unite({Polyline{{{0, 0}, {1, 1}}, true}}, FillRule::nonZero).empty());
}

// A closed outline through the points in order.
Polyline through(std::vector<Point2> points)
{
    return Polyline{std::move(points), true};
}

// A wavy outline round (cx, cy); with a large enough `twist` its radius turns negative in places
// and the outline loops across its middle, crossing itself.
Polyline wavy(double cx, double cy, double radius, int count, double twist, bool anticlockwise = true)
{
    Polyline outline;
    outline.closed = true;
    for (int i = 0; i < count; ++i) {
        const double angle = (anticlockwise ? 2 : -2) * std::numbers::pi * i / count;
        const double r = radius * (1 + 0.15 * std::sin(7 * angle) + 0.05 * std::sin(23 * angle) + twist * std::sin(3 * angle));
        outline.points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return outline;
}

TEST(ClipperAdapterUniteShapes, EachShapeIsReadEvenOddBeforeTheUnion)
{
    Polyline star; // five points drawn in one stroke: its middle is crossed twice
    star.closed = true;
    for (int i = 0; i < 5; ++i) {
        const double angle = std::numbers::pi / 2 + 4 * std::numbers::pi * i / 5;
        star.points.push_back({10 * std::cos(angle), 10 * std::sin(angle)});
    }
    Polyline twiceRound = square(0, 0, 10);
    twiceRound.points.insert(twiceRound.points.end(), twiceRound.points.begin(), twiceRound.points.end());
    Polyline repeated{{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}}, true};
    const double far = 2e7; // mm: beyond where coordinates can be multiplied exactly in 64 bits

    struct Case {
        const char* name;
        std::vector<std::vector<Polyline>> shapes;
        double area;
    };
    const std::vector<Case> cases{
        {"a clockwise square over an anticlockwise one", {{square(0, 0, 10)}, {square(5, 5, 10, false)}}, 175},
        {"squares sharing only an edge", {{square(0, 0, 10)}, {square(10, 0, 10, false)}}, 200},
        {"a square over the clockwise lobe of a figure eight",
         {{through({{0, 0}, {10, 10}, {10, 0}, {0, 10}})}, {square(8, 3, 4)}}, 58},
        {"a star drawn in one stroke leaves its middle out", {{star}}, -1},
        {"an outline drawn twice round encloses nothing", {{twiceRound}}, 0},
        {"repeated points", {{repeated}, {square(5, 0, 10)}}, 150},
        {"a ring and a square in its hole", {{square(0, 0, 30), square(10, 10, 10)}, {square(12, 12, 2)}}, 804},
        {"long wavy outlines, one clockwise", {{wavy(0, 0, 10, 500, 0)}, {wavy(12, 3, 10, 400, 0, false)}}, -1},
        {"a long outline that loops across itself", {{wavy(0, 0, 10, 300, 0.9)}, {square(-5, -5, 4)}}, -1},
        {"far from the origin", {{square(far, far, 10)}, {square(far + 5, far + 5, 10, false)}}, 175},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each shape on its own under even-odd, then all of them together under non-zero.
        std::vector<Polyline> areas;
        for (const std::vector<Polyline>& shape : c.shapes) {
            const std::vector<Polyline> area = unite(shape, FillRule::evenOdd);
            areas.insert(areas.end(), area.begin(), area.end());
        }
        const std::vector<Polyline> expected = unite(areas, FillRule::nonZero);
        const std::vector<Polyline> united = uniteShapes(c.shapes);
        EXPECT_TRUE(combine(Operation::exclusiveOr, united, FillRule::nonZero, expected, FillRule::nonZero).empty());
        EXPECT_NEAR(totalArea(united), totalArea(expected), 1e-6);
        if (c.area >= 0) {
            EXPECT_NEAR(totalArea(united), c.area, 1e-6);
        }
        for (const Polyline& outline : united)
            EXPECT_TRUE(outline.closed);
    }
}

// Closed scribbles of 25 points within 6 mm of centres spread over a 100 mm square, some under
// each rule, every one crossing itself.
std::vector<std::vector<Polyline>> scribbles(int count)
{
    std::uint64_t state = 0x5eed;
    const auto next = [&state](double low, double high) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + (high - low) * double(state >> 11) / double(1ULL << 53);
    };
    std::vector<std::vector<Polyline>> shapes;
    for (int i = 0; i < count; ++i) {
        const double x = next(0, 100);
        const double y = next(0, 100);
        Polyline outline;
        outline.closed = true;
        for (int k = 0; k < 25; ++k)
            outline.points.push_back({x + next(-6, 6), y + next(-6, 6)});
        shapes.push_back({outline});
    }
    return shapes;
}

TEST(ClipperAdapterUniteFilledShapes, ManyShapesUnitedStepwiseCoverWhatOneSweepCovers)
{
    for (const int count : {40, 300, 800}) {
        SCOPED_TRACE(count);
        // With squares among them, wound either way: areas as they are drawn.
        std::vector<std::vector<Polyline>> outlines = scribbles(count);
        for (int k = 0; k < count / 10; ++k)
            outlines.push_back({square(k * 97 % 100, k * 31 % 100, 6, k % 2 == 0)});
        std::vector<FilledShape> shapes;
        std::vector<Polyline> areas;
        for (std::size_t i = 0; i < outlines.size(); ++i) {
            const FillRule rule = i % 3 == 0 ? FillRule::evenOdd : FillRule::nonZero;
            shapes.push_back({&outlines[i], rule});
            const std::vector<Polyline> area = unite(outlines[i], rule);
            areas.insert(areas.end(), area.begin(), area.end());
        }
        // Each shape under its own rule, then all of them in one sweep.
        const std::vector<Polyline> expected = unite(areas, FillRule::nonZero);
        SweepBudget budget(std::numeric_limits<std::uint64_t>::max());
        const std::vector<Polyline> united = uniteFilledShapes(shapes, budget);
        EXPECT_LT(budget.left(), std::numeric_limits<std::uint64_t>::max());
        EXPECT_NEAR(totalArea(united), totalArea(expected), 1e-6 * totalArea(expected));
        // Nothing but the rounding of crossing points (a unit, 10 nm) tells the two apart: points
        // anywhere in the drawing lie inside both or neither.
        const auto inside = [](const std::vector<Polyline>& outlines, Point2 point) {
            int winding = 0;
            for (const Polyline& outline : outlines)
                winding += outline.windingNumber(point);
            return winding != 0;
        };
        int differing = 0;
        for (int i = 0; i < 1000; ++i) {
            const Point2 point(-6 + 112 * ((i * 7919) % 1000) / 1000.0, -6 + 112 * ((i * 104729) % 997) / 997.0);
            differing += inside(united, point) != inside(expected, point) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(united.size(), expected.size());
        // A union keeps no edge inside it: the same area again under even-odd.
        EXPECT_NEAR(totalArea(unite(united, FillRule::evenOdd)), totalArea(united), 1e-6 * totalArea(united));
    }
}

TEST(ClipperAdapterUniteFilledShapes, TheBudgetAndAStopEndTheUnionBeforeASweep)
{
    const std::vector<std::vector<Polyline>> outlines = scribbles(600);
    std::vector<FilledShape> shapes;
    for (const std::vector<Polyline>& outline : outlines)
        shapes.push_back({&outline, FillRule::nonZero});

    // Measure the work, then allow a little less than it takes.
    SweepBudget measure(std::numeric_limits<std::uint64_t>::max());
    uniteFilledShapes(shapes, measure);
    const std::uint64_t work = std::numeric_limits<std::uint64_t>::max() - measure.left();
    SweepBudget exact(work);
    EXPECT_FALSE(uniteFilledShapes(shapes, exact).empty());
    EXPECT_EQ(exact.left(), 0u);
    SweepBudget short_(work - 1);
    EXPECT_THROW(uniteFilledShapes(shapes, short_), TooMuchWork);

    std::stop_source stop;
    stop.request_stop();
    SweepBudget stopped(std::numeric_limits<std::uint64_t>::max(), stop.get_token());
    EXPECT_THROW(uniteFilledShapes(shapes, stopped), Cancelled);
    EXPECT_THROW(filledArea(square(0, 0, 10), FillRule::nonZero, stopped), Cancelled);
}

// `count` bars 300 × 0.3 mm through the middle of a 400 mm square at random angles: each crosses
// nearly every other one four times.
std::vector<Polyline> barLattice(int count)
{
    std::uint64_t state = 0xba55;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    };
    std::vector<Polyline> bars;
    for (int i = 0; i < count; ++i) {
        const double angle = next() * std::numbers::pi;
        const double x = 200 + (next() - 0.5) * 20, y = 200 + (next() - 0.5) * 20;
        const double dx = std::cos(angle) * 150, dy = std::sin(angle) * 150;
        const double nx = -std::sin(angle) * 0.15, ny = std::cos(angle) * 0.15;
        bars.push_back(Polyline{{{x - dx - nx, y - dy - ny}, {x + dx - nx, y + dy - ny}, {x + dx + nx, y + dy + ny},
                                 {x - dx + nx, y - dy + ny}},
                                true});
    }
    return bars;
}

// One closed outline through `count` random points of a 100 mm square.
Polyline randomWalk(int count)
{
    std::uint64_t state = 0x3a1c;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return 100 * double(state >> 11) / double(1ULL << 53);
    };
    Polyline outline;
    outline.closed = true;
    for (int i = 0; i < count; ++i)
        outline.points.push_back({next(), next()});
    return outline;
}

SweepBudget::Limits crossingLimits(std::uint64_t perSweep)
{
    SweepBudget::Limits limits;
    limits.crossings = 4 * perSweep;
    limits.crossingsPerSweep = perSweep;
    return limits;
}

SweepBudget::Limits pointLimits(std::uint64_t points)
{
    SweepBudget::Limits limits;
    limits.points = points;
    return limits;
}

TEST(ClipperAdapterUniteFilledShapes, OutlinesCrossingEachOtherTooOftenAreRefused)
{
    // Lattices and random outlines, with the crossings each one's sweep meets (counted in a grid,
    // so within a few of the true count).
    const std::vector<Polyline> lattice250 = barLattice(250);
    const std::vector<Polyline> lattice2000 = barLattice(2000);
    const std::vector<Polyline> walk300{randomWalk(300)};
    const std::vector<Polyline> walk10000{randomWalk(10'000)};
    struct Case {
        const char* name;
        const std::vector<Polyline>* outlines;
        std::uint64_t low, high; // the crossings of the sweep; 0 where it is refused
    };
    const Case cases[] = {
        {"250 bars", &lattice250, 110'000, 125'000},
        {"2 000 bars", &lattice2000, 0, 0},
        {"300 random points", &walk300, 8'000, 12'000},
        {"10 000 random points", &walk10000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SweepBudget budget(crossingLimits(200'000));
        const FilledShape shape{c.outlines, FillRule::evenOdd};
        if (c.high == 0) {
            EXPECT_THROW(uniteFilledShapes({shape}, budget), TooMuchWork);
            EXPECT_EQ(budget.crossingsSpent(), 0u) << "nothing is taken for a refused sweep";
            continue;
        }
        const std::vector<Polyline> united = uniteFilledShapes({shape}, budget);
        EXPECT_FALSE(united.empty());
        EXPECT_GE(budget.crossingsSpent(), c.low);
        EXPECT_LE(budget.crossingsSpent(), c.high);
    }

    // The crossings of every sweep count against what is left: the second lattice is refused
    // before its sweep.
    SweepBudget twice(SweepBudget::Limits{SweepBudget::unlimited, 150'000, 150'000});
    EXPECT_NO_THROW(uniteFilledShapes({{&lattice250, FillRule::evenOdd}}, twice));
    EXPECT_THROW(uniteFilledShapes({{&lattice250, FillRule::evenOdd}}, twice), TooMuchWork);

    // Rings side by side, each a square with a square hole, meet no crossing however many they are.
    std::vector<std::vector<Polyline>> rings;
    for (int i = 0; i < 400; ++i)
        rings.push_back({square(i % 20 * 10, i / 20 * 10, 5), square(i % 20 * 10 + 1, i / 20 * 10 + 1, 3)});
    std::vector<FilledShape> apart;
    for (const std::vector<Polyline>& ring : rings)
        apart.push_back({&ring, FillRule::evenOdd});
    SweepBudget none(crossingLimits(100'000));
    EXPECT_EQ(uniteFilledShapes(apart, none).size(), 400u * 2);
    EXPECT_EQ(none.crossingsSpent(), 0u);
}

TEST(ClipperAdapterUniteFilledShapes, CrossingsHiddenAmongManyEdgesAreCountedWhereTheyCouldRefuseTheSweep)
{
    // A lattice whose crossings pass what one sweep may meet, among thousands of small squares
    // apart from it that cross nothing: pairs picked at random would mostly miss the lattice, but
    // a sweep that could pass its allowance is counted in full, and refused.
    std::vector<Polyline> drawing = barLattice(250);
    for (int i = 0; i < 3000; ++i)
        drawing.push_back(square(-200 - i % 60 * 2.0, i / 60 * 2.0, 1));
    SweepBudget budget(crossingLimits(100'000));
    EXPECT_THROW(unite(drawing, FillRule::evenOdd, budget), TooMuchWork);
    EXPECT_EQ(budget.crossingsSpent(), 0u);

    SweepBudget enough(crossingLimits(200'000));
    EXPECT_NO_THROW(unite(drawing, FillRule::evenOdd, enough));
    EXPECT_GE(enough.crossingsSpent(), 110'000u) << "the lattice's crossings, as when it is swept alone";
    EXPECT_LE(enough.crossingsSpent(), 125'000u);
}

// One outline that never meets itself: `teeth` bars 1 mm wide and 210 mm long along x, 1 mm apart
// (the first from y = 0.5), joined at x = -1 … 0; with `across`, mirrored about the line y = x.
Polyline comb(int teeth, bool across)
{
    constexpr double length = 210;
    std::vector<Point2> points{{-1, 0.5}};
    for (int i = 0; i < teeth; ++i) {
        points.push_back({length, 0.5 + 2 * i});
        points.push_back({length, 1.5 + 2 * i});
        if (i + 1 < teeth) {
            points.push_back({0, 1.5 + 2 * i});
            points.push_back({0, 2.5 + 2 * i});
        }
    }
    points.push_back({-1, 2 * teeth - 0.5});
    if (across)
        for (Point2& point : points)
            std::swap(point.x, point.y);
    return Polyline{points, true};
}

TEST(ClipperAdapterUniteFilledShapes, TwoAreasCrossingOftenAreCountedInFull)
{
    // Two combs of 100 teeth laid across each other: each tooth's long sides cross each of the
    // other's, 40 000 crossings among 160 000 pairs of edges. Where they could pass what one sweep
    // may meet, or weigh more than the sweep's visits, they are counted, not estimated.
    const std::vector<Polyline> along{comb(100, false)};
    const std::vector<Polyline> across{comb(100, true)};
    const std::vector<FilledShape> combs{{&along, FillRule::nonZero}, {&across, FillRule::nonZero}};
    struct Case {
        std::uint64_t perSweep;
        bool refused;
    };
    for (const Case c : {Case{30'000, true}, Case{39'999, true}, Case{40'000, false}, Case{200'000, false}}) {
        SCOPED_TRACE(c.perSweep);
        SweepBudget budget(crossingLimits(c.perSweep));
        if (c.refused) {
            EXPECT_THROW(uniteFilledShapes(combs, budget), TooMuchWork);
            EXPECT_EQ(budget.crossingsSpent(), 0u);
            continue;
        }
        EXPECT_FALSE(uniteFilledShapes(combs, budget).empty());
        EXPECT_EQ(budget.crossingsSpent(), 40'000u);
    }
}

TEST(ClipperAdapterUniteFilledShapes, ASweepMakingMorePointsThanAllowedEnds)
{
    const std::vector<Polyline> lattice = barLattice(200);
    SweepBudget measure(SweepBudget::unlimited);
    std::size_t points = 0;
    for (const Polyline& outline : uniteFilledShapes({{&lattice, FillRule::evenOdd}}, measure))
        points += outline.points.size();
    ASSERT_GT(points, 50'000u);

    SweepBudget enough(pointLimits(2 * points));
    EXPECT_NO_THROW(uniteFilledShapes({{&lattice, FillRule::evenOdd}}, enough));
    SweepBudget few(pointLimits(points / 2));
    EXPECT_THROW(uniteFilledShapes({{&lattice, FillRule::evenOdd}}, few), TooMuchWork);
    // The clipper is whole after an ended sweep: the same shapes unite again.
    SweepBudget again(SweepBudget::unlimited);
    EXPECT_EQ(uniteFilledShapes({{&lattice, FillRule::evenOdd}}, again).size(),
              uniteFilledShapes({{&lattice, FillRule::evenOdd}}, measure).size());
}

TEST(ClipperAdapterUniteFilledShapes, ASweepIsKeptShortByCountingItsCrossingsBeforeItRuns)
{
    // Once a sweep runs nothing ends it; one of many seconds is refused before it starts, under
    // either rule, whatever is left of the whole allowance.
    const std::vector<Polyline> lattice = barLattice(1500);
    for (const FillRule rule : {FillRule::evenOdd, FillRule::nonZero}) {
        SweepBudget budget(SweepBudget::Limits{SweepBudget::unlimited, SweepBudget::unlimited, 250'000});
        EXPECT_THROW(uniteFilledShapes({{&lattice, rule}}, budget), TooMuchWork);
        EXPECT_EQ(budget.crossingsSpent(), 0u);
        EXPECT_EQ(budget.left(), SweepBudget::unlimited) << "no work was taken for a refused sweep";
    }
}

TEST(ClipperAdapterUniteFilledShapes, ASweepOfLongEdgesOverManyScanLinesIsRefusedBeforeItRuns)
{
    // 200 tall bars side by side and 2 000 specks at heights of their own beside them: no edge
    // crosses another, yet every bar's edges are visited at each of the specks' scan lines.
    std::vector<Polyline> drawing;
    for (int i = 0; i < 200; ++i)
        drawing.push_back(square(i * 2.0, 0, 1, true));
    for (Polyline& bar : drawing)
        for (Point2& point : bar.points)
            point.y *= 100;
    for (int i = 0; i < 2000; ++i)
        drawing.push_back(square(-5, i * 0.05, 0.01, true));

    SweepBudget::Limits limits{SweepBudget::unlimited, SweepBudget::unlimited, 250'000};
    SweepBudget free(limits);
    const std::vector<Polyline> united = unite(drawing, FillRule::nonZero, free);
    const std::uint64_t work = SweepBudget::unlimited - free.left();
    ASSERT_EQ(free.crossingsSpent(), 0u);
    ASSERT_GT(work, 1'000'000u);

    limits.workPerSweep = work / 2;
    SweepBudget bounded(limits);
    EXPECT_THROW(unite(drawing, FillRule::nonZero, bounded), TooMuchWork);
    EXPECT_EQ(bounded.left(), SweepBudget::unlimited) << "no work was taken for a refused sweep";

    limits.workPerSweep = work;
    SweepBudget enough(limits);
    EXPECT_EQ(unite(drawing, FillRule::nonZero, enough), united) << "a sweep within its allowance runs as before";
}

TEST(ClipperAdapterUniteFilledShapes, ASweepCostsItsVisitsCrossingsAndThePointsItMakes)
{
    // The same edges and crossings under both rules: even-odd keeps every crossing on its outline
    // and makes far more points, which is where the clipper's time goes.
    const std::vector<Polyline> lattice = barLattice(150);
    std::uint64_t work[2] = {0, 0};
    std::uint64_t crossings[2] = {0, 0};
    std::size_t points[2] = {0, 0};
    const FillRule rules[2] = {FillRule::evenOdd, FillRule::nonZero};
    for (int i = 0; i < 2; ++i) {
        SweepBudget budget(SweepBudget::Limits{SweepBudget::unlimited, SweepBudget::unlimited, 250'000});
        for (const Polyline& outline : uniteFilledShapes({{&lattice, rules[i]}}, budget))
            points[i] += outline.points.size();
        work[i] = SweepBudget::unlimited - budget.left();
        crossings[i] = budget.crossingsSpent();
    }
    EXPECT_EQ(crossings[0], crossings[1]);
    ASSERT_GT(points[0], 4 * points[1]);
    EXPECT_EQ(work[0] - work[1], SweepBudget::pointWork * (points[0] - points[1]));
    EXPECT_GE(work[1], SweepBudget::crossingWork * crossings[1] + SweepBudget::pointWork * points[1]);
}

// `count` squares of 0.5 mm, 250 to a row, each row at heights of its own: one sweep visits each
// square's edges six times (its sides once at each end, its bottom and top once).
std::vector<Polyline> rowsOfSquares(int count)
{
    std::vector<Polyline> squares;
    for (int i = 0; i < count; ++i)
        squares.push_back(square(i % 250, i / 250, 0.5));
    return squares;
}

// 100 bars 100 mm tall side by side and `specks` specks at heights of their own beside them: every
// bar's sides are visited at each of the specks' scan lines, 28 million visits for 70 000 specks.
std::vector<Polyline> barsBesideSpecks(int specks)
{
    std::vector<Polyline> drawing;
    for (int i = 0; i < 100; ++i)
        drawing.push_back(Polyline{{{i * 2.0, 0}, {i * 2.0 + 1, 0}, {i * 2.0 + 1, 100}, {i * 2.0, 100}}, true});
    for (int i = 0; i < specks; ++i)
        drawing.push_back(square(-5, i * 0.001, 0.0005));
    return drawing;
}

TEST(ClipperAdapterCheckSweepAhead, RefusesALargeSweepThatWouldPassTheBudgetAndNothingItsOwnCountAllows)
{
    // 70 000 squares: 280 000 points, more than the sample of heights, visited six times each. The
    // sweep's own count refuses 419 999 visits, and 420 000 are not refused ahead: ahead counts all
    // of them here and never more than the sweep does.
    const std::vector<Polyline> squares = rowsOfSquares(70'000);
    const std::vector<Polyline> specks = barsBesideSpecks(70'000);
    const std::vector<Polyline> few = rowsOfSquares(1'000);
    const auto perSweep = [](std::uint64_t work) {
        SweepBudget::Limits limits;
        limits.workPerSweep = work;
        return limits;
    };
    struct Case {
        const char* name;
        const std::vector<Polyline>* drawing;
        SweepBudget::Limits limits;
        bool refused;
    };
    const Case cases[] = {
        {"one visit more than a sweep may do", &squares, perSweep(419'999), true},
        {"as many visits as a sweep may do", &squares, perSweep(420'000), false},
        {"one visit more than is left", &squares, SweepBudget::Limits{419'999}, true},
        {"long edges over many scan lines, as a shape operation sees them", &specks, PathOps::operationLimits, true},
        {"fewer points than the sample: left to the sweep's own count", &few, perSweep(1), false},
    };
    for (const Case& c : cases) {
        SweepBudget ahead(c.limits);
        if (!c.refused) {
            EXPECT_NO_THROW(checkSweepAhead(*c.drawing, ahead)) << c.name;
            EXPECT_EQ(ahead.left(), c.limits.work) << c.name << ": no work is taken";
            continue;
        }
        EXPECT_THROW(checkSweepAhead(*c.drawing, ahead), TooMuchWork) << c.name;
        // What is refused ahead, the sweep's own count refuses too.
        SweepBudget own(c.limits);
        EXPECT_THROW(unite(*c.drawing, FillRule::evenOdd, own), TooMuchWork) << c.name;
    }

    std::stop_source stop;
    stop.request_stop();
    SweepBudget stopped(SweepBudget::unlimited, stop.get_token());
    EXPECT_THROW(checkSweepAhead(specks, stopped), Cancelled);
}

TEST(ClipperAdapterUniteFilledShapes, FilledAreaCountsEveryLoopWhateverItsWinding)
{
    SweepBudget budget(std::numeric_limits<std::uint64_t>::max());
    const Polyline bowTie = through({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    EXPECT_NEAR(bowTie.signedArea(), 0, 1e-12);
    EXPECT_NEAR(filledArea(bowTie, FillRule::nonZero, budget), 50, 1e-6);
    EXPECT_NEAR(filledArea(bowTie, FillRule::evenOdd, budget), 50, 1e-6);
    EXPECT_NEAR(filledArea(square(0, 0, 10, false), FillRule::nonZero, budget), 100, 1e-6);
    // Twice round: everything under non-zero, nothing under even-odd.
    Polyline twiceRound = square(0, 0, 10);
    twiceRound.points.insert(twiceRound.points.end(), twiceRound.points.begin(), twiceRound.points.end());
    EXPECT_NEAR(filledArea(twiceRound, FillRule::nonZero, budget), 100, 1e-6);
    EXPECT_NEAR(filledArea(twiceRound, FillRule::evenOdd, budget), 0, 1e-6);
    EXPECT_EQ(filledArea(Polyline{{{0, 0}, {10, 0}, {5, 0}}, true}, FillRule::nonZero, budget), 0);
    EXPECT_EQ(filledArea(Polyline{{{0, 0}, {10, 0}}, true}, FillRule::nonZero, budget), 0);
    EXPECT_THROW(filledArea(square(0, 0, 1e15), FillRule::nonZero, budget), Failure);
}

TEST(ClipperAdapterUniteShapes, NothingToUniteGivesNothingAndOutOfRangeFails)
{
    EXPECT_TRUE(uniteShapes({}).empty());
    EXPECT_TRUE(uniteShapes({{}, {Polyline{{{0, 0}, {1, 1}}, true}}}).empty());
    EXPECT_THROW(uniteShapes({{square(0, 0, 10)}, {square(0, 0, 1e15)}}), Failure);
}

} // namespace
} // namespace kc

namespace kc {
namespace {

using namespace ClipperAdapter;

TEST(ClipperAdapterStroke, BandsRoundEveryPolyline)
{
    struct Case {
        const char* name;
        std::vector<Polyline> polylines;
        double distance;
        std::size_t outlines;
        double area;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        // Outer edge: a square of 12 with round corners; inner edge: a sharp square of 8.
        {"closed square", {square(0, 0, 10)}, 1, 2, 144 - (4 - pi) - 64},
        {"open line", {Polyline{{{0, 0}, {10, 0}}, false}}, 1, 1, 20 + pi},
        {"closed polyline along one line", {Polyline{{{0, 0}, {5, 0}, {10, 0}}, true}}, 1, 1, 20 + pi},
        {"closed polyline of two points", {Polyline{{{0, 0}, {10, 0}}, true}}, 1, 1, 20 + pi},
        {"single point", {Polyline{{{3, 3}}, false}}, 2, 1, 4 * pi},
        {"no points", {Polyline{}}, 2, 0, 0},
        {"distance of 0", {square(0, 0, 10)}, 0, 0, 0},
        {"negative distance", {square(0, 0, 10)}, -1, 0, 0},
        {"distance that is not a number", {square(0, 0, 10)}, std::nan(""), 0, 0},
        {"infinite distance", {square(0, 0, 10)}, std::numeric_limits<double>::infinity(), 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<Polyline> band = stroke(c.polylines, c.distance);
        EXPECT_EQ(band.size(), c.outlines) << c.name;
        double area = 0;
        for (const Polyline& outline : band)
            area += outline.signedArea();
        EXPECT_NEAR(area, c.area, std::max(c.area * 0.005, 1e-9)) << c.name;
    }
}

TEST(ClipperAdapterStroke, RoundJoinsAreAsFineAsAFlattenedCurve)
{
    // Four quarter-circle curves of radius r flattened at 0.2 mm: 4 × trunc(1.7377 r / 0.2)
    // points, kept within 8 … 256.
    struct Case {
        double radius;
        std::size_t pointsPerTurn;
    };
    for (const Case& c : {Case{0.05, 8}, Case{1, 32}, Case{5, 172}, Case{7.4, 256}, Case{500, 256}}) {
        const std::vector<Polyline> disc = stroke({Polyline{{{0, 0}}, false}}, c.radius);
        ASSERT_EQ(disc.size(), 1u) << c.radius;
        EXPECT_LE(disc[0].points.size(), c.pointsPerTurn) << c.radius;
        EXPECT_GE(disc[0].points.size(), c.pointsPerTurn - 2) << c.radius;
    }
}

TEST(ClipperAdapterStroke, ABandBeyondTheRangeFails)
{
    EXPECT_THROW(stroke({square(0, 0, 10)}, 5e13), Failure);
    EXPECT_THROW(stroke({square(0, 0, 1e15)}, 1), Failure);
}

} // namespace
} // namespace kc
