/*
 * Checks the castle kits from single panels up to packed sheets, for the mini and the big size.
 * Piece lists are read by index: sixteen tower panels, the gate wall, three plain walls and, in
 * the mini kit, four keep panels. The first path of a piece is its outline, and later paths are
 * slots, crosses or lattice openings. Expected sizes include the kerf, which pushes outlines
 * outward by 0.4 mm in x and 0.05 mm in y on each side. The last tests cover refused sizes and
 * moving a piece to the origin.
 */
#include "LaserCore/designs/Castle.h"
#include "LaserCore/document/Shapes.h"

#include "DesignSamples.h"
#include "KitSheets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace kc;

namespace {

// Names come in placement order, so back() is the piece laid down last on the sheet.
std::vector<QString> namesOf(const Castle::Sheet& sheet)
{
    std::vector<QString> names;
    for (const Castle::Placement& placement : sheet)
        names.push_back(placement.piece.name);
    return names;
}

// The merlons along the top of a wall: two outline points each at the wall's top edge.
int merlons(const Castle::Piece& wall)
{
    const Rect bounds = Shapes::bounds(wall.paths);
    int top = 0;
    // Only the outline is scanned. A flat merlon top adds just its two corners, so twelve points
    // at the top edge count as six merlons.
    for (const Point2& p : wall.paths.front().points)
        top += std::abs(p.y - bounds.maxY()) < 1e-9 ? 1 : 0;
    return top / 2;
}

} // namespace

TEST(Castle, GapIsTheDoubleJustBelowOnePointEight)
{
    // An exact comparison on purpose: 1.8 itself, one representable step higher, must fail.
    EXPECT_EQ(Castle::sheetGapMM, std::nextafter(1.8, 0.0));
}

TEST(Castle, PieceSizesAndWallDivisions)
{
    const struct {
        const char* kit;
        Castle::Size size;
        std::size_t pieces;
        double wallWidth, wallHeight;
        int wallMerlons; // (divisions + 1) / 2
    } cases[] = {
        {"mini", Castle::Size::mini(), 24, 66.8, 26.1, 6},
        {"big", Castle::Size::big(), 20, 98.8, 46.1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kit);
        const std::vector<Castle::Piece> pieces = Castle::pieces(c.size);
        // Stops before the loop, whose index ranges assume this exact count: the big kit ends at
        // index 19 and never reaches the keep branch.
        ASSERT_EQ(pieces.size(), c.pieces);
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const Castle::Piece& piece = pieces[k];
            SCOPED_TRACE(piece.name.toStdString() + " #" + std::to_string(k));
            double width = 0, height = 0;
            if (k < 16) {
                EXPECT_EQ(piece.name, k % 2 == 0 ? "Tower panel A" : "Tower panel B");
                // Kerf on both sides: 2 * 0.4 in x and 2 * 0.05 in y. A panel 24 wide and 34 high
                // therefore measures 24.8 by 34.1.
                width = c.size.towerWidth + 0.8;
                height = c.size.towerHeight + 0.1;
            } else if (k < 20) {
                EXPECT_EQ(piece.name, k == 16 ? "Gate wall" : "Wall");
                width = c.wallWidth;
                height = c.wallHeight;
                EXPECT_EQ(merlons(piece), c.wallMerlons);
            } else {
                EXPECT_EQ(piece.name, k % 2 == 0 ? "Keep panel A" : "Keep panel B");
                // The keep is 30 by 44 before the same kerf is added, and no row of the table
                // gives it.
                width = 30.8;
                height = 44.1;
            }
            EXPECT_NEAR(piece.width(), width, 1e-9);
            EXPECT_NEAR(piece.height(), height, 1e-9);
            const Rect bounds = Shapes::bounds(piece.paths);
            // Pieces come already moved to the origin, although towerPanel itself returns points
            // at negative coordinates.
            EXPECT_NEAR(bounds.minX(), 0, 1e-12);
            EXPECT_NEAR(bounds.minY(), 0, 1e-12);
            for (const Polyline& path : piece.paths)
                EXPECT_TRUE(path.closed);
        }
    }
    // A piece without paths has no bounds to measure and must report zero for both sizes.
    EXPECT_EQ(Castle::Piece{}.width(), 0);
    EXPECT_EQ(Castle::Piece{}.height(), 0);
}

