// The shapes of the starter projects.
#include "LaserCore/designs/Puzzle.h"
#include "LaserCore/designs/StarterProjects.h"
#include "LaserCore/document/Shapes.h"

#include "DesignSamples.h"
#include "StarterSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <stdexcept>

using namespace kc;
using namespace kc::designsamples;
using namespace kc::startersamples;

namespace {

bool hasPoint(const Polyline& outline, Point2 point, double tolerance = 1e-9)
{
    return std::any_of(outline.points.begin(), outline.points.end(), [&](Point2 p) {
        return std::abs(p.x - point.x) <= tolerance && std::abs(p.y - point.y) <= tolerance;
    });
}

// The angle between two vectors from the origin, 0 to 180 degrees whatever their order or length.
// A zero vector gives not-a-number, which EXPECT_NEAR rejects.
double degreesBetween(Point2 a, Point2 b)
{
    return std::acos((a.x * b.x + a.y * b.y) / (std::hypot(a.x, a.y) * std::hypot(b.x, b.y))) * 180 / std::numbers::pi;
}

void expectRect(const Rect& actual, const Rect& expected, double tolerance)
{
    EXPECT_NEAR(actual.minX(), expected.minX(), tolerance);
    EXPECT_NEAR(actual.minY(), expected.minY(), tolerance);
    EXPECT_NEAR(actual.maxX(), expected.maxX(), tolerance);
    EXPECT_NEAR(actual.maxY(), expected.maxY(), tolerance);
}

Point2 middle(Point2 a, Point2 b) { return (a + b) * 0.5; }

// Built on the first call and kept until the program ends, so the reference stays valid and the
// tests share one profile.
const MachineProfile& plainMachine()
{
    static const MachineProfile profile = profileWith({}, 10);
    return profile;
}

} // namespace

TEST(StarterBalsa, DragonflyPieces)
{
    // Index 0 is the outline and index 1 the opening inside it: the slot in the wings, the eye in
    // the body.
    const std::vector<Polyline> wings = StarterProjects::dragonflyWings(2);
    const std::vector<Polyline> body = StarterProjects::dragonflyBody(2);
    ASSERT_EQ(wings.size(), 2u);
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(wings[0].points.size(), 147u);
    EXPECT_EQ(wings[0].points.front(), Point2(-12, 0));
    EXPECT_EQ(body[0].points.size(), 98u);
    EXPECT_EQ(body[0].points.front(), Point2(-57, 0));
    EXPECT_EQ(body[1].points.size(), 96u);
    for (const Polyline& outline : {wings[0], wings[1], body[0], body[1]})
        EXPECT_TRUE(outline.closed);

    // The wings' slot is 0.4 mm longer than the body's tab and 0.2 mm wider than the balsa.
    const Rect slot = Shapes::bounds({wings[1]});
    EXPECT_NEAR(slot.width, 16.4, 1e-12);
    EXPECT_NEAR(slot.height, 2.2, 1e-12);
    // The tab runs from x = −34 to −18, which is 16 long, and from y = 6 to 8, the 2 mm passed in.
    for (const Point2 corner : {Point2(-18, 6), Point2(-18, 8), Point2(-34, 8), Point2(-34, 6)})
        EXPECT_TRUE(hasPoint(body[0], corner)) << corner.x << ", " << corner.y;
    const Rect eye = Shapes::bounds({body[1]});
    EXPECT_NEAR(eye.midX(), -50.5, 1e-9);
    EXPECT_NEAR(eye.midY(), 2, 1e-9);
    EXPECT_NEAR(eye.width, 3, 1e-9);

    const Document dragonfly = StarterProjects::makeDragonfly(plainMachine(), std::nullopt);
    ASSERT_EQ(itemNames(dragonfly), (std::vector<QString>{"Wings", "Body"}));
    const JobItem& wingItem = dragonfly.items[0];
    const JobItem& bodyItem = dragonfly.items[1];
    // The narrower body is centred on the wings, (120.05 − 111.5) / 2 ≈ 4.28 from the left, and
    // the wings start 6 mm beyond its height, at about 15.56 + 6 = 21.56.
    expectFrame(bodyItem, Rect((wingItem.width - 111.5) / 2, 0, 111.5, 15.56), 0.01);
    expectFrame(wingItem, Rect(0, bodyItem.height + 6, 120.05, 29.87), 0.01);
    // The paths keep the coordinates in which they were drawn, with a first point at x = −57; the
    // item's frame alone places them.
    EXPECT_EQ(pathsOf(bodyItem), body);
    // Turned on their side: the slot stands upright in the middle.
    const Rect turnedSlot = Shapes::bounds({pathsOf(wingItem)[1]});
    EXPECT_NEAR(turnedSlot.width, 2.2, 1e-12);
    EXPECT_NEAR(turnedSlot.height, 16.4, 1e-12);
}

