#include "LaserCore/vector/BreakApart.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/vector/BoxedOutline.h"
#include "LaserCore/vector/PathOps.h"
#include "tests/core/vector/OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>

namespace kc {

inline void PrintTo(const Polyline& outline, std::ostream* out)
{
    *out << (outline.closed ? "closed[" : "open[");
    for (const Point2& p : outline.points)
        *out << " (" << p.x << ", " << p.y << ")";
    *out << " ]";
}

namespace {

using namespace fixtures;
using Pieces = std::vector<std::vector<Polyline>>;

struct BreakApartCase {
    std::string name;
    std::vector<Polyline> input;
    Pieces expected;
};

class BreakApart : public testing::TestWithParam<BreakApartCase> {};

TEST_P(BreakApart, GivesThePiecesInReadingOrder)
{
    const BreakApartCase& c = GetParam();
    EXPECT_EQ(Shapes::breakApart(c.input), c.expected) << c.name;
}

const Polyline outer = square(0, 0, 20);
const Polyline hole = square(5, 5, 10, false);
const Polyline island = square(8, 8, 4);
const Polyline openLine = line({0, -5}, {20, -5});

INSTANTIATE_TEST_SUITE_P(
    Table, BreakApart,
    testing::Values(
        BreakApartCase{"ring: outer first, then its hole", {hole, outer}, {{outer, hole}}},
        BreakApartCase{"island inside the hole is a piece of its own", {island, outer, hole}, {{outer, hole}, {island}}},
        BreakApartCase{"tops 0.3 mm apart share a row, read left to right",
                       {square(20, 0.3, 10), square(0, 0, 10)}, {{square(0, 0, 10)}, {square(20, 0.3, 10)}}},
        BreakApartCase{"tops 1 mm apart: the higher one first, wherever it lies",
                       {square(0, 0, 10), square(20, 1, 10)}, {{square(20, 1, 10)}, {square(0, 0, 10)}}},
        BreakApartCase{"an open line is a piece of its own", {openLine, outer}, {{outer}, {openLine}}},
        BreakApartCase{"degenerate polylines are dropped",
                       {Polyline{{{0, 0}, {1, 1}}, true}, Polyline{{{0, 0}}, false}, outer}, {{outer}}},
        BreakApartCase{"equal outlines never hold each other", {outer, outer}, {{outer}, {outer}}},
        BreakApartCase{"empty list", {}, {}}),
    [](const testing::TestParamInfo<BreakApartCase>& info) { return "case" + std::to_string(info.index); });

TEST(BreakApartOrder, TopsThatChainWithinHalfAMillimetreSortTheSameWayEveryRun)
{
    // Tops step by 0.4 mm, so neighbours share a row but pieces two steps apart do not: the
    // comparison is not transitive. The pieces run right to left to make every merge disagree.
    std::vector<Polyline> input;
    for (int i = 0; i < 64; ++i)
        input.push_back(square(1000 - 15.0 * i, 0.4 * i, 10));
    const Pieces first = Shapes::breakApart(input);
    ASSERT_EQ(first.size(), input.size());
    for (const Polyline& outline : input) {
        const bool present = std::any_of(first.begin(), first.end(), [&](const auto& piece) { return piece == std::vector{outline}; });
        EXPECT_TRUE(present) << outline.points[0].x;
    }
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(Shapes::breakApart(input), first);
}

// ---- The plain rule, compared with every outline against every other ----

// Break apart as it was first written: each closed outline's holders are found by testing its
// first point against every other closed outline. Quadratic, so kept here only to hold the tree
// of boxes to exactly its pieces, in exactly its order. The test is the boxed one (a point
// outside an outline's box is outside), which the plain winding number can contradict by a
// rounding for a point a hair outside a corner.
Pieces plainBreakApart(const std::vector<Polyline>& polylines)
{
    const std::vector<Polyline> outlines = PathOps::closedOutlines(polylines);
    const std::vector<BoxedOutline> boxed = boxedOutlines(outlines);
    std::vector<std::vector<std::size_t>> holders(outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const Point2 first = outlines[i].points.front();
        for (std::size_t j = 0; j < outlines.size(); ++j) {
            if (j != i && boxed[j].contains(first) && !(outlines[j] == outlines[i]))
                holders[i].push_back(j);
        }
    }
    std::vector<std::vector<std::size_t>> holes(outlines.size());
    for (std::size_t k = 0; k < outlines.size(); ++k) {
        for (const std::size_t holder : holders[k]) {
            if (holders[holder].size() + 1 == holders[k].size())
                holes[holder].push_back(k);
        }
    }
    struct Piece {
        std::vector<Polyline> polylines;
        Rect bounds;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        if (holders[i].size() % 2 != 0)
            continue;
        Piece piece{{outlines[i]}, {}};
        for (const std::size_t hole : holes[i])
            piece.polylines.push_back(outlines[hole]);
        pieces.push_back(std::move(piece));
    }
    for (const Polyline& polyline : polylines) {
        if (!polyline.closed && polyline.points.size() >= 2)
            pieces.push_back(Piece{{polyline}, {}});
    }
    for (Piece& piece : pieces)
        piece.bounds = Shapes::bounds(piece.polylines);
    // A bottom-up stable merge sort by rows from the top, each left to right.
    const auto readsBefore = [](const Piece& a, const Piece& b) {
        if (std::fabs(a.bounds.maxY() - b.bounds.maxY()) > 0.5)
            return a.bounds.maxY() > b.bounds.maxY();
        return a.bounds.minX() < b.bounds.minX();
    };
    std::vector<Piece> buffer(pieces.size());
    for (std::size_t width = 1; width < pieces.size(); width *= 2) {
        for (std::size_t start = 0; start < pieces.size(); start += 2 * width) {
            const std::size_t middle = std::min(start + width, pieces.size());
            const std::size_t end = std::min(start + 2 * width, pieces.size());
            std::size_t left = start, right = middle, out = start;
            while (left < middle && right < end)
                buffer[out++] = readsBefore(pieces[right], pieces[left]) ? pieces[right++] : pieces[left++];
            while (left < middle)
                buffer[out++] = pieces[left++];
            while (right < end)
                buffer[out++] = pieces[right++];
        }
        pieces.swap(buffer);
    }
    Pieces result;
    for (const Piece& piece : pieces)
        result.push_back(piece.polylines);
    return result;
}

// Equal pieces, point for point, a point that is not a number matching one that is not.
bool samePieces(const Pieces& a, const Pieces& b)
{
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    if (a.size() != b.size())
        return false;
    for (std::size_t p = 0; p < a.size(); ++p) {
        if (a[p].size() != b[p].size())
            return false;
        for (std::size_t k = 0; k < a[p].size(); ++k) {
            const Polyline& u = a[p][k];
            const Polyline& v = b[p][k];
            if (u.closed != v.closed || u.points.size() != v.points.size())
                return false;
            for (std::size_t i = 0; i < u.points.size(); ++i) {
                if (!same(u.points[i].x, v.points[i].x) || !same(u.points[i].y, v.points[i].y))
                    return false;
            }
        }
    }
    return true;
}

Polyline reversed(Polyline outline)
{
    std::reverse(outline.points.begin(), outline.points.end());
    return outline;
}

Polyline polygon(double cx, double cy, double r, int sides, double turn, bool anticlockwise)
{
    Polyline outline{{}, true};
    for (int k = 0; k < sides; ++k) {
        const double angle = turn + 2 * std::numbers::pi * k / sides;
        outline.points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return anticlockwise ? outline : reversed(outline);
}

// Random drawings whose coordinates sit on a coarse grid, so that edges touch, first points fall
// on other outlines' edges and corners, boxes are equal and outlines repeat: squares, triangles,
// diamonds in the same boxes as squares, rings inside rings of both windings, overlapping pairs
// that each hold the other's first point, open lines and degenerate outlines, in a shuffled order.
std::vector<Polyline> randomDrawing(std::mt19937& random, int count, double extent)
{
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> cell(0, static_cast<int>(extent));
    std::uniform_int_distribution<int> size(1, 6);
    std::bernoulli_distribution coin(0.5);
    std::vector<Polyline> drawing;
    while (static_cast<int>(drawing.size()) < count) {
        const double x = cell(random), y = cell(random), side = size(random);
        const bool anticlockwise = coin(random);
        switch (kind(random)) {
        case 0:
            drawing.push_back(square(x, y, side, anticlockwise));
            break;
        case 1: // a triangle whose box is a square's
            drawing.push_back(anticlockwise ? Polyline{{{x, y}, {x + side, y}, {x, y + side}}, true}
                                            : Polyline{{{x, y}, {x, y + side}, {x + side, y}}, true});
            break;
        case 2: // a diamond in the same box as a square, first point on the square's edge
            drawing.push_back(square(x, y, side, coin(random)));
            drawing.push_back(polygon(x + side / 2, y + side / 2, side / 2, 4, 0, anticlockwise));
            break;
        case 3: { // rings inside rings, windings as they come
            const int depth = 1 + size(random);
            for (int d = 0; d < depth; ++d)
                drawing.push_back(square(x + d * 0.5, y + d * 0.5, 2 * depth + 1 - d, coin(random)));
            break;
        }
        case 4: // an outline and its exact copy
            drawing.push_back(square(x, y, side, anticlockwise));
            drawing.push_back(drawing.back());
            break;
        case 5: // two overlapping squares, each holding the other's first point
            drawing.push_back(Polyline{{{x + 1, y + 1}, {x - 1, y + 1}, {x - 1, y - 1}, {x + 1, y - 1}}, true});
            drawing.push_back(square(x, y, 2, anticlockwise));
            break;
        case 6: // an open line, sometimes crossing others
            drawing.push_back(line({x, y}, {x + side, y + coin(random) * side}));
            break;
        case 7: // degenerate: a closed line, a lone point
            drawing.push_back(coin(random) ? Polyline{{{x, y}, {x + side, y}}, true} : Polyline{{{x, y}}, false});
            break;
        case 8: // a square touching another along an edge, or at a corner
            drawing.push_back(square(x, y, side, anticlockwise));
            drawing.push_back(square(x + side, y + (coin(random) ? 0 : side), side, coin(random)));
            break;
        default: // a figure eight: two lobes of opposite winding
            drawing.push_back(Polyline{{{x, y}, {x + side, y + side}, {x + side, y}, {x, y + side}}, true});
            break;
        }
    }
    std::shuffle(drawing.begin(), drawing.end(), random);
    return drawing;
}

TEST(BreakApartAgainstThePlainRule, RandomDrawingsGiveTheSamePiecesInTheSameOrder)
{
    std::mt19937 random(20261217);
    for (int round = 0; round < 300; ++round) {
        // Small drawings crowd a few cells; larger ones spread out so that the tree splits.
        const int count = round < 200 ? 1 + round % 24 : 100 + 3 * (round - 200);
        const double extent = round < 200 ? 6 : 60;
        const std::vector<Polyline> drawing = randomDrawing(random, count, extent);
        const Pieces expected = plainBreakApart(drawing);
        ASSERT_EQ(Shapes::breakApart(drawing), expected) << "round " << round << ": " << testing::PrintToString(drawing);
        ASSERT_EQ(Shapes::fallsApart(drawing), expected.size() > 1) << "round " << round;
    }
}

TEST(BreakApartAgainstThePlainRule, AdversarialDrawingsGiveTheSamePiecesInTheSameOrder)
{
    struct Case {
        std::string name;
        std::vector<Polyline> drawing;
    };
    std::vector<Case> cases;
    {
        Case c{"nested rings, windings alternating, innermost first", {}};
        for (int d = 0; d < 60; ++d)
            c.drawing.push_back(square(d, d, 200 - 2.0 * d, d % 2 == 0));
        std::reverse(c.drawing.begin(), c.drawing.end());
        cases.push_back(c);
    }
    {
        Case c{"nested rings, all anticlockwise, scrambled", {}};
        for (int d = 0; d < 60; ++d)
            c.drawing.push_back(square(((d * 17) % 60) * 0.25, ((d * 17) % 60) * 0.25, 100 - ((d * 17) % 60) * 0.5));
        cases.push_back(c);
    }
    {
        Case c{"holes of holes of holes beside each other", {}};
        for (int k = 0; k < 12; ++k) {
            for (int d = 0; d < 5; ++d)
                c.drawing.push_back(square(30.0 * k + d, 0.3 * k + d, 20 - 2.0 * d, (k + d) % 3 != 0));
        }
        std::mt19937 random(3);
        std::shuffle(c.drawing.begin(), c.drawing.end(), random);
        cases.push_back(c);
    }
    {
        Case c{"equal boxes: squares, diamonds and triangles stacked on one box", {}};
        for (int k = 0; k < 30; ++k) {
            c.drawing.push_back(square(0, 0, 10, k % 2 == 0));
            c.drawing.push_back(polygon(5, 5, 5, 4, 0, k % 3 == 0));
            c.drawing.push_back(Polyline{{{0, 0}, {10, 0}, {0, 10}}, true});
        }
        cases.push_back(c);
    }
    {
        Case c{"a lattice of squares touching along edges and corners", {}};
        for (int k = 0; k < 400; ++k)
            c.drawing.push_back(square(5.0 * (k % 20), 5.0 * (k / 20), 5, k % 7 != 0));
        cases.push_back(c);
    }
    {
        Case c{"a plate with many holes, the plate listed last", {}};
        for (int k = 0; k < 300; ++k)
            c.drawing.push_back(square(1 + 3.0 * (k % 20), 1 + 3.0 * (k / 20), 2, false));
        c.drawing.push_back(square(0, 0, 61));
        cases.push_back(c);
    }
    {
        Case c{"overlapping pairs, every outline inside one other", {}};
        for (int k = 0; k < 100; ++k) {
            const double x = 5.0 * (k % 10), y = 5.0 * (k / 10);
            c.drawing.push_back(Polyline{{{x + 1, y + 1}, {x - 1, y + 1}, {x - 1, y - 1}, {x + 1, y - 1}}, true});
            c.drawing.push_back(square(x, y, 2, k % 2 == 0));
        }
        cases.push_back(c);
        c.name = "overlapping pairs, and one square apart at the end";
        c.drawing.push_back(square(100, 100, 1));
        cases.push_back(c);
        c.name = "overlapping pairs, and one open line";
        c.drawing.pop_back();
        c.drawing.push_back(line({100, 100}, {101, 101}));
        cases.push_back(c);
    }
    {
        Case c{"long thin outlines side by side, tall rings round them", {}};
        for (int k = 0; k < 200; ++k) {
            const double x = 10 + 0.05 * ((k * 37) % 200);
            c.drawing.push_back(Polyline{{{x, 30}, {x + 0.02, 10}, {x + 0.05, 22}, {x + 0.08, 10}, {x + 0.1, 30}}, true});
        }
        for (int k = 0; k < 10; ++k)
            c.drawing.push_back(square(9 - k, 9 - k, 22 + 2.0 * k, k % 2 == 0));
        cases.push_back(c);
    }
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        Case c{"points that are not numbers or not finite", {}};
        c.drawing.push_back(square(0, 0, 20));
        c.drawing.push_back(Polyline{{{5, 5}, {nan, 6}, {6, 7}}, true});
        c.drawing.push_back(Polyline{{{nan, nan}, {1, 1}, {2, 1}}, true});
        c.drawing.push_back(Polyline{{{-infinity, -infinity}, {infinity, -infinity}, {infinity, infinity}, {-infinity, infinity}}, true});
        c.drawing.push_back(Polyline{{{2, 2}, {infinity, 2}, {2, 3}}, true});
        c.drawing.push_back(square(30, 30, 5, false));
        c.drawing.push_back(square(31, 31, 1));
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        const Pieces expected = plainBreakApart(c.drawing);
        const Pieces pieces = Shapes::breakApart(c.drawing);
        EXPECT_TRUE(samePieces(pieces, expected))
            << c.name << "\n  gave " << testing::PrintToString(pieces) << "\n  not " << testing::PrintToString(expected);
        EXPECT_EQ(Shapes::fallsApart(c.drawing), expected.size() > 1) << c.name;
    }
}

TEST(FallsApart, AnswersAsTheCountOfPieces)
{
    struct Case {
        std::string name;
        std::vector<Polyline> drawing;
        bool expected;
    };
    const std::vector<Case> cases{
        {"nothing", {}, false},
        {"one square", {outer}, false},
        {"a ring", {hole, outer}, false},
        {"a ring and its island", {island, hole, outer}, true},
        {"two open lines", {openLine, line({0, 0}, {1, 1})}, true},
        {"one open line", {openLine}, false},
        {"one open line and a ring", {openLine, outer, hole}, true},
        {"one open line and degenerate outlines", {openLine, Polyline{{{0, 0}, {1, 1}}, true}}, false},
        {"an outline and its copy", {outer, outer}, true},
        {"two overlapping squares, each inside the other", {Polyline{{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}, true}, square(0, 0, 2)}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shapes::fallsApart(c.drawing), c.expected) << c.name;
        EXPECT_EQ(Shapes::breakApart(c.drawing).size() > 1, c.expected) << c.name;
    }
}

// Fifty thousand small triangles, as a drawing of many stroked marks comes in: the tree looks at
// a few boxes round each first point, and the question whether the drawing falls apart at two.
TEST(BreakApartWork, ManySmallOutlinesAreComparedWithTheirNeighboursOnly)
{
    std::vector<Polyline> triangles;
    constexpr std::size_t count = 50000;
    for (std::size_t k = 0; k < count; ++k) {
        const double x = 2.0 * static_cast<double>(k % 250), y = 2.0 * static_cast<double>(k / 250);
        triangles.push_back(Polyline{{{x, y}, {x + 1.5, y}, {x, y + 1.5}}, true});
    }
    std::uint64_t before = Shapes::boxesCompared();
    EXPECT_EQ(Shapes::breakApart(triangles).size(), count);
    const std::uint64_t breaking = Shapes::boxesCompared() - before;
    EXPECT_LT(breaking, 100 * count) << "a quadratic search compares " << count * count;

    before = Shapes::boxesCompared();
    EXPECT_TRUE(Shapes::fallsApart(triangles));
    EXPECT_LE(Shapes::boxesCompared() - before, 2 * count);
}

} // namespace
} // namespace kc