TEST(Castle, SheetCounts)
{
    const struct {
        const char* kit;
        Castle::Size size;
        // The counts add up to the piece totals, 17 + 7 = 24 and 6 + 6 + 5 + 3 = 20, so no piece
        // is lost or placed twice without changing a sheet's count.
        std::vector<std::size_t> perSheet;
    } cases[] = {
        {"mini", Castle::Size::mini(), {17, 7}},
        {"big", Castle::Size::big(), {6, 6, 5, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kit);
        const std::vector<Castle::Sheet> sheets = Castle::sheets(c.size);
        std::vector<std::size_t> perSheet;
        for (const Castle::Sheet& sheet : sheets)
            perSheet.push_back(sheet.size());
        EXPECT_EQ(perSheet, c.perSheet);
        kitsheets::expectLaidOutWithin(sheets, Castle::sheetMM);
    }
    // The sixteen tower panels and the gate wall share the first mini sheet.
    const std::vector<QString> first = namesOf(Castle::sheets(Castle::Size::mini()).front());
    // Guards the back() call below as well as the count.
    ASSERT_EQ(first.size(), 17u);
    EXPECT_EQ(first.back(), "Gate wall");
}

TEST(Castle, TowerPanelsStartAtTheirFirstBottomCorner)
{
    const Castle::Size mini = Castle::Size::mini();
    const struct {
        bool a;
        Point2 first;
        Point2 last;
    } cases[] = {
        {true, {24.4, -0.05}, {-0.4, -0.05}},  // bottom-right corner; ends at the bottom-left one
        {false, {21.4, -0.05}, {2.6, -0.05}}, // inner corner of the empty bottom finger cell
    };
    for (const auto& c : cases) {
        // With a 3 mm finger cell, panel B's empty bottom corners start its outline at 24 - 3 +
        // 0.4 = 21.4 and end it at 3 - 0.4 = 2.6. Panel A fills those corners and so spans -0.4 to
        // 24.4.
        const Polyline outline = Castle::towerPanel(mini, 24, 34, c.a, Castle::kerfYMM).front();
        ASSERT_FALSE(outline.points.empty());
        EXPECT_NEAR(outline.points.front().x, c.first.x, 1e-12) << (c.a ? "A" : "B");
        EXPECT_NEAR(outline.points.front().y, c.first.y, 1e-12) << (c.a ? "A" : "B");
        EXPECT_NEAR(outline.points.back().x, c.last.x, 1e-12) << (c.a ? "A" : "B");
        EXPECT_NEAR(outline.points.back().y, c.last.y, 1e-12) << (c.a ? "A" : "B");
    }
}

// Two panels meeting at a tower corner: wherever one has a corner finger the other has a gap,
// and at the battlement only the A panel covers the corner.
TEST(Castle, TowerCornerFingersAreComplementary)
{
    for (const Castle::Size& size : {Castle::Size::mini(), Castle::Size::big()}) {
        const double w = size.towerWidth, h = size.towerHeight, t = size.sheet;
        const Polyline a = Castle::towerPanel(size, w, h, true, Castle::kerfYMM).front();
        const Polyline b = Castle::towerPanel(size, w, h, false, Castle::kerfYMM).front();
        // Fingers share only the height below the battlement, so the battlement must be taken off
        // before dividing.
        const double fingerHeight = (h - size.battlement) / size.fingers;
        // One pass more than there are fingers: the extra row samples the middle of the
        // battlement.
        for (int row = 0; row <= size.fingers; ++row) {
            const double y = row < size.fingers ? (row + 0.5) * fingerHeight : h - size.battlement / 2;
            // Both corner columns are one sheet thickness wide. Sampling their centres keeps the
            // points away from the edges that the kerf has moved.
            for (const double x : {t / 2, w - t / 2}) {
                // A nonzero winding number means the point is inside the outline, so it stands for
                // material in that corner cell.
                const bool inA = a.windingNumber({x, y}) != 0;
                const bool inB = b.windingNumber({x, y}) != 0;
                if (row < size.fingers)
                    EXPECT_NE(inA, inB) << "finger row " << row << " at x " << x;
                else
                    EXPECT_TRUE(inA && !inB) << "battlement at x " << x;
            }
        }
    }
}

TEST(Castle, CrossSlitNeedsMoreThanThreeMillimetres)
{
    const struct {
        double towerHeight;
        std::size_t paths;  // outline, two slots, the cross when there is room
        // The room is also the cross's expected height. It runs from 20.8 up to 6 mm below the
        // tower's top, so a height of 34 leaves 34 - 6 - 20.8 = 7.2. The limit is strict: at
        // exactly 3 mm there is no cross.
        double room;
    } cases[] = {
        {34, 4, 7.2}, // the mini kit's own towers
        {29.8, 3, 3}, // exactly 3 mm of room
        {29.9, 4, 3.1},
    };
    for (const auto& c : cases) {
        // The height is changed in the size too, so that it agrees with the height passed to
        // towerPanel.
        Castle::Size size = Castle::Size::mini();
        size.towerHeight = c.towerHeight;
        const std::vector<Polyline> panel = Castle::towerPanel(size, 24, c.towerHeight, true, Castle::kerfYMM);
        ASSERT_EQ(panel.size(), c.paths) << c.towerHeight;
        if (panel.size() == 4) {
            const Rect cross = Shapes::bounds({panel[3]});
            EXPECT_EQ(panel[3].points.size(), 12u);
            EXPECT_NEAR(cross.height, c.room, 1e-9) << c.towerHeight;
            // The lower end does not depend on the tower's height: 0.85 * 22 + 2.1 = 20.8 in both
            // cases that have a cross.
            EXPECT_NEAR(cross.minY(), 0.85 * 22 + 2.1, 1e-9);
            EXPECT_NEAR(cross.midX(), 12, 1e-12);
        }
    }
    // The slots sit at the walls' tab bands, 2.2 mm wide.
    const std::vector<Polyline> panel = Castle::towerPanel(Castle::Size::mini(), 24, 34, true, Castle::kerfYMM);
    const Rect lower = Shapes::bounds({panel[1]});
    const Rect upper = Shapes::bounds({panel[2]});
    EXPECT_NEAR(lower.width, 2.2, 1e-12);
    // The slots are widened by 0.05 in y at their outer ends, so the lower one begins at 3.3 -
    // 0.05 = 3.25 and the upper one ends at 18.7 + 0.05 = 18.75.
    EXPECT_NEAR(lower.minY(), 0.15 * 22 - 0.05, 1e-12);
    EXPECT_NEAR(upper.maxY(), 0.85 * 22 + 0.05, 1e-12);
}

TEST(Castle, GateLatticeOpenings)
{
    const struct {
        const char* kit;
        Castle::Size size;
        std::size_t openings;
    } cases[] = {
        {"mini", Castle::Size::mini(), 13},
        {"big", Castle::Size::big(), 19},
    };
    for (const auto& c : cases) {
        const std::vector<Castle::Piece> pieces = Castle::pieces(c.size);
        const Castle::Piece& gate = pieces[16];
        // Confirms that index 16 still is the gate before its paths are read as lattice openings.
        ASSERT_EQ(gate.name, "Gate wall");
        EXPECT_EQ(gate.paths.size(), 1 + c.openings) << c.kit;
        // Path 0 is the wall's outline, so openings start at 1. Each one measures exactly the
        // lattice size, with no kerf added.
        for (std::size_t k = 1; k < gate.paths.size(); ++k) {
            const Rect opening = Shapes::bounds({gate.paths[k]});
            EXPECT_NEAR(opening.width, c.size.lattice, 1e-9) << c.kit;
            EXPECT_NEAR(opening.height, c.size.lattice, 1e-9) << c.kit;
        }
        EXPECT_EQ(pieces[17].paths.size(), 1u) << "plain walls have no openings";
    }
}

TEST(Castle, SizesThatCannotBeBuiltAreRefused)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Each case spoils one thing in a valid mini size, except the last, which replaces it whole.
    // The "countless" cases are finite numbers that would ask for far too many cells or openings,
    // so checking for positive and finite values alone would not stop them. The bar case sits 0.1
    // above 0.4 of the wall length.
    const struct {
        const char* what;
        // A plain function pointer works because the lambdas capture nothing; nan and inf are
        // constants they can use without a capture.
        void (*change)(Castle::Size&);
    } cases[] = {
        {"no tower parts", [](Castle::Size& s) { s.towerParts = 0; }},
        {"no fingers", [](Castle::Size& s) { s.fingers = -1; }},
        {"no merlon", [](Castle::Size& s) { s.merlon = 0; }},
        {"bar wider than the gate", [](Castle::Size& s) { s.bar = 0.4 * s.wallLength + 0.1; }},
        {"no lattice", [](Castle::Size& s) { s.lattice = 0; }},
        {"negative bar", [](Castle::Size& s) { s.bar = -1; }},
        {"length not a number", [](Castle::Size& s) { s.wallLength = nan; }},
        {"endless tower", [](Castle::Size& s) { s.towerHeight = inf; }},
        {"keep not a number", [](Castle::Size& s) { s.keep->width = nan; }},
        {"countless merlons", [](Castle::Size& s) { s.merlon = 1e-300; }},
        {"countless fingers", [](Castle::Size& s) { s.fingers = 1 << 30; }},
        {"countless openings", [](Castle::Size& s) {
             s.bar = 0;
             s.lattice = 1e-6;
         }},
        {"the default Size", [](Castle::Size& s) { s = Castle::Size{}; }},
    };
    for (const auto& c : cases) {
        // A fresh copy each time, so one case's damage does not carry over to the next.
        Castle::Size size = Castle::Size::mini();
        c.change(size);
        EXPECT_THROW(Castle::pieces(size), std::invalid_argument) << c.what;
        EXPECT_THROW(Castle::sheets(size), std::invalid_argument) << c.what;
        // The width and height passed here are good, so the exception must come from checking the
        // whole size, including parts a tower panel has no use for.
        EXPECT_THROW(Castle::towerPanel(size, 24, 34, true, Castle::kerfYMM), std::invalid_argument) << c.what;
    }
    // The reverse case: a valid size with a bad width argument is refused too.
    EXPECT_THROW(Castle::towerPanel(Castle::Size::mini(), nan, 34, true, Castle::kerfYMM), std::invalid_argument);
}

TEST(Castle, MovedToOriginKeepsNamesAndClosedFlags)
{
    const Castle::Piece piece{QStringLiteral("Scrap"),
                              {Polyline{{{5, 7}, {9, 7}, {9, 12}}, true}, Polyline{{{6, 8}, {4, 20}}, false}}};
    // One shift serves all paths together. The smallest x, 4, comes from the second path and the
    // smallest y, 7, from the first, so (5, 7) becomes (1, 0) and (4, 20) becomes (0, 13).
    const Castle::Piece moved = Castle::movedToOrigin(piece);
    EXPECT_EQ(moved.name, "Scrap");
    EXPECT_EQ(moved.paths, (std::vector<Polyline>{Polyline{{{1, 0}, {5, 0}, {5, 5}}, true},
                                                  Polyline{{{2, 1}, {0, 13}}, false}}));
    // With no points there is no smallest corner to move by, and the result must simply stay
    // empty.
    EXPECT_EQ(Castle::movedToOrigin(Castle::Piece{QStringLiteral("Empty"), {}}).paths.size(), 0u);
}