TEST(StarterBalsa, ClosedOutlineDropsARepeatedEnd)
{
    // A last point very close to the first is dropped: 1e-10 off counts as a repeat, 1e-8 off does
    // not. A single point is its own first and last and must stay, and an empty list gives an
    // empty closed outline.
    const struct {
        std::vector<Point2> points;
        std::size_t kept;
    } cases[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 3},
        {{{0, 0}, {1, 0}, {1, 1}, {1e-10, -1e-10}}, 3},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1e-8}}, 4},
        {{{2, 2}}, 1},
        {{}, 0},
    };
    for (const auto& c : cases) {
        const Polyline outline = StarterProjects::closedOutline(c.points);
        EXPECT_TRUE(outline.closed);
        EXPECT_EQ(outline.points.size(), c.kept);
    }
}

TEST(StarterBalsa, HeartOrnament)
{
    const Document heart = StarterProjects::makeHeartOrnament(plainMachine(), std::nullopt);
    ASSERT_EQ(itemNames(heart), (std::vector<QString>{"Heart"}));
    const JobItem& item = heart.items.front();
    EXPECT_EQ(item.width, 60);
    EXPECT_NEAR(item.height, 54.22, 0.01);
    EXPECT_EQ(item.x, 0);
    EXPECT_EQ(item.y, 0);
    const std::vector<Polyline>& paths = pathsOf(item);
    ASSERT_EQ(paths.size(), 2u);
    const Rect outline = Shapes::bounds({paths[0]});
    EXPECT_NEAR(outline.width, 60, 1e-9);
    EXPECT_NEAR(outline.height, item.height, 1e-9);
    const Rect hole = Shapes::bounds({paths[1]});
    EXPECT_NEAR(hole.midX(), 30, 1e-9);
    // The hole is 38.62 − 33.62 = 5 mm high, and about 54.22 − 38.62 = 15.6 mm of the heart remain
    // beyond it.
    EXPECT_NEAR(hole.minY(), 33.62, 0.01);
    EXPECT_NEAR(hole.maxY(), 38.62, 0.01);
    EXPECT_EQ(paths[1].points.size(), 96u);
}

TEST(StarterSlate, CoasterWithAPicture)
{
    // These bytes cannot be decoded as an image, so the test passes only if the builder hands them
    // through unread.
    const QByteArray picture("not even a picture: the bytes are kept as they are");
    const Document coaster = StarterProjects::makeSlateCoaster(plainMachine(), picture);
    ASSERT_EQ(coaster.items.size(), 1u);
    const JobItem& item = coaster.items.front();
    EXPECT_EQ(item.name, "Kestrelcut");
    EXPECT_EQ(item.layerID, coaster.layers.front().id);
    expectFrame(item, Rect(0, 0, 90, 90), 0);
    ImageAdjustments inverted;
    inverted.invert = true;
    EXPECT_EQ(item.content, ItemContent(ImageContent{picture, inverted}));
}

