/*
 * Turns outlines into bit masks of 64-bit words and checks what can be done with them: growing,
 * writing a signature, finding the first free spot and stamping one mask onto another. Expected
 * cells are worked out by hand on small shapes, or by a slow search over fixed random input that
 * firstFit must agree with. Several masks are wider than 64 cells, so that rows run over a word
 * boundary.
 */
#include "LaserCore/document/Shapes.h"
#include "LaserCore/vector/NestingMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace kc::Nesting {
namespace {

Polyline squareOutline(double side, bool closed)
{
    return Polyline{{{0, 0}, {side, 0}, {side, side}, {0, side}}, closed};
}

Polyline circle(double cx, double cy, double radius)
{
    Polyline outline = Shapes::ellipse(2 * radius, 2 * radius, 64).front();
    for (Point2& p : outline.points)
        p = {p.x + cx - radius, p.y + cy - radius};
    return outline;
}

TEST(NestingMask, ClosedSquareFillsEveryCell)
{
    const Mask mask = rasterize({squareOutline(10, true)}, {0, 0}, 1);
    EXPECT_EQ(mask.width, 10);
    EXPECT_EQ(mask.height, 10);
    EXPECT_EQ(mask.words, 1);
    EXPECT_EQ(mask.count(), 100);
}

TEST(NestingMask, OpenSquareIsOnlyItsStroke)
{
    const Mask mask = rasterize({squareOutline(10, false)}, {0, 0}, 1);
    ASSERT_EQ(mask.width, 10);
    ASSERT_EQ(mask.height, 10);
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            // Bottom, right and top edges are drawn; x = 10 and y = 10 lie on the far border and
            // count to the last cell, 9. Column 0 is set only where the bottom and top edges start
            // or end.
            const bool expected = r == 0 || r == 9 || c == 9;
            EXPECT_EQ(mask.test(c, r), expected) << c << "," << r;
        }
    }
}

TEST(NestingMask, RingIsFilledSolidLikeItsOuterDisc)
{
    // The centre lies inside both circles, so an even-odd fill would leave it empty; the inner
    // circle must not cut a hole.
    const Mask ring = rasterize({circle(20, 20, 20), circle(20, 20, 10)}, {0, 0}, 1);
    const Mask disc = rasterize({circle(20, 20, 20)}, {0, 0}, 1);
    EXPECT_EQ(ring, disc);
    EXPECT_TRUE(ring.test(20, 20));
}

TEST(NestingMask, ClosedOutlinesOfFewPointsAreOnlyStroked)
{
    const Mask line = rasterize({Polyline{{{0, 0}, {10, 10}}, true}}, {0, 0}, 1);
    EXPECT_EQ(line.width, 10);
    EXPECT_EQ(line.height, 10);
    EXPECT_EQ(line.count(), 10); // the diagonal only, never filled
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(line.test(i, i));

    // A closed single point marks its own cell, while the same point as an open line marks none.
    const Mask dot = rasterize({Polyline{{{3, 4}}, true}}, {3, 4}, 1);
    EXPECT_EQ(dot.width, 1);
    EXPECT_EQ(dot.height, 1);
    EXPECT_EQ(dot.count(), 1);

    const Mask openDot = rasterize({Polyline{{{3, 4}}, false}}, {3, 4}, 1);
    EXPECT_EQ(openDot.count(), 0);
}

TEST(NestingMask, SizesFollowTheExtentInCells)
{
    struct Case {
        double side;
        double cell;
        std::int64_t cells;
    };
    // The extent over the cell size is rounded up and is at least one: 10.2 / 1 gives 11, 0 gives
    // 1, and 100 / 0.5 gives 200, which takes (200 + 63) / 64 = 4 words.
    for (const Case& c : {Case{10, 1, 10}, Case{10.2, 1, 11}, Case{0.2, 1, 1}, Case{0, 1, 1}, Case{100, 0.5, 200},
                          Case{70, 1, 70}}) {
        const Mask mask = rasterize({Polyline{{{0, 0}, {c.side, 0.1}}, false}}, {0, 0}, c.cell);
        EXPECT_EQ(mask.width, c.cells) << c.side;
        EXPECT_EQ(mask.height, 1) << c.side;
        EXPECT_EQ(mask.words, (c.cells + 63) / 64) << c.side;
    }
}

TEST(NestingMask, PointsThatAreNotFiniteAreLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Polyline square = squareOutline(10, true);
    square.points.insert(square.points.begin() + 2, Point2{nan, 3});
    square.points.push_back({inf, 1});
    EXPECT_EQ(rasterize({square}, {0, 0}, 1), rasterize({squareOutline(10, true)}, {0, 0}, 1));
}

TEST(NestingMask, DilationGrowsBySquares)
{
    Mask one(1, 1);
    one.set(0, 0);
    const Mask grown = one.dilated(2);
    EXPECT_EQ(grown.width, 5);
    EXPECT_EQ(grown.height, 5);
    EXPECT_EQ(grown.count(), 25);
    EXPECT_EQ(one.dilated(0), one);
    EXPECT_EQ(one.dilated(-3), one);

    // Two cells apart over a word boundary: every cell within r columns and rows of either.
    Mask pair(70, 3);
    pair.set(0, 0);
    pair.set(66, 2);
    const Mask wide = pair.dilated(3);
    ASSERT_EQ(wide.width, 76);
    ASSERT_EQ(wide.height, 9);
    for (int r = 0; r < wide.height; ++r) {
        for (int c = 0; c < wide.width; ++c) {
            // Growing by 3 adds three cells on every side, so the set cells (0, 0) and (66, 2) now
            // sit at (3, 3) and (69, 5).
            const bool nearFirst = std::abs(c - 3) <= 3 && std::abs(r - 3) <= 3;
            const bool nearSecond = std::abs(c - 69) <= 3 && std::abs(r - 5) <= 3;
            EXPECT_EQ(wide.test(c, r), nearFirst || nearSecond) << c << "," << r;
        }
    }
}

