/*
 * Exercises the tracer that turns a grid of filled and empty cells into one closed outline. The
 * column and row boundaries give the coordinates, a rule says which cells are material, and the
 * kerf moves each edge away from the material. Tracing runs anticlockwise, follows a single loop
 * and ends at the lowest, then leftmost, material corner. Where no such loop exists, the result is
 * an open polyline without points.
 */
#include "LaserCore/designs/CellGrid.h"

#include "DesignSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

using namespace kc;

namespace {

// A rule from a picture of the grid, top row first: '#' is material.
CellGrid::Rule cells(std::vector<std::string> rows)
{
    // Row 0 is the bottom row while the picture is written top first, so {"##", ".#"} leaves the
    // lower left cell empty.
    std::reverse(rows.begin(), rows.end());
    return [rows](int column, int row) {
        // Also tests the caller: the tracer must check the grid's limits itself and never ask the
        // rule about a neighbour outside.
        EXPECT_TRUE(row >= 0 && row < int(rows.size()) && column >= 0 && column < int(rows[row].size()))
            << "asked for cell (" << column << ", " << row << ") outside the grid";
        return rows.at(std::size_t(row)).at(std::size_t(column)) == '#';
    };
}

CellGrid::Rule all() { return [](int, int) { return true; }; }

} // namespace

TEST(CellGrid, Outlines)
{
    const std::vector<double> xs{0, 10, 25}, ys{0, 4, 9};
    const struct {
        const char* what;
        std::vector<double> xs;
        std::vector<double> ys;
        double kerfX;
        double kerfY;
        CellGrid::Rule filled;
        // Compared as a whole list, so the starting point and the order matter as much as the
        // positions. With kerf 0.4 and 0.05 the inner corner (10, 4) becomes (9.6, 3.95), because
        // the material lies to its right and above.
        std::vector<Point2> points;
    } cases[] = {
        {"all filled: four corners from the lower right", {0, 10, 25}, {0, 4, 9}, 0.4, 0.05, all(),
         {{25.4, -0.05}, {25.4, 9.05}, {-0.4, 9.05}, {-0.4, -0.05}}},
        {"collinear boundaries add nothing", {0, 1, 2, 3, 4, 5}, {0, 2, 4, 6}, 0, 0, all(),
         {{5, 0}, {5, 6}, {0, 6}, {0, 0}}},
        {"empty lower left moves the start", xs, ys, 0, 0, cells({"##", ".#"}),
         {{25, 0}, {25, 9}, {0, 9}, {0, 4}, {10, 4}, {10, 0}}},
        {"kerf grows every edge outward", xs, ys, 0.4, 0.05, cells({"##", ".#"}),
         {{25.4, -0.05}, {25.4, 9.05}, {-0.4, 9.05}, {-0.4, 3.95}, {9.6, 3.95}, {9.6, -0.05}}},
        {"a notch in the top edge", {0, 3, 6, 9}, {0, 5, 7}, 0, 0, cells({"#.#", "###"}),
         {{9, 0}, {9, 7}, {6, 7}, {6, 5}, {3, 5}, {3, 7}, {0, 7}, {0, 0}}},
        {"an enclosed empty cell makes no hole", {0, 1, 2, 3}, {0, 1, 2, 3}, 0, 0, cells({"###", "#.#", "###"}),
         {{3, 0}, {3, 3}, {0, 3}, {0, 0}}},
        {"cells meeting at a corner: only the loop through the start", {0, 1, 2}, {0, 1, 2}, 0, 0,
         cells({"#.", ".#"}), {{2, 0}, {2, 1}, {1, 1}, {1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Polyline outline = CellGrid::traceCells(c.xs, c.ys, c.kerfX, c.kerfY, c.filled);
        EXPECT_TRUE(outline.closed);
        EXPECT_EQ(outline.points, c.points);
        EXPECT_GT(outline.signedArea(), 0) << "anticlockwise";
    }
}

TEST(CellGrid, WithoutKerfEveryPointIsAGridVertex)
{
    // A wall with crenels on top and finger joints down both sides.
    const std::vector<double> xs{0, 3, 8, 13, 18, 23, 26};
    const std::vector<double> ys{0, 5, 10, 15, 20, 24};
    const CellGrid::Rule wall = [](int column, int row) {
        const bool side = column == 0 || column == 5;
        // The side columns hold material only in rows 1 and 3, which makes the finger joints. In
        // the top row only columns 1 and 3 stand up as merlons.
        if (side)
            return row % 2 == 1 && row < 4;
        if (row == 4)
            return column % 2 == 1;
        return true;
    };
    const Polyline outline = CellGrid::traceCells(xs, ys, 0, 0, wall);
    ASSERT_TRUE(outline.closed);
    EXPECT_GT(outline.points.size(), 4u);
    // Exact lookup of doubles works here only because a kerf of 0 leaves the boundary values
    // unchanged.
    const std::set<double> columns(xs.begin(), xs.end()), rows(ys.begin(), ys.end());
    for (const Point2& p : outline.points) {
        EXPECT_TRUE(columns.count(p.x) && rows.count(p.y)) << p.x << ", " << p.y;
    }
    for (std::size_t k = 0; k < outline.points.size(); ++k) {
        const Point2 a = outline.points[k];
        // The modulo brings in the closing edge from the last point back to the first.
        const Point2 b = outline.points[(k + 1) % outline.points.size()];
        EXPECT_TRUE(a.x == b.x || a.y == b.y) << "edges run along the grid";
    }
    // Cell (0, 0) is empty, so the lowest material starts at x = 3 and not at 0.
    EXPECT_EQ(outline.points.back(), Point2(3, 0)) << "ends at the lowest, then leftmost, material corner";
}

TEST(CellGrid, DegenerateGridsGiveNoOutline)
{
    const struct {
        const char* what;
        std::vector<double> xs;
        std::vector<double> ys;
        CellGrid::Rule filled;
    } cases[] = {
        {"no filled cell", {0, 1, 2}, {0, 1}, [](int, int) { return false; }},
        {"one column boundary", {0}, {0, 1, 2}, all()},
        {"no row boundary", {0, 1}, {}, all()},
        // The second cell steals the first one's top edge, and the walk circles it for ever.
        {"a loop that never returns to its start", {0, 1, 2}, {0, 1, 2}, cells({".#", "#."})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A kerf is passed on purpose: it must not produce points where there is no outline.
        const Polyline outline = CellGrid::traceCells(c.xs, c.ys, 0.4, 0.05, c.filled);
        EXPECT_FALSE(outline.closed);
        EXPECT_TRUE(outline.points.empty());
    }
}