TEST(StarterDice, FaceOutlines)
{
    // A 30 mm side less 3 mm at both ends leaves 24 mm for five positions, so c = 24 / 5 = 4.8.
    const double t = 3, c = 4.8;
    for (int face = 1; face <= 6; ++face) {
        SCOPED_TRACE("face " + std::to_string(face));
        const Polyline outline = StarterProjects::diceFace(30, t, face);
        EXPECT_TRUE(outline.closed);
        EXPECT_EQ(outline.points.size(), 36u);
        // Fingers of the bottom row and left column, by position 1 to 5.
        const bool hasCorners = face == 1 || face == 6;
        // Faces 1 and 6 have odd fingers on all four sides, 2 and 5 even ones, and 3 and 4 even
        // ones at bottom and top but odd ones at the sides. Edges that meet must have opposite
        // patterns to interlock: the odd sides of 3 fit the even sides of 2 and 5.
        const bool oddBottom = hasCorners;
        const bool oddSides = face != 2 && face != 5;
        for (int k = 1; k <= 5; ++k) {
            // Samples the middle of a position, halfway into the 3 mm edge strip: position 1 is at
            // 3 + 0.5 × 4.8 = 5.4. A non-zero winding number means there is material.
            const double along = t + (k - 0.5) * c;
            const bool odd = k % 2 == 1;
            EXPECT_EQ(outline.windingNumber({along, t / 2}) != 0, odd == oddBottom) << "bottom " << k;
            EXPECT_EQ(outline.windingNumber({along, 30 - t / 2}) != 0, odd == oddBottom) << "top " << k;
            EXPECT_EQ(outline.windingNumber({t / 2, along}) != 0, odd == oddSides) << "left " << k;
            EXPECT_EQ(outline.windingNumber({30 - t / 2, along}) != 0, odd == oddSides) << "right " << k;
        }
        // A corner of the cube is shared by three faces, yet just one can fill it: 1 and 6 take
        // four each, which makes all eight.
        for (const Point2 corner : {Point2(1.5, 1.5), Point2(28.5, 1.5), Point2(28.5, 28.5), Point2(1.5, 28.5)})
            EXPECT_EQ(outline.windingNumber(corner) != 0, hasCorners) << corner.x << ", " << corner.y;
    }

    // The outline is 0.05 mm larger all round. Position 2 spans 7.8 to 12.6, so its notch shrinks
    // to 7.85 to 12.55, while its depth stays 2.95 + 0.05 = 3.
    const Polyline one = StarterProjects::diceFace(30, 3, 1);
    expectRect(Shapes::bounds({one}), Rect(-0.05, -0.05, 30.1, 30.1), 1e-12);
    EXPECT_EQ(one.points.back(), Point2(-0.05, -0.05)) << "ends at its lowest, leftmost corner";
    for (const double x : {7.85, 12.55, 17.45, 22.15}) {
        EXPECT_TRUE(hasPoint(one, {x, -0.05})) << x;
        EXPECT_TRUE(hasPoint(one, {x, 2.95})) << x << ": notches are 3 mm deep";
    }
}

TEST(StarterDice, FaceNumbersOutsideOneToSixAreRefused)
{
    for (const int face : {0, 7, -1}) {
        EXPECT_THROW(StarterProjects::diceFace(30, 3, face), std::invalid_argument) << face;
        EXPECT_THROW(StarterProjects::diceDots(30, face), std::invalid_argument) << face;
    }
}

TEST(StarterDice, PipsAndSheet)
{
    const std::vector<Polyline> six = StarterProjects::diceDots(30, 6);
    // Pips go row by row from low y, left before right. The first is 4.5 mm wide and spans 7.8 −
    // 2.25 = 5.55 to 10.05.
    const Point2 centres[] = {{7.8, 7.8}, {22.2, 7.8}, {7.8, 15}, {22.2, 15}, {7.8, 22.2}, {22.2, 22.2}};
    ASSERT_EQ(six.size(), 6u);
    for (std::size_t k = 0; k < six.size(); ++k) {
        const Rect pip = Shapes::bounds({six[k]});
        EXPECT_NEAR(pip.midX(), centres[k].x, 1e-9) << k;
        EXPECT_NEAR(pip.midY(), centres[k].y, 1e-9) << k;
        EXPECT_NEAR(pip.width, 4.5, 1e-9) << k;
        EXPECT_EQ(six[k].points.size(), 96u);
        EXPECT_TRUE(six[k].closed);
    }
    for (int face = 1; face <= 6; ++face)
        EXPECT_EQ(StarterProjects::diceDots(30, face).size(), std::size_t(face));

    const Document dice = StarterProjects::makeDice(plainMachine(), std::nullopt);
    ASSERT_EQ(itemNames(dice), (std::vector<QString>{"Dice dots", "Dice pieces"}));
    // Three faces by two, 34 mm from one to the next: 2 × 34 + 30.1 = 98.1 and 34 + 30.1 = 64.1.
    expectFrame(dice.items[1], Rect(0, 0, 98.1, 64.1), 1e-9);
    // The dots need the same 0.05 shift that brings the enlarged pieces to 0, hence 5.55 + 0.05 =
    // 5.6. Before the shift the farthest pip ends at 68 + 22.2 + 2.25 = 92.45.
    expectFrame(dice.items[0], Rect(5.6, 5.6, 92.45 - 5.55, 58.45 - 5.55), 1e-9);
    EXPECT_EQ(dice.items[0].layerID, dice.layers[0].id);
    EXPECT_EQ(dice.items[1].layerID, dice.layers[1].id);
    EXPECT_EQ(pathsOf(dice.items[0]).size(), 21u);
    EXPECT_EQ(pathsOf(dice.items[1]).size(), 6u);
}

