/*
 * Checks how a stencil's loose middles are found and tied to the material around them. The first
 * tests take the geometry apart: counting islands, crossing outlines with a horizontal line,
 * clamping the bar width, and choosing the bars, compared corner by corner. `PathOps::stencil` is
 * then run as a whole and judged by exact outlines, by piece count and area, and by whether any
 * island is left. The last test puts the bridge search under a work budget.
 */
#include "LaserCore/vector/Stencil.h"

#include "LaserCore/base/UserError.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"
#include "LaserCore/vector/PathOps.h"
#include "tests/core/vector/OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stop_token>
#include <string>

namespace kc {
namespace {

using namespace fixtures;

// The text cases depend on the glyph shapes of the named font: a substitute with other outlines
// could change the island counts.
std::vector<Polyline> letters(const QString& text, const QString& font = QStringLiteral("LiberationSans"))
{
    return Shapes::text(text, font, 20, TextStyle{});
}

// Four concentric squares: two nested rings.
std::vector<Polyline> nestedRings()
{
    return {square(0, 0, 40), square(5, 5, 30), square(10, 10, 20), square(15, 15, 10)};
}

// The expected counts follow nesting depth: an outline is an island when an odd number of closed
// outlines surround it. The four concentric squares have depths 0, 1, 2 and 3, which makes two
// islands. An open polyline neither counts nor adds depth.
TEST(StencilIslands, CountTheMiddlesThatWouldFallOut)
{
    struct Case {
        const char* name;
        std::vector<Polyline> outlines;
        int islands;
    };
    const Case cases[] = {
        {"digit 8", PathOps::weld(letters(QStringLiteral("8"))), 2},
        {"letter O", PathOps::weld(letters(QStringLiteral("O"))), 1},
        {"letter L", PathOps::weld(letters(QStringLiteral("L"))), 0},
        {"four concentric squares", nestedRings(), 2},
        {"ring", ring(), 1},
        {"open polylines are not outlines", {square(0, 0, 20), line({5, 5}, {6, 6}), square(5, 5, 10)}, 1},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stencil::holeCount(c.outlines), c.islands) << c.name;
    // Islands are reported as indices into the input list, in ascending order.
    EXPECT_EQ(Stencil::holes(nestedRings()), (std::vector<int>{1, 3}));
}

TEST(StencilCrossings, AreHalfOpenSoAVertexOnTheLineCountsOnce)
{
    const std::vector<Point2> diamond{{0, 5}, {5, 0}, {10, 5}, {5, 10}};
    const std::vector<Point2> box{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // An edge owns its lower end but not its upper one. At y = 5 the two lower edges of the
    // diamond end on the line and do not count, while the two upper ones start there and give 0
    // and 10. The same rule makes the box cross at its bottom, y = 0, and not at its top, y = 10;
    // level edges add nothing.
    EXPECT_EQ(Stencil::crossings({diamond}, 5), (std::vector<double>{0, 10}));
    EXPECT_EQ(Stencil::crossings({box}, 0), (std::vector<double>{0, 10}));
    EXPECT_TRUE(Stencil::crossings({box}, 10).empty());
    // Crossings of all outlines come back merged into one ascending list, not grouped by outline.
    EXPECT_EQ(Stencil::crossings({box, diamond}, 2.5), (std::vector<double>{0, 2.5, 7.5, 10}));
}

TEST(StencilWidth, IsClampedIntoItsRange)
{
    struct Case {
        double asked;
        double used;
    };
    // The range is 0.5 to 5 mm. A value that is not a number compares false with both limits and
    // would slip through an ordinary clamp, so it has its own result, 1.5.
    for (const Case& c : {Case{0.2, 0.5}, Case{9, 5}, Case{std::numeric_limits<double>::quiet_NaN(), 1.5},
                          Case{2, 2}, Case{-std::numeric_limits<double>::infinity(), 0.5}}) {
        const std::vector<Polyline> bars = Stencil::bridges(ring(), c.asked, 1);
        ASSERT_EQ(bars.size(), 1u) << c.asked;
        // The ring's single bar stands upright, so the width of its bounds is the width of the
        // bar. For a sideways bar it would be the length.
        EXPECT_NEAR(Shapes::bounds(bars).width, c.used, 1e-9) << c.asked;
    }
}

// `bars` is compared in order, and corner by corner from the first, so an expected bar must start
// at the same corner as the real one and not merely cover the same area.
struct BridgeCase {
    std::string name;
    std::vector<Polyline> outlines;
    int perHole;
    std::vector<Polyline> bars;
};

class StencilBridges : public testing::TestWithParam<BridgeCase> {};

TEST_P(StencilBridges, ChooseTheBars)
{
    const BridgeCase& c = GetParam();
    const std::vector<Polyline> bars = Stencil::bridges(c.outlines, 1.5, c.perHole);
    ASSERT_EQ(bars.size(), c.bars.size()) << c.name;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        ASSERT_EQ(bars[i].points.size(), 4u) << c.name;
        EXPECT_TRUE(bars[i].closed) << c.name;
        EXPECT_GT(bars[i].signedArea(), 0) << c.name << ": bar " << i << " runs clockwise";
        for (std::size_t k = 0; k < 4; ++k) {
            // The margin has to stay far below 2.5e-7: that is how deep the sliver's bars reach
            // into their island, and a margin of 1e-6 could no longer tell whether they do.
            EXPECT_NEAR(bars[i].points[k].x, c.bars[i].points[k].x, 1e-9) << c.name << ": bar " << i << " corner " << k;
            EXPECT_NEAR(bars[i].points[k].y, c.bars[i].points[k].y, 1e-9) << c.name << ": bar " << i << " corner " << k;
        }
    }
}

// An island of 2 × 2 mm in a tall opening: 4 mm of gap left and right, 12 mm up and down.
std::vector<Polyline> tallOpening()
{
    return {rectangle(0, 0, 10, 26), rectangle(4, 12, 2, 2)};
}

// An island 5·10⁻⁷ mm wide: too narrow to bridge up or down.
std::vector<Polyline> sliver()
{
    return {square(0, 0, 20), rectangle(10, 5, 5e-7, 10)};
}

// Anticlockwise corners of a bar from its extents.
Polyline bar(double x0, double x1, double y0, double y1)
{
    return rectangle(x0, y0, x1 - x0, y1 - y0);
}

// Makes corner `first` the starting corner without changing the direction of travel. The sideways
// bars in the table need it with 1, as they start one corner later than the upright ones. `first`
// must not exceed the number of points.
Polyline fromFirst(Polyline outline, std::size_t first)
{
    std::rotate(outline.points.begin(), outline.points.begin() + static_cast<std::ptrdiff_t>(first), outline.points.end());
    return outline;
}

// The numbers for the ring: the island's top is at 15 and the outer edge at 20, so with 0.3 mm at
// either end the bar runs from 14.7 to 20.3, and 1.5 mm of width around x = 10 gives 9.25 to
// 10.75. In the tall opening the right gap goes from 6 to 10, hence 5.7 to 10.3. The sliver has
// only 5 mm above and below but about 10 mm at the sides, so it shows that a shorter way is passed
// over when the island is too narrow for it.
INSTANTIATE_TEST_SUITE_P(
    Table, StencilBridges,
    testing::Values(
        // Every way is 5 mm: up wins the vertical tie, and vertical the tie with horizontal. The
        // bar reaches 0.3 mm into the island and past the outer edge.
        BridgeCase{"ring, one bridge", ring(), 1, {bar(9.25, 10.75, 14.7, 20.3)}},
        BridgeCase{"ring, two bridges", ring(), 2,
                   {bar(9.25, 10.75, 14.7, 20.3), bar(9.25, 10.75, -0.3, 5.3)}},
        BridgeCase{"gaps up and down three times as long", tallOpening(), 1, {fromFirst(bar(5.7, 10.3, 12.25, 13.75), 1)}},
        BridgeCase{"a pair across the short way", tallOpening(), 2,
                   {fromFirst(bar(5.7, 10.3, 12.25, 13.75), 1), fromFirst(bar(-0.3, 4.3, 12.25, 13.75), 1)}},
        // The island is too thin to hold 0.3 mm of bar: it reaches half way in.
        BridgeCase{"a sliver is bridged sideways only", sliver(), 2,
                   {fromFirst(bar(10 + 2.5e-7, 20.3, 9.25, 10.75), 1), fromFirst(bar(-0.3, 10 + 2.5e-7, 9.25, 10.75), 1)}},
        BridgeCase{"no island, no bar", {square(0, 0, 10), square(20, 0, 10)}, 2, {}}),
    [](const testing::TestParamInfo<BridgeCase>& info) { return "case" + std::to_string(info.index); });

TEST(StencilCandidate, LooksUpwardsFromTheIslandsTop)
{
    std::vector<std::vector<Point2>> points;
    // The candidate search takes bare point lists, so the position in `points` is what identifies
    // an outline in the calls below.
    for (const Polyline& outline : ring())
        points.push_back(outline.points);
    const std::optional<Stencil::Candidate> up = Stencil::bridgeCandidate(points, 1, {1}, 1.5);
    ASSERT_TRUE(up.has_value());
    EXPECT_NEAR(up->minX, 9.25, 1e-9);
    EXPECT_NEAR(up->maxX, 10.75, 1e-9);
    EXPECT_NEAR(up->minY, 14.7, 1e-9);
    EXPECT_NEAR(up->maxY, 20.3, 1e-9);
    // The length is that of the gap alone, 15 to 20. The bar itself is 5.6 mm long because it
    // overlaps the material at both ends.
    EXPECT_NEAR(up->length, 5, 1e-9);
    EXPECT_TRUE(up->outside);
    // In two nested rings the inner island's bar lands on the outer island: not outside.
    std::vector<std::vector<Point2>> nested;
    for (const Polyline& outline : nestedRings())
        nested.push_back(outline.points);
    // Island 3 ends at y = 25 and the next outline up is at 30. The strip it lands on belongs to
    // island 1, which is itself loose until it gets a bar of its own.
    const std::optional<Stencil::Candidate> inner = Stencil::bridgeCandidate(nested, 3, {1, 3}, 1.5);
    ASSERT_TRUE(inner.has_value());
    EXPECT_NEAR(inner->length, 5, 1e-9);
    EXPECT_FALSE(inner->outside);
    // The outer square is no island: above its top there is nothing to tie it to.
    EXPECT_FALSE(Stencil::bridgeCandidate(points, 0, {1}, 1.5).has_value());
    // There are only two outlines, so index 7 does not exist; the search must answer with nothing
    // instead of reading past the end.
    EXPECT_FALSE(Stencil::bridgeCandidate(points, 7, {1}, 1.5).has_value());
}

// `text` is passed on to the stencil call. In the table it decides whether overlapping outlines
// are expected to come back welded.
struct StencilCase {
    std::string name;
    std::vector<Polyline> input;
    int perHole;
    bool text;
    std::vector<Polyline> expected;
};

class Stencils : public testing::TestWithParam<StencilCase> {};

TEST_P(Stencils, ComeBackAsTheyShould)
{
    const StencilCase& c = GetParam();
    EXPECT_EQ(PathOps::stencil(c.input, 1.5, c.perHole, c.text), c.expected) << c.name;
}

// Placed at y = 40, well clear of the small squares it is combined with, so that it cannot touch
// them.
const Polyline openLine = line({0, 40}, {10, 40});
// Two overlapping squares, neither's first point inside the other: no island.
const std::vector<Polyline> overlapping{square(0, 0, 10), square(5, -5, 10)};

// Works on its own copy and appends at the end: wherever the open line stood in the input, the
// result lists it after the closed outlines.
std::vector<Polyline> withOpenLine(std::vector<Polyline> outlines)
{
    outlines.push_back(openLine);
    return outlines;
}

// Two expectations are built with `PathOps` itself, because the order and starting point of its
// outlines are its own affair and an exact comparison depends on both. A closed polyline of two
// points encloses nothing and counts as no outline. In the last case the huge square empties the
// whole result, including the small square that could have been represented.
INSTANTIATE_TEST_SUITE_P(
    Table, Stencils,
    testing::Values(
        StencilCase{"no closed outline comes back unchanged", {openLine, Polyline{{{0, 0}, {1, 1}}, true}}, 2, false,
                    {openLine, Polyline{{{0, 0}, {1, 1}}, true}}},
        StencilCase{"no island: normalised, open line after", {openLine, square(0, 0, 10, false)}, 2, false,
                    withOpenLine(PathOps::subtract({square(0, 0, 10, false)}, {}))},
        StencilCase{"no island in text: welded, open line after", withOpenLine(overlapping), 2, true,
                    withOpenLine(PathOps::weld(overlapping))},
        StencilCase{"a shape the clipper cannot represent gives nothing", {square(0, 0, 1e15), square(1, 1, 1)}, 2,
                    false, {}}),
    [](const testing::TestParamInfo<StencilCase>& info) { return "case" + std::to_string(info.index); });

TEST(StencilResult, TheRingStaysOnePieceWithOneBridgeAndFallsInTwoWithTwo)
{
    struct Case {
        int perHole;
        std::size_t outlines;
    };
    // One bar turns the ring-shaped opening into a C, still a single outline without an island. A
    // second bar opposite cuts the C into a left and a right half.
    for (const Case& c : {Case{1, 1}, Case{2, 2}}) {
        const std::vector<Polyline> result = PathOps::stencil(ring(), 1.5, c.perHole, false);
        EXPECT_EQ(result.size(), c.outlines) << c.perHole;
        EXPECT_EQ(closedCount(result), c.outlines) << c.perHole;
        // The opening is cut where the bar was; the island and the material outside stay.
        EXPECT_FALSE(covers(result, {10, 17.5})) << c.perHole;
        // This point is in the left part of the opening, away from the upright bars, so it stays
        // cut out with one bar as well as with two.
        EXPECT_TRUE(covers(result, {2.5, 10})) << c.perHole;
        EXPECT_FALSE(covers(result, {10, 10})) << c.perHole;
        // The opening measures 20 × 20 - 10 × 10 = 300 mm². Each bar takes 1.5 × 5 = 7.5 from it,
        // leaving 292.5 or 285; the 0.3 mm overlaps lie outside the opening and take nothing.
        EXPECT_NEAR(totalArea(result), 300 - c.perHole * 1.5 * 5, 1e-6) << c.perHole;
    }
}

TEST(StencilResult, LeavesNoIslandBehind)
{
    struct Case {
        const char* name;
        std::vector<Polyline> outlines;
        bool text;
    };
    const Case cases[] = {
        {"ring", ring(), false},
        {"BOB in bold", letters(QStringLiteral("BOB"), QStringLiteral("LiberationSans-Bold")), true},
        {"two nested rings", nestedRings(), false},
    };
    for (const Case& c : cases) {
        for (const int perHole : {1, 2}) {
            // Text is welded before its islands are sought, so the count beforehand has to be made
            // on the welded outlines too. The check on the next line makes sure there was an
            // island to begin with; without one the test would pass having proved nothing.
            const std::vector<Polyline> before = c.text ? PathOps::weld(c.outlines) : c.outlines;
            ASSERT_GT(Stencil::holeCount(before), 0) << c.name;
            const std::vector<Polyline> result = PathOps::stencil(c.outlines, 1.5, perHole, c.text);
            EXPECT_FALSE(result.empty()) << c.name;
            // For the nested rings this needs both islands tied: the inner one to the outer
            // island, and that one to the material outside.
            EXPECT_EQ(Stencil::holeCount(result), 0) << c.name << ", " << perHole << " per island";
        }
    }
}

// Within a budget the bridge search is counted before it starts (every island looks along lines
// through every point), its stop ends it, and with enough work it finds the bars it always found.
TEST(StencilBridges, ABudgetCountsTheSearchAndItsStopEndsIt)
{
    std::vector<Polyline> framed{Polyline{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true}};
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 20; ++column) {
            // The 3 mm squares sit 5 mm apart from start to start and span 1 to 99, so they leave
            // 2 mm between neighbours and 1 mm to the frame. None touches or contains another,
            // which makes each of the 400 an island of its own.
            const double x = 5 * column + 1, y = 5 * row + 1;
            framed.push_back(Polyline{{{x, y}, {x + 3, y}, {x + 3, y + 3}, {x, y + 3}}, true});
        }
    }
    // 400 islands, each looking along 12 lines through 1 604 points: about 480 000 units of work.
    ClipperAdapter::SweepBudget small(100000);
    EXPECT_THROW(Stencil::bridges(framed, 1.5, 2, small), ClipperAdapter::TooMuchWork);

    std::stop_source stop;
    stop.request_stop();
    // Unlimited work, so that the stop requested beforehand is what ends the search and not the
    // budget.
    ClipperAdapter::SweepBudget stopped(ClipperAdapter::SweepBudget::unlimited, stop.get_token());
    EXPECT_THROW(Stencil::bridges(framed, 1.5, 2, stopped), Cancelled);

    ClipperAdapter::SweepBudget enough(ClipperAdapter::SweepBudget::unlimited);
    EXPECT_EQ(Stencil::bridges(framed, 1.5, 2, enough), Stencil::bridges(framed, 1.5, 2));
    // Without this the equality above would also hold if both calls found no bars at all.
    EXPECT_FALSE(Stencil::bridges(framed, 1.5, 2).empty());
}

} // namespace
} // namespace kc
