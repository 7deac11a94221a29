/*
 * Checks how shape and picture items become G-code moves: outlines are placed on the bed, thinned,
 * put in cutting order and written by the emitter. Small cases compare each static step of
 * GCodeGenerator with results written out by hand. The larger ordering cases compare cutOrder with
 * plainCutOrder, a slow reference defined among the tests, which has to follow the same nesting
 * and tie rules. The last test compares a complete generated job with what paths and vectorPass
 * give for the same item, so the two routes to the machine must agree line by line.
 */
#include "LaserCore/gcode/GCodeGenerator.h"

#include "LaserCore/base/UserError.h"
#include "LaserCore/document/Shapes.h"

#include "GCodeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>

using namespace kc;
using namespace kc::fixtures;

namespace {

// The first points of the outlines in the order they come back.
std::vector<Point2> starts(const std::vector<Polyline>& outlines)
{
    std::vector<Point2> result;
    // front() needs at least one point per outline. That holds for results of cutOrder, which is
    // expected to drop outlines without points.
    for (const Polyline& outline : outlines)
        result.push_back(outline.points.front());
    return result;
}

// The ellipse comes in a box with one corner at the origin, so subtracting r centres it before it
// is moved to (cx, cy). Its first point is the rightmost one: circle(50, 50, 30) starts at (80,
// 50), which the expected starts below rely on.
Polyline circle(double cx, double cy, double r)
{
    Polyline outline = Shapes::ellipse(2 * r, 2 * r, 36).front();
    for (Point2& p : outline.points)
        p = {p.x - r + cx, p.y - r + cy};
    return outline;
}

} // namespace

TEST(CutOrder, NestedSquaresCutTheInnerOneFirst)
{
    const Layer cut = makeLayer(QStringLiteral("Cut"), LayerMode::line, 100, 1000);
    Document document;
    document.layers = {cut};
    document.items = {shapeItem(QStringLiteral("Frame"), cut, {rectangle(10, 10, 50, 50), rectangle(20, 20, 40, 40)})};

    // The emitter writes only what changes. S1000 and F1000 appear on the first cut alone and
    // still hold after the travel to the outer square, and each side names just the axis that
    // moves.
    EXPECT_EQ(lines(GCodeGenerator(testMachine()).generate(document).lines),
              slashed("G21 / G90 / M5 S0 / ; Layer: Cut - Line 100% @ 1000 mm/min x 1 / M4 S0 / "
                      "G0 X20 Y20 / G1 X40 S1000 F1000 / Y40 / X20 / Y20 / "
                      "G0 X10 Y10 / G1 X50 / Y50 / X10 / Y10 / M5 S0 / M5 S0 / G0 X0 Y0"));
}