TEST(StarterPressFit, Sheets)
{
    // Four triangles and six clips match the faces and edges of a tetrahedron; ten and fifteen are
    // half those of an icosahedron. The second row starts one triangle height plus 2.5 mm further
    // on: 38.3504 + 2.5 = 40.8504.
    const struct {
        const char* what;
        StarterProjects::Maker make;
        std::size_t triangles;
        std::vector<double> rowBottoms; // of the triangles
        std::size_t clips;
        std::size_t clipRows;
        double height;                  // of a triangle, before the corners are cut off
    } cases[] = {
        {"ball", StarterProjects::makeBall, 10, {0, 40.8504}, 15, 3, 38.3504},
        {"pyramid", StarterProjects::makePyramid, 4, {0, 55.2578}, 6, 1, 52.7578},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Document sheet = c.make(plainMachine(), std::nullopt);
        ASSERT_EQ(itemNames(sheet), (std::vector<QString>{"Triangles", "Clips"}));
        const std::vector<Polyline>& triangles = pathsOf(sheet.items[0]);
        const std::vector<Polyline>& clips = pathsOf(sheet.items[1]);
        ASSERT_EQ(triangles.size(), c.triangles);
        ASSERT_EQ(clips.size(), c.clips);
        const std::size_t perRow = c.triangles / c.rowBottoms.size();
        for (std::size_t k = 0; k < triangles.size(); ++k) {
            const Rect box = Shapes::bounds({triangles[k]});
            // Directions alternate within a row and start afresh in the next one: with the ball's
            // five per row, 0, 2 and 4 point up.
            const bool up = (k % perRow) % 2 == 0;
            // An upward triangle stands on its notched bottom side; a downward one on a cut corner.
            const double bottom = c.rowBottoms[k / perRow] + (up ? 0 : 0.15 * c.height);
            EXPECT_NEAR(box.minY(), bottom, 1e-3) << "triangle " << k;
        }
        // Rounded to a millionth, since the set would count a row twice if its clips differed by
        // rounding errors alone.
        std::set<double> clipRows;
        for (const Polyline& clip : clips)
            clipRows.insert(std::round(Shapes::bounds({clip}).minY() * 1e6) / 1e6);
        EXPECT_EQ(clipRows.size(), c.clipRows);
        // Twice the second row's start is where a third row would begin: 2 × 40.8504 = 81.7008 for
        // the ball.
        EXPECT_NEAR(*clipRows.begin(), 2 * c.rowBottoms[1], 1e-3) << "clips start below the triangle rows";
        EXPECT_EQ(sheet.items[1].x, 0);
        EXPECT_NEAR(sheet.items[1].y, *clipRows.begin(), 1e-6);
    }
    const Document ball = StarterProjects::makeBall(plainMachine(), std::nullopt);
    // The cut corner moves the leftmost point inwards. The full side is 38.3504 × 2 / √3 ≈ 44.28,
    // and 0.15 × 44.28 × cos 60° ≈ 3.32.
    EXPECT_NEAR(ball.items[0].x, 3.32, 0.01);
    EXPECT_EQ(ball.items[0].y, 0);
    EXPECT_NEAR(ball.items[1].y, 81.70, 0.01);
}

