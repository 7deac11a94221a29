/*
 * Checks how a picture is divided into jigsaw pieces and how the cut lines are drawn. Puzzle::grid
 * turns a wanted piece count into columns and rows, tabEdge draws one edge from a seeded
 * generator, and jigsawCuts returns lines made of such edges across the picture. pictureCuts puts
 * the border before those lines and shifts them to a rectangle. The same seed must give the same
 * points, which lets the cases compare with fixed numbers.
 */
#include "LaserCore/designs/Puzzle.h"

#include "DesignSamples.h"

#include <gtest/gtest.h>

using namespace kc;

namespace {

// An edge leaves out its start point, which is the end of the edge before it, so a line of n edges
// has 1 + 72n points.
constexpr std::size_t pointsPerEdge = 72;

void expectNear(Point2 actual, Point2 expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// The comparison is exact: a line that ends a rounding error short of the border or beyond it
// fails.
bool onBorder(Point2 p, const Rect& r)
{
    const bool insideX = p.x >= r.minX() && p.x <= r.maxX();
    const bool insideY = p.y >= r.minY() && p.y <= r.maxY();
    return (insideY && (p.x == r.minX() || p.x == r.maxX())) || (insideX && (p.y == r.minY() || p.y == r.maxY()));
}

} // namespace

TEST(Puzzle, Constants)
{
    EXPECT_EQ(Puzzle::pieceChoices(), (std::vector<int>{4, 6, 9, 12, 20, 30, 48, 100}));
    EXPECT_EQ(Puzzle::minPieceMM, 15.0);
}

TEST(Puzzle, GridChoice)
{
    // The grid follows the sheet's shape and may miss the count: 100 pieces over 300 × 200 become
    // 12 × 8 = 96. The 15 mm minimum caps it: for 500 pieces, 300 / 15 = 20 columns and 200 / 15 =
    // 13.3, so 13 rows. A count or side of zero or less gives a single piece.
    const struct {
        int pieces;
        double width;
        double height;
        Puzzle::Grid grid;
    } cases[] = {
        {100, 300, 200, {12, 8}},  {24, 300, 200, {6, 4}},    {48, 297, 210, {8, 6}},
        {500, 300, 200, {20, 13}}, {1000, 100, 100, {6, 6}},  {2, 100, 100, {1, 2}},
        {1, 300, 200, {1, 1}},     {0, 300, 200, {1, 1}},     {-5, 300, 200, {1, 1}},
        {100, 0, 200, {1, 1}},     {100, 300, 0, {1, 1}},     {100, -300, 200, {1, 1}},
    };
    for (const auto& c : cases) {
        const Puzzle::Grid grid = Puzzle::grid(c.pieces, c.width, c.height, Puzzle::minPieceMM);
        EXPECT_EQ(grid, c.grid) << c.pieces << " pieces over " << c.width << " × " << c.height << " gave "
                                << grid.cols << " × " << grid.rows;
    }
}

TEST(Puzzle, FirstEdgeOfSeedZero)
{
    Puzzle::Generator draws(0);
    EXPECT_NEAR(draws.next(), 0.078209, 1e-6);
    EXPECT_NEAR(draws.next(), 0.101699, 1e-6);
    EXPECT_NEAR(draws.next(), 0.605323, 1e-6);

    // The edge needs a fresh generator with the same seed, since draws has already moved on by
    // three numbers.
    Puzzle::Generator generator(0);
    const std::vector<Point2> edge = Puzzle::tabEdge(generator);
    EXPECT_EQ(generator.state(), 11166244414315200793ULL);
    EXPECT_EQ(generator.state(), draws.state()) << "an edge takes exactly three draws";
    ASSERT_EQ(edge.size(), pointsPerEdge);
    const struct {
        std::size_t number; // counted from 1
        Point2 point;
    } samples[] = {
        {1, {0.045468, 0.000122}}, {18, {0.396661, 0.085769}}, {36, {0.468136, 0.245056}},
        {54, {0.53961, 0.085769}}, {72, {1, 0}},
    };
    for (const auto& s : samples)
        expectNear(edge[s.number - 1], s.point, 1e-6, "point " + std::to_string(s.number));
}

TEST(Puzzle, TwelveByEightHas172Edges)
{
    const std::vector<Polyline> lines = Puzzle::jigsawCuts(300, 200, 12, 8, 42);
    // The lines between rows come first, 8 − 1 = 7 with 12 edges each, then the 12 − 1 = 11
    // between columns with 8 each: 84 + 88 = 172.
    ASSERT_EQ(lines.size(), 7u + 11u);
    std::size_t edges = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::size_t perLine = k < 7 ? 12 : 8;
        EXPECT_EQ(lines[k].points.size(), 1 + perLine * pointsPerEdge) << "line " << k;
        EXPECT_FALSE(lines[k].closed);
        edges += (lines[k].points.size() - 1) / pointsPerEdge;
    }
    EXPECT_EQ(edges, 172u);
    EXPECT_EQ(lines[0].points.front(), Point2(0, 25));
    EXPECT_EQ(lines[6].points.back(), Point2(300, 175));
    EXPECT_EQ(lines[7].points.front(), Point2(25, 0));
    EXPECT_EQ(lines[17].points.back(), Point2(275, 200));
}