TEST(NestingMask, SignatureWritesWordsInBase36)
{
    Mask two(2, 1);
    two.set(0, 0);
    two.set(1, 0);
    // Columns 0 and 1 set the two lowest bits, 1 + 2 = 3. Each row starts a new word, hence two
    // zeros for the 3 × 2 mask.
    EXPECT_EQ(two.signature(), "2x1:3");
    EXPECT_EQ(Mask(3, 2).signature(), "3x2:0,0");

    Mask wide(70, 1);
    // 70 columns take two words a row; 35 is the last single digit in base 36, z, and 36 the first
    // number with two, 10.
    wide.bits = {35, 36};
    EXPECT_EQ(wide.signature(), "70x1:z,10");
    wide.bits = {std::numeric_limits<std::uint64_t>::max(), 0};
    EXPECT_EQ(wide.signature(), "70x1:3w5e11264sgsf,0");

    const Mask here = rasterize({squareOutline(5, true)}, {0, 0}, 1);
    Polyline moved = squareOutline(5, true);
    for (Point2& p : moved.points)
        p = {p.x + 100, p.y - 40};
    EXPECT_EQ(rasterize({moved}, {100, -40}, 1).signature(), here.signature());
    EXPECT_NE(Mask(4, 1).signature(), Mask(1, 4).signature());
}

TEST(NestingMask, FirstFitOnAnEmptySheetIsTheCorner)
{
    const Mask sheet(10, 10);
    EXPECT_EQ(sheet.firstFit(Mask(10, 10)), (Mask::Cell{0, 0}));
    EXPECT_EQ(sheet.firstFit(Mask(3, 1)), (Mask::Cell{0, 0}));
    EXPECT_EQ(sheet.firstFit(Mask(11, 1)), std::nullopt);
    EXPECT_EQ(sheet.firstFit(Mask(1, 11)), std::nullopt);
}

// Cell by cell: the reference for the word-wide test.
std::optional<Mask::Cell> slowFirstFit(const Mask& sheet, const Mask& mask)
{
    // Rows outside and columns inside: firstFit must prefer the lowest row, then the lowest
    // column, to agree. A mask larger than the sheet finds nothing.
    for (std::int64_t row = 0; row + mask.height <= sheet.height; ++row) {
        for (std::int64_t column = 0; column + mask.width <= sheet.width; ++column) {
            bool free = true;
            for (std::int64_t r = 0; r < mask.height && free; ++r) {
                for (std::int64_t c = 0; c < mask.width && free; ++c)
                    free = !(mask.test(c, r) && sheet.test(column + c, row + r));
            }
            if (free)
                return Mask::Cell{column, row};
        }
    }
    return std::nullopt;
}

TEST(NestingMask, FirstFitAgreesWithACellByCellSearchAcrossWordBoundaries)
{
    std::mt19937 random(7);
    struct Case {
        std::int64_t sheetWidth, sheetHeight, maskWidth, maskHeight;
        int obstacles;
    };
    for (const Case& c : {Case{130, 20, 70, 3, 40}, Case{64, 10, 64, 2, 3}, Case{200, 12, 5, 5, 300},
                          Case{129, 8, 65, 1, 20}, Case{70, 30, 1, 1, 2000}}) {
        Mask sheet(c.sheetWidth, c.sheetHeight);
        // Draws may hit a cell twice, so `obstacles` is an upper limit; 2000 draws on 70 × 30
        // cells leave at least 100 free.
        for (int i = 0; i < c.obstacles; ++i)
            sheet.set(std::int64_t(random() % std::uint64_t(c.sheetWidth)), std::int64_t(random() % std::uint64_t(c.sheetHeight)));
        Mask mask(c.maskWidth, c.maskHeight);
        for (std::int64_t r = 0; r < c.maskHeight; ++r) {
            // Both ends and the middle are set: for width 70 that is columns 0, 35 and 69, so a
            // hit in either word has to count.
            mask.set(0, r);
            mask.set(c.maskWidth - 1, r);
            mask.set(c.maskWidth / 2, r);
        }
        EXPECT_EQ(sheet.firstFit(mask), slowFirstFit(sheet, mask)) << c.sheetWidth << "x" << c.sheetHeight;
    }
}

TEST(NestingMask, StampingSkipsCellsOutsideTheSheet)
{
    Mask sheet(10, 10);
    Mask block(4, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            block.set(c, r);
    sheet.stamp(block, 8, 7);
    // The block covers columns 8 to 11 and rows 7 to 10, of which only columns 8–9 and rows 7–9
    // exist.
    EXPECT_EQ(sheet.count(), 2 * 3);
    EXPECT_TRUE(sheet.test(9, 9));
    EXPECT_TRUE(sheet.test(8, 7));
    for (const std::uint64_t word : sheet.bits)
        EXPECT_EQ(word >> 10, 0u); // nothing past the width

    sheet.stamp(block, -2, -3);
    // Columns −2 to 1 and rows −3 to 0 leave two cells in row 0, clear of the six already set.
    EXPECT_EQ(sheet.count(), 6 + 2);
    EXPECT_TRUE(sheet.test(0, 0));
    EXPECT_TRUE(sheet.test(1, 0));
}

} // namespace
} // namespace kc::Nesting