TEST(StarterPressFit, NotchesSlotsAndArms)
{
    const Polyline triangle = StarterProjects::pressFitTriangle({Point2(0, 0), Point2(60, 0), Point2(30, 30 * std::sqrt(3.0))});
    ASSERT_EQ(triangle.points.size(), 18u);
    EXPECT_TRUE(triangle.closed);
    // Each side has six points: its two ends at the cut corners and, at offsets 1 to 4, the notch,
    // whose mouth lies between 1 and 4.
    for (std::size_t side = 0; side < 3; ++side) {
        const std::vector<Point2>& p = triangle.points;
        EXPECT_NEAR(distance(p[6 * side + 1], p[6 * side + 4]), 2.2, 1e-9) << "notch width, side " << side;
        EXPECT_NEAR(distance(p[6 * side + 1], p[6 * side + 2]), 4, 1e-9) << "notch depth, side " << side;
    }

    // Cosine and sine of the angle between neighbouring faces: a cosine of 1/3 gives 70.53°, and
    // the negative one of the icosahedron gives an angle beyond 90°.
    const struct {
        const char* what;
        double cos, sin;
        double degrees;
    } solids[] = {
        {"tetrahedron", 0.3333333333333333, 0.9428090415820635, 70.53},
        {"icosahedron", -0.7453559924999299, 0.6666666666666666, 138.19},
    };
    for (const auto& s : solids) {
        const Polyline clip = StarterProjects::pressFitClip(s.cos, s.sin);
        ASSERT_EQ(clip.points.size(), 14u) << s.what;
        EXPECT_TRUE(clip.closed);
        const std::vector<Point2>& p = clip.points;
        // The slots start at points 2 and 9. A start and the point three later form the mouth, and
        // the point right after the start lies at the slot's bottom.
        for (const std::size_t slot : {std::size_t{2}, std::size_t{9}}) {
            EXPECT_NEAR(distance(p[slot], p[slot + 3]), 2.2, 1e-9) << s.what << " slot width";
            EXPECT_NEAR(distance(p[slot], p[slot + 1]), 5, 1e-9) << s.what << " slot depth";
        }
        // The slots sit at the ends of the arms, whose centre lines open at the dihedral angle.
        const Point2 leftEnd = middle(p[2], p[5]);
        const Point2 rightEnd = middle(p[9], p[12]);
        EXPECT_NEAR(degreesBetween(leftEnd, rightEnd), s.degrees, 0.01) << s.what;
        EXPECT_NEAR(distance(p[1], p[6]), 9, 1e-9) << s.what << " arm width";
    }
}

TEST(StarterPressFit, RefusesCountsAndAnglesThatCannotBeBuilt)
{
    const Layer cut = StarterProjects::cutLayer(plainMachine(), 3);
    const double c = 0.3333333333333333, s = 0.9428090415820635;
    // Each case spoils one part of an otherwise usable call: a count, a row length or the angle.
    // Not-a-number compares false with every number, so a plain range check can let it through.
    const struct {
        const char* what;
        int triangles, perRow, clips, clipsPerRow;
        double cos, sin;
    } cases[] = {
        {"negative triangles", -1, 2, 6, 6, c, s}, {"negative clips", 4, 2, -6, 6, c, s},
        {"no triangles per row", 4, 0, 6, 6, c, s}, {"no clips per row", 4, 2, 6, 0, c, s},
        {"negative per row", 4, -2, 6, 6, c, s},   {"flat angle", 4, 2, 6, 6, 1, 0},
        {"straight angle", 4, 2, 6, 6, -1, 0},     {"no sine", 4, 2, 6, 6, c, 0},
        {"not a number", 4, 2, 6, 6, std::nan(""), s},
    };
    for (const auto& k : cases) {
        EXPECT_THROW(StarterProjects::pressFitSheet(k.triangles, k.perRow, k.clips, k.clipsPerRow, cut, 70, k.cos,
                                                    k.sin),
                     std::invalid_argument)
            << k.what;
    }
    EXPECT_THROW(StarterProjects::pressFitClip(1, 0), std::invalid_argument);
    // The first two corners coincide, so the side between them has no length and no direction for
    // a notch.
    EXPECT_THROW(StarterProjects::pressFitTriangle({Point2(1, 1), Point2(1, 1), Point2(0, 5)}), std::invalid_argument);

    // No triangles: the clips alone, from the corner.
    const Document clipsOnly = StarterProjects::pressFitSheet(0, 1, 3, 3, cut, 70, c, s);
    // Zero triangles are allowed, unlike −1, and the empty item is left out rather than added
    // without paths.
    ASSERT_EQ(itemNames(clipsOnly), (std::vector<QString>{"Clips"}));
    EXPECT_EQ(clipsOnly.items[0].x, 0);
    EXPECT_EQ(clipsOnly.items[0].y, 0);
}

