/*
 * Checks the large fortress kit: the piece list, the doors and finger rows of single outlines, and
 * the packing onto sheets. Raw design pieces keep their drawing coordinates, including the kerf's
 * small negative values, and are used wherever exact points matter. The moved pieces start at the
 * origin and are used for sizes and packing. Both lists share one order, and the tests address
 * pieces by index in it. Packing lays the tallest pieces first in rows and opens a new sheet only
 * when no earlier one has room.
 */
#include "LaserCore/designs/Fortress.h"
#include "LaserCore/document/Shapes.h"

#include "DesignSamples.h"
#include "KitSheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace kc;

namespace {

// Sizes include the kerf, as measured on the finished piece: a panel 44 wide and 60 high is listed
// as 44.8 by 60.1.
struct Expected {
    QString name;
    double width, height;
    std::size_t paths;
};

// The fortress's pieces in order, with their sizes once moved to the origin and how many paths
// each has (outline, then slots, crosses, windows or openings).
std::vector<Expected> expectedPieces()
{
    // The order fixes the indexes used by later tests: towers 0 to 19, gatehouse 20 to 25, three
    // long walls 26 to 40, front walls 41 to 46, keep 47 to 51.
    std::vector<Expected> pieces;
    for (int tower = 1; tower <= 4; ++tower) {
        for (const char* letter : {"A", "B", "A", "B"})
            pieces.push_back({QStringLiteral("Tower %1 panel %2").arg(tower).arg(letter), 44.8, 60.1, 6});
        pieces.push_back({QStringLiteral("Tower %1 floor").arg(tower), 43.8, 43.1, 1});
    }
    pieces.push_back({"Gatehouse front", 40.8, 52.1, 3});
    pieces.push_back({"Gatehouse side", 44.8, 52.1, 5});
    pieces.push_back({"Gatehouse back", 40.8, 52.1, 1});
    pieces.push_back({"Gatehouse side", 44.8, 52.1, 5});
    pieces.push_back({"Gatehouse floor", 39.8, 43.1, 2});
    pieces.push_back({"Portcullis", 30.1, 47.1, 29});
    for (const QString side : {"Left", "Back", "Right"}) {
        pieces.push_back({side + " wall, outside", 102.8, 42.1, 9});
        pieces.push_back({side + " wall, inside", 102.8, 36.1, 4});
        pieces.push_back({side + " walkway", 96.1, 19.1, 1});
        pieces.push_back({"Buttress", 9.8, 32.1, 1});
        pieces.push_back({"Buttress", 9.8, 32.1, 1});
    }
    for (const QString side : {"Front left", "Front right"}) {
        pieces.push_back({side + " wall, outside", 34.8, 42.1, 2});
        pieces.push_back({side + " wall, inside", 34.8, 36.1, 2});
        pieces.push_back({side + " walkway", 28.1, 19.1, 1});
    }
    for (const char* name : {"Keep panel A", "Keep panel B", "Keep panel A", "Keep panel B"})
        pieces.push_back({name, 40.8, 72.1, 3});
    pieces.push_back({"Keep floor", 39.8, 39.1, 1});
    return pieces;
}

// A bare rectangle without kerf, so the packing cases can use round sizes and exact positions.
Castle::Piece block(const char* name, double width, double height)
{
    return {QString::fromUtf8(name), Shapes::rectangle(width, height)};
}

bool hasPointNear(const Polyline& outline, Point2 point)
{
    return std::any_of(outline.points.begin(), outline.points.end(),
                       [&](Point2 p) { return std::abs(p.x - point.x) < 1e-9 && std::abs(p.y - point.y) < 1e-9; });
}

} // namespace