TEST(Puzzle, OnePieceAndOneRow)
{
    const Rect rect(10, 20, 90, 60);
    const std::vector<Polyline> single = Puzzle::pictureCuts(rect, 1, 1, 7);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], (Polyline{{{10, 20}, {100, 20}, {100, 80}, {10, 80}}, true}));
    // The short form takes the side of a square, the pieces per side and the seed.
    EXPECT_TRUE(Puzzle::jigsawCuts(90, 1, 7).empty());
    EXPECT_TRUE(Puzzle::jigsawCuts(90, 60, 0, -2, 7).empty()) << "counts below 1 count as 1";

    // One row has no lines between rows, just the two between its three columns.
    const std::vector<Polyline> oneRow = Puzzle::jigsawCuts(90, 60, 3, 1, 7);
    ASSERT_EQ(oneRow.size(), 2u);
    for (const Polyline& line : oneRow)
        EXPECT_EQ(line.points.size(), 1 + pointsPerEdge) << "a single edge";
    EXPECT_EQ(oneRow[0].points.front(), Point2(30, 0));
    EXPECT_EQ(oneRow[1].points.back(), Point2(60, 60));
}

TEST(Puzzle, LinesRunBorderToBorder)
{
    const struct {
        Rect rect;
        int cols;
        int rows;
        std::uint64_t seed;
    } cases[] = {
        {Rect(0, 0, 300, 200), 12, 8, 0},
        {Rect(12.5, 7.25, 100, 70), 7, 3, 123456789},   // piece sizes that do not divide evenly
        {Rect(-40, 5, 297, 210), 8, 6, ~0ULL},
        {Rect(0, 0, 49, 49), 11, 22, 99},              // 49 ÷ 11 × 11 is not 49 in doubles
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << " × " << c.rows << " seed " << c.seed);
        const std::vector<Polyline> cuts = Puzzle::pictureCuts(c.rect, c.cols, c.rows, c.seed);
        const std::vector<Polyline> lines =
            Puzzle::jigsawCuts(c.rect.width, c.rect.height, c.cols, c.rows, c.seed);
        ASSERT_EQ(cuts.size(), lines.size() + 1);
        EXPECT_EQ(cuts[0].points.front(), Point2(c.rect.minX(), c.rect.minY())) << "the border comes first";
        EXPECT_TRUE(cuts[0].closed);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // The border is cuts[0], so each line sits one place later than in the plain list.
            const Polyline& line = cuts[k + 1];
            EXPECT_TRUE(onBorder(line.points.front(), c.rect)) << "line " << k;
            EXPECT_TRUE(onBorder(line.points.back(), c.rect)) << "line " << k;
            ASSERT_EQ(line.points.size(), lines[k].points.size());
            // Steps of 37 share no factor with the 72 points of an edge, so the samples fall on
            // different places of successive edges.
            for (std::size_t p = 0; p < line.points.size(); p += 37)
                expectNear(line.points[p], lines[k].points[p] + Point2(c.rect.minX(), c.rect.minY()), 1e-9,
                           "offset by the origin");
        }
    }
}

TEST(Puzzle, SeedDecidesTheTabsOnly)
{
    const std::vector<Polyline> a = Puzzle::jigsawCuts(120, 80, 4, 3, 5);
    EXPECT_EQ(Puzzle::jigsawCuts(120, 80, 4, 3, 5), a);
    const std::vector<Polyline> b = Puzzle::jigsawCuts(120, 80, 4, 3, 6);
    ASSERT_EQ(b.size(), a.size());
    EXPECT_NE(b, a);
    // The grid alone fixes where a line starts and ends on the border; the seed must not move
    // those points.
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(b[k].points.front(), a[k].points.front());
        EXPECT_EQ(b[k].points.back(), a[k].points.back());
    }
    EXPECT_EQ(Puzzle::jigsawCuts(120, 5, 5), Puzzle::jigsawCuts(120, 120, 5, 5, 5));
}