TEST(CutOrder, DeeperOutlinesFirstThenNearestStart)
{
    struct Case {
        const char* name;
        std::vector<Polyline> outlines;
        std::vector<Point2> expectedStarts;
    };
    // Expected starts follow from depth first, then distance from the cursor, which begins at (0,
    // 0). With the two small circles, (35, 50) is about 61 away and (75, 50) about 90, so the left
    // one leads and the large circle, one level up, comes last although it was listed first. Only
    // an outline's first point decides its depth: the line from (30, 30) to (1, 1) ends inside a
    // square but still counts as outside it.
    const Case cases[] = {
        {"three concentric circles, innermost first",
         {circle(50, 50, 30), circle(50, 50, 10), circle(50, 50, 20)},
         {{60, 50}, {70, 50}, {80, 50}}},
        {"two small circles inside a large one, nearest first, then the large one",
         {circle(50, 50, 40), circle(70, 50, 5), circle(30, 50, 5)},
         {{35, 50}, {75, 50}, {90, 50}}},
        {"side by side: the start nearest the origin first",
         {rectangle(50, 0, 60, 10), rectangle(10, 0, 20, 10)},
         {{10, 0}, {50, 0}}},
        {"an open line starting inside a square burns before it",
         {rectangle(0, 0, 20, 20), Polyline{{{5, 5}, {50, 5}}, false}},
         {{5, 5}, {0, 0}}},
        {"an open line starting outside shares the squares' level",
         {Polyline{{{30, 30}, {1, 1}}, false}, rectangle(40, 40, 50, 50), rectangle(0, 0, 10, 10)},
         {{0, 0}, {30, 30}, {40, 40}}},
        {"identical squares do not nest and are both cut",
         {rectangle(0, 0, 10, 10), rectangle(0, 0, 10, 10)},
         {{0, 0}, {0, 0}}},
        {"outlines without points are dropped",
         {Polyline{{}, true}, rectangle(0, 0, 10, 10)},
         {{0, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(starts(GCodeGenerator::cutOrder(c.outlines)), c.expectedStarts) << c.name;
}

TEST(CutOrder, AfterAnOpenOutlineTheNextChoiceIsMeasuredFromItsEnd)
{
    // The line ends next to the far square, which is therefore cut before the near one.
    const std::vector<Polyline> outlines{Polyline{{{0, 0}, {100, 0}}, false}, rectangle(5, 5, 8, 8),
                                         rectangle(95, 5, 98, 8)};
    // From (100, 0) the start (95, 5) is about 7.1 away and (5, 5) about 95. Measured from the
    // line's start at (0, 0), the two squares would change places.
    EXPECT_EQ(starts(GCodeGenerator::cutOrder(outlines)), (std::vector<Point2>{{0, 0}, {95, 5}, {5, 5}}));
}

TEST(VectorPass, AOnePointOutlineWritesOnlyItsTravel)
{
    GCodeEmitter emitter(1000, 6000);
    // The second outline repeats its first point. That zero-length step must write nothing, and
    // S500 and F1200 must wait for the first cut that really moves, the one to X9.
    GCodeGenerator::vectorPass({Polyline{{{5, 5}}, false}, Polyline{{{7, 7}, {7, 7}, {9, 7}}, false}}, 500, 1200, emitter);
    EXPECT_EQ(lines(emitter.lines()), slashed("G0 X5 Y5 / G0 X7 Y7 / G1 X9 S500 F1200"));
}

TEST(Thinning, DropsCrowdedPointsButKeepsEnds)
{
    struct Case {
        const char* name;
        Polyline in;
        Polyline expected;
    };
    // The spacing used is 0.05. In an open line the end point must survive, so (1.01, 0), only
    // 0.01 from the kept (1, 0), takes its place instead of being dropped. The first point is not
    // replaced this way: a line that is crowded throughout keeps both ends. In a closed outline
    // the crowded point simply goes, unless too few points would remain to enclose an area, as
    // with the tiny triangle.
    const Case cases[] = {
        {"open line with crowded start", Polyline{{{0, 0}, {0.01, 0}, {0.02, 0}, {1, 0}}, false},
         Polyline{{{0, 0}, {1, 0}}, false}},
        {"open line entirely crowded keeps its own end", Polyline{{{0, 0}, {0.01, 0}, {0.02, 0}}, false},
         Polyline{{{0, 0}, {0.02, 0}}, false}},
        {"a crowded last point replaces the last kept one",
         Polyline{{{0, 0}, {1, 0}, {1.01, 0}}, false}, Polyline{{{0, 0}, {1.01, 0}}, false}},
        {"closed triangle too small to thin stays", Polyline{{{0, 0}, {0.01, 0}, {0, 0.01}}, true},
         Polyline{{{0, 0}, {0.01, 0}, {0, 0.01}}, true}},
        {"two points are never thinned", Polyline{{{0, 0}, {0.001, 0}}, false}, Polyline{{{0, 0}, {0.001, 0}}, false}},
        {"closed outline thinned", Polyline{{{0, 0}, {1, 0}, {1.01, 0}, {1, 1}, {0, 1}}, true},
         Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GCodeGenerator::thinned({c.in}, 0.05), std::vector<Polyline>{c.expected}) << c.name;
}

TEST(ItemPaths, ShapesFillTheirFrameAndTurnWithTheItem)
{
    const Layer layer = makeLayer(QStringLiteral("Cut"), LayerMode::line, 100, 1000);
    JobItem item = shapeItem(QStringLiteral("Box"), layer, {rectangle(0, 0, 1, 1)});
    item.x = 10;
    item.y = 20;
    item.width = 40;
    item.height = 20;
    // The unit square is scaled by 40 across and 20 down and then moved by (10, 20), so it spans
    // 10 to 50 and 20 to 40.
    EXPECT_EQ(GCodeGenerator::paths(item), std::vector<Polyline>{rectangle(10, 20, 50, 40)});

    item.rotation = 90; // about the centre (30, 30)
    const std::vector<Polyline> turned = GCodeGenerator::paths(item);
    ASSERT_EQ(turned.size(), 1u);
    // A quarter turn about (30, 30) takes (x, y) to (60 - y, x), so the first corner (10, 20)
    // lands on (40, 10). The points keep their order. The comparison allows 1e-9 because the sine
    // and cosine of 90 degrees are not exact in floating point.
    const Point2 expected[] = {{40, 10}, {40, 50}, {20, 50}, {20, 10}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(turned[0].points[i].x, expected[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(turned[0].points[i].y, expected[i].y, 1e-9) << "point " << i;
    }

    // The rotation goes back to 0 so that the result can be compared with a rounded rectangle
    // built straight from the unturned frame.
    item.rotation = 0;
    item.cornerRadius = 3;
    const std::vector<Polyline> rounded = GCodeGenerator::paths(item);
    ASSERT_EQ(rounded.size(), 1u);
    EXPECT_EQ(rounded[0], Shapes::roundedRectangle(item.frame(), 3)) << "the stored paths are not used";
}

// Placed while looking at a stop: the same outlines as without one, turned, flipped or rounded;
// a stop requested ends the placing of a drawing of many points.
TEST(ItemPaths, PlacedWhileLookingAtAStopTheyAreTheSame)
{
    const Layer layer = makeLayer(QStringLiteral("Cut"), LayerMode::line, 100, 1000);
    std::vector<Polyline> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back(Polyline{{{i * 0.5, 0}, {i * 0.5 + 0.3, 0.1}, {i * 0.5, 0.7}}, i % 2 == 0});
    JobItem item = shapeItem(QStringLiteral("Many"), layer, many);
    item.x = 10;
    item.y = 20;
    item.width = 80;
    item.height = 30;
    // No stop is ever requested on this source, but its token has a live stop state, unlike a
    // default-made token for which a stop is impossible.
    const std::stop_source running;
    for (const double rotation : {0.0, 33.0}) {
        item.rotation = rotation;
        EXPECT_EQ(GCodeGenerator::paths(item, running.get_token()), GCodeGenerator::paths(item)) << rotation;
    }
    item.cornerRadius = 3;
    EXPECT_EQ(GCodeGenerator::paths(item, running.get_token()), GCodeGenerator::paths(item));
    // With a corner radius set, the outline is built from the frame and the stored paths play no
    // part. It has to be cleared before the large drawing can be what the next call works through.
    item.cornerRadius.reset();

    std::vector<Polyline> more; // 366 000 points
    for (int i = 0; i < 61; ++i)
        more.insert(more.end(), many.begin(), many.end());
    item.content = ShapeContent{more};
    std::stop_source stop;
    // Requesting the stop before the call makes the outcome independent of timing and needs no
    // second thread.
    stop.request_stop();
    EXPECT_THROW(GCodeGenerator::paths(item, stop.get_token()), Cancelled);
}

TEST(ItemPaths, APictureOnALineLayerBurnsItsRotatedFrame)
{
    const Layer layer = makeLayer(QStringLiteral("Cut"), LayerMode::line, 100, 1000);
    JobItem picture;
    picture.id = QUuid::createUuid();
    picture.name = QStringLiteral("Photo");
    picture.layerID = layer.id;
    picture.content = ImageContent{};
    picture.x = 100;
    picture.y = 100;
    picture.width = 40;
    picture.height = 20;
    picture.rotation = 30;
    Document document;
    document.layers = {layer};
    document.items = {picture};

    const std::vector<Polyline> outline = GCodeGenerator::paths(picture);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_TRUE(outline[0].closed);
    // The outline begins at the frame's own corner (100, 100), carried through the item's
    // rotation.
    EXPECT_EQ(outline[0].points.front(), picture.transform({100, 100}));

    const std::vector<std::string> all = lines(GCodeGenerator(testMachine()).generate(document).lines);
    // Header, comment, M4 S0, the travel, four cuts, M5 S0, M5 S0, the return.
    ASSERT_EQ(all.size(), 13u);
    EXPECT_TRUE(all[5].starts_with("G0 X")) << all[5];
    EXPECT_TRUE(all[6].starts_with("G1 X")) << all[6];
}

namespace {

// The cutting order computed the plain way: every outline against every other.
std::vector<Polyline> plainCutOrder(const std::vector<Polyline>& outlines)
{
    // Winding number test: edges crossing the height of p upwards with p on their left add one,
    // and downward edges with p on their right take one away. Each edge includes its lower end but
    // not its upper one, so a vertex level with p is not counted twice and horizontal edges never
    // count. For the square from (0, 0) to (10, 10) and p = (5, 5), the right edge gives side = 50
    // and adds one, the left edge goes down with side = 50 and adds nothing, so the result is 1.
    auto inside = [](const Polyline& c, Point2 p) {
        int winding = 0;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const Point2 a = c.points[i];
            // The modulo joins the last point back to the first, giving the closing edge.
            const Point2 b = c.points[(i + 1) % c.points.size()];
            const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            if (a.y <= p.y) {
                if (b.y > p.y && side > 0)
                    ++winding;
            } else if (b.y <= p.y && side < 0) {
                --winding;
            }
        }
        return winding != 0;
    };
    std::vector<std::pair<int, std::size_t>> depths;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        int depth = 0;
        for (std::size_t j = 0; j < outlines.size(); ++j) {
            const Polyline& c = outlines[j];
            // Open outlines and those of one or two points enclose nothing, so they never add
            // depth.
            if (j == i || !c.closed || c.points.size() <= 2)
                continue;
            // A square's lowest left corner counts as inside the square itself, so without this
            // two identical squares would each push the other one level deeper.
            if (outlines[i].closed && c.points == outlines[i].points)
                continue;
            // The first point stands for the whole outline, so every outline passed in must have
            // one.
            if (inside(c, outlines[i].points.front()))
                ++depth;
        }
        depths.emplace_back(depth, i);
    }
    std::vector<Polyline> result;
    Point2 cursor{0, 0};
    // Deepest level first. Inputs must nest no more than 100 deep, because an outline beyond that
    // gets no turn here. The cursor is not reset between levels.
    for (int level = 100; level >= 0; --level) {
        std::vector<std::size_t> left;
        for (const auto& [depth, index] : depths) {
            if (depth == level)
                left.push_back(index);
        }
        while (!left.empty()) {
            std::size_t best = 0;
            for (std::size_t k = 1; k < left.size(); ++k) {
                // The strict comparison leaves a tie with the earlier candidate, and left keeps
                // input order because it is filled in that order and erase preserves it.
                if (distance(outlines[left[k]].points.front(), cursor) < distance(outlines[left[best]].points.front(), cursor))
                    best = k;
            }
            const Polyline& chosen = outlines[left[best]];
            result.push_back(chosen);
            // A closed outline ends where it began, while an open one leaves the head at its last
            // point.
            cursor = chosen.closed ? chosen.points.front() : chosen.points.back();
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
        }
    }
    return result;
}

} // namespace

TEST(CutOrder, ManyScatteredOutlinesMatchThePlainComputation)
{
    // Rings, squares inside squares, open scribbles and duplicates spread over the bed, with
    // integer-free coordinates so that no two distances tie.
    std::vector<Polyline> outlines;
    // A fixed seed gives the same outlines on every run, so a mismatch can be reproduced.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so they are shifted out. The result
        // lies in [0, 1) in steps of 0.00001.
        return static_cast<double>((seed >> 8) % 100000) / 100000.0;
    };
    for (int i = 0; i < 150; ++i) {
        const double cx = 10 + next() * 380;
        const double cy = 10 + next() * 380;
        const double r = 1 + next() * 20;
        outlines.push_back(circle(cx, cy, r));
        // The inner circle reaches at most r/4 + r/3 = 7r/12 from the centre, so it lies wholly
        // within its ring.
        if (i % 3 == 0)
            outlines.push_back(circle(cx + r / 4, cy, r / 3));
        if (i % 5 == 0)
            outlines.push_back(rectangle(cx - r * 0.3, cy - r * 0.3, cx + r * 0.2, cy + r * 0.25));
        // Starts about 0.22 from the centre, inside the ring since r is at least 1, and ends
        // outside it. It therefore belongs to a deeper level than the ring it crosses.
        if (i % 7 == 0)
            outlines.push_back(Polyline{{{cx + 0.1, cy + 0.2}, {cx + r * 2, cy - r}}, false});
        // Repeats whatever was added last, so the duplicates include open and closed outlines.
        if (i % 11 == 0)
            outlines.push_back(outlines.back());
    }
    EXPECT_EQ(GCodeGenerator::cutOrder(outlines), plainCutOrder(outlines));

    // Rings around most of the bed hold everything inside them.
    for (int i = 0; i < 40; ++i)
        outlines.push_back(circle(200.3, 199.7, 150 + 1.3 * i + next()));
    // Radii grow by 1.3 per ring while next() adds less than 1, so each new ring encloses the one
    // before and outlines near the middle sink 40 levels deeper.
    EXPECT_EQ(GCodeGenerator::cutOrder(outlines), plainCutOrder(outlines));
}

TEST(CutOrder, EqualDistancesGoToTheEarlierOutlineAsInThePlainComputation)
{
    // Starts on a lattice, listed in a scrambled order, so that many distances tie exactly;
    // then starts along one line, starts all at one point, and overlapping outlines side by side.
    struct Case {
        const char* name;
        std::vector<Polyline> outlines;
    };
    std::vector<Case> cases(4);
    cases[0].name = "lattice";
    for (int i = 0; i < 900; ++i) {
        // 7 and 900 share no factor, so k takes each value from 0 to 899 once. A tie shows up at
        // once: the open line at (0, 0) ends at (1, 1), equally far from (3, 0) and (0, 3). The
        // latter is k = 30, listed at i = 390, and goes before k = 1, listed at i = 643.
        const int k = (i * 7) % 900;
        const double x = 3 * (k % 30);
        const double y = 3 * (k / 30);
        if (k % 13 == 0)
            cases[0].outlines.push_back(Polyline{{{x, y}, {x + 1, y + 1}}, false});
        else
            cases[0].outlines.push_back(rectangle(x, y, x + 1, y + 1));
    }
    cases[1].name = "along a line";
    // 11 and 300 share no factor, so the starts are the 300 whole numbers from 101 to 400, once
    // each. Neighbouring squares share an edge but neither holds the other's start.
    for (int i = 0; i < 300; ++i)
        cases[1].outlines.push_back(rectangle(400 - (i * 11) % 300, 7, 401 - (i * 11) % 300, 8));
    cases[2].name = "one point";
    // Every start is (5, 5), so all remaining outlines tie at each step wherever the cursor is,
    // and the input order must come back unchanged. The closed ones have only two points and hold
    // nothing.
    for (int i = 0; i < 50; ++i)
        cases[2].outlines.push_back(Polyline{{{5, 5}, {6, 5.0 + i}}, i % 2 == 0});
    // A squeezed line of text: tall thin zigzags, each overlapping its neighbours, some holding
    // a scored mark, in a scrambled order.
    cases[3].name = "tall outlines side by side";
    for (int i = 0; i < 400; ++i) {
        // Neighbours are 0.05 apart and each outline is 0.1 wide, hence the overlap. The 37 visits
        // all 400 positions once.
        const double x = 10 + 0.05 * ((i * 37) % 400);
        cases[3].outlines.push_back(Polyline{{{x, 30}, {x + 0.02, 10}, {x + 0.05, 22}, {x + 0.08, 10}, {x + 0.1, 30}}, true});
        // The mark starts at height 25, above the notch that reaches up to 22, so it lies inside
        // its own zigzag and is cut before it.
        if (i % 9 == 0)
            cases[3].outlines.push_back(Polyline{{{x + 0.05, 25}, {x + 0.06, 26}}, false});
    }
    for (const Case& c : cases)
        EXPECT_EQ(GCodeGenerator::cutOrder(c.outlines), plainCutOrder(c.outlines)) << c.name;
}

TEST(ItemPaths, AJobWritesAShapeItemsPathsAsTheyAreOnTheBed)
{
    // The job reads a shape item's own paths point by point; what it writes must be what the
    // vector pass writes for the item's outlines on the bed, whatever the frame does to them.
    const std::vector<Polyline> drawing{circle(50, 50, 40),
                                        circle(60, 50, 10),
                                        rectangle(20, 20, 30, 35),
                                        rectangle(20, 20, 30, 35),
                                        Polyline{{{5, 90}, {95, 88}, {70, 10}}, false},
                                        Polyline{{{40, 40}}, true},
                                        Polyline{{}, true},
                                        Polyline{{{1, 1}, {99, 99}}, true}};
    struct Case {
        const char* name;
        double width, height, rotation;
        bool flipX, flipY;
        LayerMode mode;
    };
    const Case cases[] = {
        {"as drawn", 100, 100, 0, false, false, LayerMode::line},
        {"stretched", 173.3, 61.7, 0, false, false, LayerMode::line},
        {"turned", 120, 90, 33, false, false, LayerMode::line},
        {"mirrored", 120, 90, 0, true, false, LayerMode::line},
        {"flipped and turned a quarter", 90, 140, 90, false, true, LayerMode::line},
        {"both flips, half a turn", 100, 100, 180, true, true, LayerMode::line},
        {"stored with a negative width", -110, 80, 0, false, false, LayerMode::line},
        {"flat", 100, 0, 12, false, false, LayerMode::line},
        {"on an Image layer", 120, 90, -20, true, false, LayerMode::image},
    };
    for (const Case& c : cases) {
        Layer layer = makeLayer(QStringLiteral("Cut"), c.mode, 80, 1200);
        // Has to match the two vectorPass calls below.
        layer.passes = 2;
        JobItem item = shapeItem(QStringLiteral("Drawing"), layer, drawing);
        item.width = c.width;
        item.height = c.height;
        // Centres the frame on (200, 200) for either sign of the size: a width of -110 gives x =
        // 255 and a frame running back to 145.
        item.x = 200 - c.width / 2;
        item.y = 200 - c.height / 2;
        item.rotation = c.rotation;
        item.flipX = c.flipX;
        item.flipY = c.flipY;
        Document document;
        document.layers = {layer};
        document.items = {item};
        const GCodeGenerator generator(testMachine());
        const std::vector<std::string> job = lines(generator.generate(document).lines);

        GCodeEmitter emitter(testMachine().maxSpindle, generator.rapidFeed);
        const std::vector<Polyline> onBed = GCodeGenerator::paths(item);
        // Both passes share one emitter. It leaves out words that have not changed, so the second
        // pass depends on the position, power and feed the first one left behind.
        for (int pass = 0; pass < 2; ++pass)
            GCodeGenerator::vectorPass(onBed, emitter.sValue(80), 1200, emitter);
        const std::vector<std::string> moves = lines(emitter.lines());
        // G21, G90, M5 S0, the layer's comment and M4 S0 come before the moves.
        ASSERT_GE(job.size(), 5 + moves.size() + 1) << c.name;
        // The size assertion above keeps this range within job.
        EXPECT_EQ(std::vector<std::string>(job.begin() + 5, job.begin() + 5 + static_cast<std::ptrdiff_t>(moves.size())),
                  moves)
            << c.name;
        // M5 S0 straight after the moves shows that the job wrote no extra ones.
        EXPECT_EQ(job[5 + moves.size()], "M5 S0") << c.name;
    }
}