TEST(StarterKnot, DaraOutlines)
{
    const std::vector<Polyline> pieces = Puzzle::daraPieces();
    ASSERT_EQ(pieces.size(), 12u);
    // The pieces come in four turns of three bands, so k % 3 picks the count.
    const std::size_t counts[] = {34, 88, 129};
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        EXPECT_TRUE(pieces[k].closed);
        EXPECT_EQ(pieces[k].points.size(), counts[k % 3]) << k;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        const std::vector<Polyline> turned =
            mapPoints({pieces[k]}, [](Point2 p) { return Point2(-p.y, p.x); });
        // Exact equality works because a quarter turn just swaps the coordinates and flips a sign,
        // with no rounding.
        EXPECT_EQ(pieces[k + 3], turned.front()) << "band " << k << " turned a quarter";
    }
    expectRect(Shapes::bounds(pieces), Rect(-60, -60, 120, 120), 1e-12);

    const std::vector<Polyline> tips = Puzzle::daraTips();
    ASSERT_EQ(tips.size(), 4u);
    for (const Polyline& tip : tips) {
        EXPECT_TRUE(tip.closed);
        EXPECT_EQ(tip.points.size(), 26u);
    }
    expectRect(Shapes::bounds(tips), Rect(-39.1, -39.1, 78.2, 78.2), 1e-12);
}

TEST(StarterKnot, PuzzleAndJigsaw)
{
    const Document puzzle = StarterProjects::makeKnotPuzzle(plainMachine(), std::nullopt);
    ASSERT_EQ(itemNames(puzzle), (std::vector<QString>{"Knot tips", "Knot pieces"}));
    // Tips and pieces must move by the same 60 mm, or the tips would miss the bands: 60 − 39.1 =
    // 20.9.
    expectFrame(puzzle.items[0], Rect(20.9, 20.9, 78.2, 78.2), 1e-9);
    expectFrame(puzzle.items[1], Rect(0, 0, 120, 120), 1e-9);
    EXPECT_EQ(puzzle.items[0].layerID, puzzle.layers[0].id);
    EXPECT_EQ(puzzle.items[1].layerID, puzzle.layers[1].id);

    const Document jigsaw = StarterProjects::makeKnotJigsaw(plainMachine(), std::nullopt);
    ASSERT_EQ(itemNames(jigsaw), (std::vector<QString>{"Knot", "Puzzle pieces", "Puzzle edge"}));
    expectFrame(jigsaw.items[0], Rect(9, 9, 87, 87), 1e-9);
    EXPECT_EQ(pathsOf(jigsaw.items[0]).size(), 16u);
    // Three pieces a side with the fixed seed 7; a seed that changed between calls would break the
    // comparison at the end.
    EXPECT_EQ(pathsOf(jigsaw.items[1]), Puzzle::jigsawCuts(105, 3, 7));
    expectFrame(jigsaw.items[2], Rect(0, 0, 105, 105), 0);
    EXPECT_EQ(pathsOf(jigsaw.items[2]), Shapes::rectangle(105, 105));
    EXPECT_EQ(withoutIds(StarterProjects::makeKnotJigsaw(plainMachine(), std::nullopt)), withoutIds(jigsaw))
        << "the same jigsaw every time";
}