TEST(Fortress, PiecesSizesAndPathCounts)
{
    const std::vector<Expected> expected = expectedPieces();
    const std::vector<Castle::Piece> design = Fortress::designPieces();
    const std::vector<Castle::Piece> pieces = Fortress::pieces();
    // Checks the table itself first, so a slip in its loops is not mistaken for a fault in the
    // kit.
    ASSERT_EQ(expected.size(), 52u);
    ASSERT_EQ(design.size(), expected.size());
    ASSERT_EQ(pieces.size(), expected.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        SCOPED_TRACE(expected[k].name.toStdString() + " #" + std::to_string(k));
        EXPECT_EQ(design[k].name, expected[k].name);
        // Moving to the origin must keep order and names, so both lists are held against the same
        // entry.
        EXPECT_EQ(pieces[k].name, expected[k].name);
        EXPECT_NEAR(pieces[k].width(), expected[k].width, 1e-9);
        EXPECT_NEAR(pieces[k].height(), expected[k].height, 1e-9);
        EXPECT_EQ(pieces[k].paths.size(), expected[k].paths);
        const Rect bounds = Shapes::bounds(pieces[k].paths);
        EXPECT_NEAR(bounds.minX(), 0, 1e-12);
        EXPECT_NEAR(bounds.minY(), 0, 1e-12);
        for (const Polyline& path : pieces[k].paths) {
            EXPECT_TRUE(path.closed);
            EXPECT_GE(path.points.size(), 4u);
        }
    }
}

TEST(Fortress, DoorsAreCutIntoTheBottomEdge)
{
    const std::vector<Castle::Piece> design = Fortress::designPieces();
    // The first and third keep panels are both of kind A, yet only the first has a door. Comparing
    // their outlines, 59 points against 44, shows that the door adds 15.
    const struct {
        std::size_t index;
        std::size_t points; // of the outline
        double left, right, top;
    } cases[] = {
        {47, 59, 14, 26, 20}, // keep panel A: the closing edge is its bottom edge
        {48, 44, 0, 0, 0},    // the other keep panels have no door
        {49, 44, 0, 0, 0},
        {50, 44, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const Polyline& outline = design[c.index].paths.front();
        EXPECT_EQ(outline.points.size(), c.points) << design[c.index].name.toStdString() << " #" << c.index;
    }
    // The gateways of the gatehouse's front and back: 20 mm wide, arched up to 28 mm.
    for (const std::size_t index : {std::size_t{20}, std::size_t{22}}) {
        const Polyline& outline = design[index].paths.front();
        EXPECT_TRUE(hasPointNear(outline, {10, -0.05})) << design[index].name.toStdString();
        EXPECT_TRUE(hasPointNear(outline, {30, -0.05})) << design[index].name.toStdString();
        EXPECT_TRUE(hasPointNear(outline, {20, 28})) << design[index].name.toStdString();
    }
    const Polyline& keepDoor = design[47].paths.front();
    EXPECT_TRUE(hasPointNear(keepDoor, {14, -0.05}));
    // The keep's door is 12 mm wide and centred on the 40 mm panel, with its crown at (20, 20).
    EXPECT_TRUE(hasPointNear(keepDoor, {26, -0.05}));
    EXPECT_TRUE(hasPointNear(keepDoor, {20, 20}));
}

// The floor level adds a row boundary inside the sixth finger: the crenels start there while the
// corner fingers run on to the seventh finger's start.
TEST(Fortress, TowerPanelRowBoundaries)
{
    // Seven fingers share the 53 mm below the battlement, about 7.57 each. The sixth runs from
    // 37.86 to 45.43, so the floor level at 45 falls inside it.
    const double finger = 53.0 / 7;
    const std::vector<double> candidates{0, finger, 2 * finger, 3 * finger, 4 * finger, 5 * finger,
                                         45, 6 * finger, 53, 60};
    // The candidates include 53 and this set does not: no edge may lie at the battlement's nominal
    // start. Keeping 53 as a candidate lets such an edge be recognised and reported as a
    // difference between the sets.
    const std::set<double> expected{0, finger, 2 * finger, 3 * finger, 4 * finger, 5 * finger, 45, 6 * finger, 60};
    const std::vector<Castle::Piece> design = Fortress::designPieces();
    for (const std::size_t index : {std::size_t{0}, std::size_t{1}}) {
        const Polyline& outline = design[index].paths.front();
        std::set<double> used;
        for (const Point2& p : outline.points) {
            // Kerf moves a horizontal edge by 0.05 up or down, so 44.95 and 45.05 both belong to
            // row 45. Rows are at least 0.42 apart, so a point cannot match two of them.
            const auto near = std::find_if(candidates.begin(), candidates.end(),
                                           [&](double y) { return std::abs(std::abs(p.y - y) - 0.05) < 1e-9; });
            ASSERT_NE(near, candidates.end()) << "y " << p.y << " lies on no row boundary";
            // Stores the candidate's own value, not the measured one. That makes the exact set
            // comparison below possible, because both sets are computed by the same expressions.
            used.insert(*near);
        }
        EXPECT_EQ(used, expected) << (index == 0 ? "panel A" : "panel B");
    }
}

TEST(Fortress, SevenSheetsStartingWithTheKeep)
{
    const std::vector<Castle::Sheet> sheets = Fortress::sheets(Fortress::pieces());
    ASSERT_EQ(sheets.size(), 7u);
    std::size_t placed = 0;
    for (const Castle::Sheet& sheet : sheets)
        placed += sheet.size();
    // Together with the sheet count this shows that packing drops or repeats no piece.
    EXPECT_EQ(placed, 52u);
    kitsheets::expectLaidOutWithin(sheets, Castle::sheetMM);

    const Castle::Sheet& first = sheets.front();
    ASSERT_GE(first.size(), 3u);
    const char* names[] = {"Keep panel A", "Keep panel B", "Keep panel A"};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(first[k].piece.name, names[k]);
        // The keep panels are the tallest pieces at 72.1 and so come first. The third starts at
        // about 85.2 and ends at 126; a fourth would end near 168.6, past the 145 mm that still
        // fits on a sheet.
        EXPECT_NEAR(first[k].x, k * (40.8 + Castle::sheetGapMM), 1e-9);
        EXPECT_EQ(first[k].y, 0);
    }
}

