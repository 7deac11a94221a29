#include "LaserCore/vector/PathOps.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/vector/Stencil.h"
#include "tests/core/vector/OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

namespace kc {
namespace {

using namespace fixtures;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Every result outline is closed, has no repeated end point and at least three points.
void expectClosedOutlines(const std::vector<Polyline>& outlines, const std::string& what)
{
    for (const Polyline& outline : outlines) {
        EXPECT_TRUE(outline.closed) << what;
        ASSERT_GE(outline.points.size(), 3u) << what;
        EXPECT_NE(outline.points.front(), outline.points.back()) << what;
    }
}

struct AreaCase {
    std::string name;
    std::function<std::vector<Polyline>()> operation;
    std::size_t closedOutlines;
    double area;
    std::vector<Polyline> trailingOpen; // open polylines expected after the closed ones, in order
    std::vector<Point2> inside;
    std::vector<Point2> outside;
};

class PathOpsAreas : public testing::TestWithParam<AreaCase> {};

TEST_P(PathOpsAreas, GiveTheExpectedArea)
{
    const AreaCase& c = GetParam();
    const std::vector<Polyline> result = c.operation();
    ASSERT_EQ(result.size(), c.closedOutlines + c.trailingOpen.size()) << c.name;
    const std::vector<Polyline> closed(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(c.closedOutlines));
    expectClosedOutlines(closed, c.name);
    EXPECT_NEAR(totalArea(closed), c.area, 1e-6) << c.name;
    for (std::size_t i = 0; i < c.trailingOpen.size(); ++i)
        EXPECT_EQ(result[c.closedOutlines + i], c.trailingOpen[i]) << c.name;
    for (const Point2& point : c.inside)
        EXPECT_TRUE(covers(closed, point)) << c.name << " at " << point.x << ", " << point.y;
    for (const Point2& point : c.outside)
        EXPECT_FALSE(covers(closed, point)) << c.name << " at " << point.x << ", " << point.y;
}

const Polyline openLine = line({0, 30}, {10, 30});
const Polyline otherLine = line({0, 40}, {10, 45});

INSTANTIATE_TEST_SUITE_P(
    Table, PathOpsAreas,
    testing::Values(
        AreaCase{"weld merges overlapping squares, open line after",
                 [] { return PathOps::weld({openLine, square(0, 0, 10), square(5, 5, 10)}); },
                 1, 175, {openLine}, {{12, 12}}, {{12, 2}}},
        AreaCase{"weld swallows an inner outline drawn the same way",
                 [] { return PathOps::weld(ring()); }, 1, 400, {}, {{10, 10}}, {}},
        AreaCase{"weld keeps an inner outline drawn the other way as a hole",
                 [] { return PathOps::weld({square(0, 0, 20), square(5, 5, 10, false)}); },
                 2, 300, {}, {{2, 2}}, {{10, 10}}},
        AreaCase{"unite keeps an inner outline drawn the same way as a hole",
                 [] { return PathOps::unite({ring()}); }, 2, 300, {}, {{2, 2}}, {{10, 10}}},
        AreaCase{"unite passes through shapes without closed outlines",
                 [] { return PathOps::unite({{square(0, 0, 10)}, {openLine}, {square(20, 0, 10), otherLine}}); },
                 2, 200, {openLine, otherLine}, {{5, 5}, {25, 5}}, {{15, 5}}},
        AreaCase{"unite of overlapping shapes",
                 [] { return PathOps::unite({{square(0, 0, 10)}, {square(5, 0, 10)}}); }, 1, 150, {}, {{12, 5}}, {}},
        AreaCase{"subtract with no others normalises: holes kept, open lines gone",
                 [] { return PathOps::subtract({square(0, 0, 20), openLine, square(5, 5, 10)}, {}); },
                 2, 300, {}, {{2, 2}}, {{10, 10}}},
        AreaCase{"subtract cuts each other shape out",
                 [] { return PathOps::subtract({square(0, 0, 20)}, {{square(15, 0, 10)}, {openLine}, {square(0, 15, 10)}}); },
                 1, 300, {}, {{2, 2}}, {{17, 2}, {2, 17}}},
        AreaCase{"subtract of a base without area is nothing",
                 [] { return PathOps::subtract({openLine}, {{square(0, 0, 10)}}); }, 0, 0, {}, {}, {}},
        AreaCase{"intersect of disjoint squares is nothing",
                 [] { return PathOps::intersect({{square(0, 0, 10)}, {square(20, 0, 10)}}); }, 0, 0, {}, {}, {}},
        AreaCase{"intersect keeps the common area, shapes without area left out",
                 [] { return PathOps::intersect({{square(0, 0, 10)}, {openLine}, {square(5, 5, 10)}}); },
                 1, 25, {}, {{7, 7}}, {{2, 2}}},
        AreaCase{"intersect of one shape is its normalised area",
                 [] { return PathOps::intersect({ring()}); }, 2, 300, {}, {{2, 2}}, {{10, 10}}},
        AreaCase{"inset by 0 gives the normalised area",
                 [] { return PathOps::inset(ring(), 0); }, 2, 300, {}, {{2, 2}}, {{10, 10}}},
        AreaCase{"inset by a negative distance gives the normalised area",
                 [] { return PathOps::inset(ring(), -2); }, 2, 300, {}, {}, {}},
        AreaCase{"inset by NaN gives the normalised area",
                 [] { return PathOps::inset(ring(), nan); }, 2, 300, {}, {}, {}},
        AreaCase{"inset of a 10 mm square by 1 mm is an 8 mm square with sharp corners",
                 [] { return PathOps::inset({square(0, 0, 10)}, 1); }, 1, 64, {},
                 {{1.001, 1.001}, {8.999, 8.999}, {1.001, 8.999}}, {{0.999, 5}, {9.001, 5}}},
        AreaCase{"inset by an infinite distance leaves nothing",
                 [] { return PathOps::inset({square(0, 0, 10)}, infinity); }, 0, 0, {}, {}, {}},
        AreaCase{"outline with a distance that is not a number is the fill alone",
                 [] { return PathOps::outline({square(0, 0, 10), openLine}, nan, true); }, 1, 100, {}, {}, {}},
        AreaCase{"outline with a negative distance is the fill alone",
                 [] { return PathOps::outline({square(0, 0, 10)}, -1, true); }, 1, 100, {}, {}, {}},
        AreaCase{"outline with an infinite distance is the fill alone",
                 [] { return PathOps::outline({square(0, 0, 10)}, infinity, false); }, 1, 100, {}, {}, {}},
        AreaCase{"outline of an empty list is empty", [] { return PathOps::outline({}, 2, true); }, 0, 0, {}, {}, {}},
        AreaCase{"weld of a shape the clipper cannot represent is nothing",
                 [] { return PathOps::weld({square(0, 0, 1e15), openLine}); }, 0, 0, {}, {}, {}},
        AreaCase{"unite of a shape the clipper cannot represent is nothing",
                 [] { return PathOps::unite({{square(0, 0, 10)}, {square(1e15, 0, 10)}}); }, 0, 0, {}, {}, {}},
        AreaCase{"subtract with a cutter the clipper cannot represent is nothing",
                 [] { return PathOps::subtract({square(0, 0, 10)}, {{square(-1e15, 0, 10)}}); }, 0, 0, {}, {}, {}},
        AreaCase{"intersect of a shape the clipper cannot represent is nothing",
                 [] { return PathOps::intersect({{square(0, 0, 1e15)}, {square(0, 0, 10)}}); }, 0, 0, {}, {}, {}},
        AreaCase{"inset of a shape the clipper cannot represent is nothing",
                 [] { return PathOps::inset({square(0, 1e15, 10)}, 1); }, 0, 0, {}, {}, {}},
        AreaCase{"outline of a line the clipper cannot represent is nothing",
                 [] { return PathOps::outline({line({0, 0}, {1e15, 0})}, 1, true); }, 0, 0, {}, {}, {}},
        AreaCase{"outline whose band would leave the clipper's range is nothing",
                 [] { return PathOps::outline({square(0, 0, 10)}, 5e13, true); }, 0, 0, {}, {}, {}},
        AreaCase{"points that are not numbers are left out",
                 [] {
                     Polyline withHoles = square(0, 0, 10);
                     withHoles.points.insert(withHoles.points.begin() + 1, Point2(nan, 4));
                     return PathOps::weld({withHoles});
                 },
                 1, 100, {}, {}, {}}),
    [](const testing::TestParamInfo<AreaCase>& info) { return "case" + std::to_string(info.index); });

TEST(PathOps, WeldOfOnlyOpenPolylinesReturnsThemUnchanged)
{
    const std::vector<Polyline> input{openLine, otherLine, Polyline{{{1, 1}, {2, 2}}, true}};
    EXPECT_EQ(PathOps::weld(input), input);
}

TEST(PathOps, UniteOfShapesWithoutAreaJoinsThemUnchanged)
{
    const Polyline degenerate{{{1, 1}, {2, 2}}, true};
    const std::vector<Polyline> expected{openLine, degenerate, otherLine};
    EXPECT_EQ(PathOps::unite({{openLine, degenerate}, {}, {otherLine}}), expected);
}

TEST(PathOps, OutlineOfAnOpenLineIsAStadium)
{
    const double length = 20, d = 2;
    const std::vector<Polyline> result = PathOps::outline({line({10, 10}, {10 + length, 10})}, d, true);
    ASSERT_EQ(result.size(), 1u);
    expectClosedOutlines(result, "stadium");
    const double exact = 2 * d * length + std::numbers::pi * d * d;
    EXPECT_NEAR(result[0].signedArea(), exact, exact * 0.005);
    const Rect box = Shapes::bounds(result);
    EXPECT_NEAR(box.width, length + 2 * d, 1e-3);
    EXPECT_NEAR(box.height, 2 * d, 1e-3);
    // Round ends: the corners of the bounding box are not covered.
    EXPECT_FALSE(covers(result, {box.minX() + 0.2, box.minY() + 0.2}));
    EXPECT_TRUE(covers(result, {box.minX() + 0.2, 10}));
}

struct OutlineFilterCase {
    std::string name;
    std::vector<Polyline> input;
    double distance;
    bool holes;
    std::size_t outlines;
    std::vector<Point2> inside;
    std::vector<Point2> outside;
};

// The ring with its hole drawn the other way round, a hole under either fill rule.
std::vector<Polyline> holedSquare()
{
    return {square(0, 0, 20), square(5, 5, 10, false)};
}

class PathOpsOutlineFilter : public testing::TestWithParam<OutlineFilterCase> {};

TEST_P(PathOpsOutlineFilter, KeepsTheOutlinesItShould)
{
    const OutlineFilterCase& c = GetParam();
    const std::vector<Polyline> result = PathOps::outline(c.input, c.distance, c.holes);
    expectClosedOutlines(result, c.name);
    EXPECT_EQ(result.size(), c.outlines) << c.name;
    for (const Point2& point : c.inside)
        EXPECT_TRUE(covers(result, point)) << c.name << " at " << point.x << ", " << point.y;
    for (const Point2& point : c.outside)
        EXPECT_FALSE(covers(result, point)) << c.name << " at " << point.x << ", " << point.y;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathOpsOutlineFilter,
    testing::Values(
        // The band of 1 mm leaves a hole of 8 × 8 mm inside the ring: a real hole.
        OutlineFilterCase{"ring, holes kept", holedSquare(), 1, true, 2, {{5, 5}, {-0.5, 10}}, {{10, 10}}},
        OutlineFilterCase{"ring, holes dropped", holedSquare(), 1, false, 1, {{10, 10}, {-0.5, 10}}, {}},
        // Filled under the non-zero rule, an inner outline drawn the same way is no hole.
        OutlineFilterCase{"inner outline drawn the same way", ring(), 1, true, 1, {{10, 10}}, {}},
        // A 3 mm hole narrowed by 0.6 mm on each side leaves 1.8 × 1.8 mm = 3.24 mm²: a speck.
        OutlineFilterCase{"speck of a hole dropped",
                          {square(0, 0, 20), square(8.5, 8.5, 3, false)}, 0.6, true, 1, {{10, 10}}, {}},
        OutlineFilterCase{"speck dropped, real hole kept",
                          {square(0, 0, 40), square(5, 5, 3, false), square(20, 20, 10, false)}, 0.6, true, 2,
                          {{6.5, 6.5}}, {{25, 25}}},
        OutlineFilterCase{"open lines take part", {line({0, 0}, {10, 0}), line({0, 20}, {10, 20})}, 1, true, 2,
                          {{5, 0.9}, {5, 20.9}}, {{5, 10}}}),
    [](const testing::TestParamInfo<OutlineFilterCase>& info) { return "case" + std::to_string(info.index); });

TEST(PathOps, WindingTestCountsTheLowerEdgeAndNotTheUpperOne)
{
    const Polyline outline = square(0, 0, 10);
    struct Case {
        Point2 point;
        int winding;
    };
    for (const Case& c : {Case{{5, 0}, 1}, Case{{5, 10}, 0}, Case{{5, 5}, 1}, Case{{0, 5}, 1}, Case{{10, 5}, 0},
                          Case{{-1, 5}, 0}, Case{{5, 11}, 0}})
        EXPECT_EQ(PathOps::windingNumber(c.point, outline), c.winding) << c.point.x << ", " << c.point.y;
    EXPECT_EQ(PathOps::windingNumber({5, 5}, square(0, 0, 10, false)), -1);
    EXPECT_DOUBLE_EQ(PathOps::signedArea(square(0, 0, 10, false)), -100);
    EXPECT_DOUBLE_EQ(PathOps::signedArea(Polyline{}), 0);
}

// A traced contour: 1 000 vertices round a circle of 30 mm with a ragged edge.
Polyline tracedShape()
{
    Polyline outline;
    outline.closed = true;
    constexpr int vertices = 1000;
    for (int i = 0; i < vertices; ++i) {
        const double angle = 2 * std::numbers::pi * i / vertices;
        const double radius = 30 + 1.2 * std::sin(37 * angle) + 0.8 * ((i * 7919) % 13 - 6) / 6.0;
        outline.points.emplace_back(50 + radius * std::cos(angle), 50 + radius * std::sin(angle));
    }
    return outline;
}

TEST(PathOps, RoundJoinsStayWithinTheirPointBudget)
{
    // The outline at 5 mm: every convex corner gets a round join. At Clipper's default precision
    // the result holds about 24 000 points; the surviving vertices alone are several hundred.
    const std::vector<Polyline> result = PathOps::outline({tracedShape()}, 5, true);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_LT(pointCount(result), 2000u);
}


// Bars across and up, each across crossing each up: (bars / 2)² × 4 crossings of edges.
std::vector<Polyline> lattice(int bars, double size)
{
    std::vector<Polyline> outlines;
    const int each = bars / 2;
    for (int i = 0; i < each; ++i) {
        const double at = size * (i + 0.25) / each;
        const double width = 0.3 * size / each;
        outlines.push_back(rectangle(0, at, size, width));
        outlines.push_back(rectangle(at, 0, width, size));
    }
    return outlines;
}

TEST(PathOps, WithinABudgetTheOperationsGiveTheSameOutlines)
{
    using Budget = ClipperAdapter::SweepBudget;
    const std::vector<Polyline> text = {square(0, 0, 10), square(2, 2, 6, false), square(5, 5, 10), line({0, 0}, {30, 3})};
    const std::vector<std::vector<Polyline>> shapes = {ring(), {square(5, 5, 20)}, lattice(20, 30), {line({1, 1}, {2, 2})}};
    struct Case {
        const char* name;
        std::function<std::vector<Polyline>()> plain;
        std::function<std::vector<Polyline>(Budget&)> within;
    };
    const Case cases[] = {
        {"weld", [&] { return PathOps::weld(text); }, [&](Budget& b) { return PathOps::weld(text, b); }},
        {"unite", [&] { return PathOps::unite(shapes); }, [&](Budget& b) { return PathOps::unite(shapes, b); }},
        {"subtract", [&] { return PathOps::subtract(shapes[2], {shapes[0], shapes[1]}); },
         [&](Budget& b) { return PathOps::subtract(shapes[2], {shapes[0], shapes[1]}, b); }},
        {"intersect", [&] { return PathOps::intersect(shapes); }, [&](Budget& b) { return PathOps::intersect(shapes, b); }},
        {"outline", [&] { return PathOps::outline(shapes[2], 1.5, true); },
         [&](Budget& b) { return PathOps::outline(shapes[2], 1.5, true, b); }},
        {"stencil", [&] { return PathOps::stencil(ring(), 1.5, 2, false); },
         [&](Budget& b) { return PathOps::stencil(ring(), 1.5, 2, false, b); }},
    };
    for (const Case& c : cases) {
        Budget budget(PathOps::operationLimits);
        EXPECT_EQ(c.within(budget), c.plain()) << c.name;
    }
}

TEST(PathOps, WithinABudgetCrossingHeavyShapesAreRefusedAndAStopEndsTheWork)
{
    using Budget = ClipperAdapter::SweepBudget;
    // 400 bars: 160 000 crossings of edges in one sweep, past what the limits below allow.
    const std::vector<std::vector<Polyline>> lattices = {lattice(400, 100), lattice(400, 101)};
    Budget::Limits limits = PathOps::operationLimits;
    limits.crossingsPerSweep = 100'000;
    Budget tight(limits);
    EXPECT_THROW(PathOps::unite(lattices, tight), ClipperAdapter::TooMuchWork);
    Budget outlineBudget(limits);
    EXPECT_THROW(PathOps::outline(lattices[0], 2, true, outlineBudget), ClipperAdapter::TooMuchWork);

    std::stop_source stop;
    stop.request_stop();
    Budget stopped(PathOps::operationLimits, stop.get_token());
    EXPECT_THROW(PathOps::unite(lattices, stopped), Cancelled);
    Budget stoppedStencil(PathOps::operationLimits, stop.get_token());
    EXPECT_THROW(PathOps::stencil(ring(), 1.5, 2, false, stoppedStencil), Cancelled);
}

} // namespace
} // namespace kc