TEST(Fortress, ShelfPacking)
{
    EXPECT_TRUE(Fortress::sheets({}).empty());

    // Entries for one sheet must be listed in the order the pieces are laid on it.
    struct Place {
        std::size_t sheet;
        const char* name;
        double x, y;
    };
    const double gap = Castle::sheetGapMM;
    // In the reuse case, "b" beside or above "a" would end at 201.8 and needs a second sheet. "c"
    // then starts a row at 101.8 and ends at 141.8, within 145, so it returns to the first sheet.
    // The oversized block is placed although it fits nowhere, and leaves no room beside it.
    const struct {
        const char* what;
        std::vector<Castle::Piece> pieces;
        std::vector<Place> places;
    } cases[] = {
        {"equal heights keep their order",
         {block("low", 10, 5), block("first", 20, 30), block("second", 10, 30)},
         {{0, "first", 0, 0}, {0, "second", 20 + gap, 0}, {0, "low", 30 + 2 * gap, 0}}},
        {"an earlier sheet with room is reused",
         {block("a", 100, 100), block("b", 100, 100), block("c", 100, 40)},
         {{0, "a", 0, 0}, {1, "b", 0, 0}, {0, "c", 0, 100 + gap}}},
        {"a piece ending exactly at the edge fits",
         {block("full", 145, 145), block("next", 145, 145)},
         {{0, "full", 0, 0}, {1, "next", 0, 0}}},
        {"a piece larger than a sheet hangs over on a sheet of its own",
         {block("small", 20, 20), block("huge", 200, 160)},
         {{0, "huge", 0, 0}, {1, "small", 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Castle::Sheet> sheets = Fortress::sheets(c.pieces);
        // For each sheet, the number of placements already compared, which is also the index of
        // the next one to read.
        std::vector<std::size_t> seen(sheets.size(), 0);
        for (const Place& place : c.places) {
            // Both limits must hold before the sheet and its placement are indexed in the lines
            // below.
            ASSERT_LT(place.sheet, sheets.size()) << place.name;
            ASSERT_LT(seen[place.sheet], sheets[place.sheet].size()) << place.name;
            const Castle::Placement& placement = sheets[place.sheet][seen[place.sheet]++];
            EXPECT_EQ(placement.piece.name, place.name);
            EXPECT_NEAR(placement.x, place.x, 1e-12) << place.name;
            EXPECT_NEAR(placement.y, place.y, 1e-12) << place.name;
        }
        // Catches placements that the table does not list, which the loop above would never look
        // at.
        for (std::size_t s = 0; s < sheets.size(); ++s)
            EXPECT_EQ(seen[s], sheets[s].size()) << "sheet " << s;
    }
}
