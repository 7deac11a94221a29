#include "LaserCore/svg/SVGImporter.h"
#include "LaserCore/svg/SVGPathBuilder.h"

#include "SVGTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kc;

namespace {

// Path data at one millimetre per user unit, y as written.
std::vector<Polyline> pathOutlines(const std::string& data)
{
    SVGPathBuilder builder(SVGMatrix{}, SVGImporter::maxPoints);
    builder.appendPathData(data);
    return builder.takeOutlines(true);
}

Polyline open(std::vector<Point2> points) { return Polyline{std::move(points), false}; }
Polyline closed(std::vector<Point2> points) { return Polyline{std::move(points), true}; }

// The outlines of a document whose user unit is a millimetre, turned back to the drawing's y.
std::vector<Polyline> drawn(const std::string& body)
{
    return mapPoints(test::walk(test::millimetreSVG(body)).output,
                     [](Point2 p) { return Point2(p.x, 100 - p.y); });
}

void expectOnEllipse(const Polyline& outline, Point2 centre, double rx, double ry, const std::string& what)
{
    for (const Point2& p : outline.points) {
        const double dx = (p.x - centre.x) / rx;
        const double dy = (p.y - centre.y) / ry;
        EXPECT_NEAR(dx * dx + dy * dy, 1, 1e-9) << what << " at " << p.x << ", " << p.y;
    }
}

void expectSameOutlines(const std::vector<Polyline>& actual, const std::vector<Polyline>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].closed, expected[i].closed) << what;
        ASSERT_EQ(actual[i].points.size(), expected[i].points.size()) << what;
        for (std::size_t k = 0; k < actual[i].points.size(); ++k)
            test::expectNear(actual[i].points[k], expected[i].points[k], 1e-9, what);
    }
}

} // namespace

TEST(SVGPathData, StraightCommands)
{
    const struct {
        std::string data;
        std::vector<Polyline> outlines;
    } cases[] = {
        // Back at the start without Z stays open with the start repeated; Z closes and drops it.
        {"M0 0 L10 0 L10 10 L0 0", {open({{0, 0}, {10, 0}, {10, 10}, {0, 0}})}},
        {"M0 0 L10 0 L10 10 L0 0 Z", {closed({{0, 0}, {10, 0}, {10, 10}})}},
        {"M0 0 L10 0 L10 10 Z", {closed({{0, 0}, {10, 0}, {10, 10}})}},
        {"M0 0 L10 0 Z", {open({{0, 0}, {10, 0}})}},                   // two points never close
        {"M0 0 L10 0 L10 10 X L20 20", {open({{0, 0}, {10, 0}, {10, 10}})}},
        {"M0 0 L10 0 L10", {open({{0, 0}, {10, 0}})}},                 // a missing number ends the data
        {"L10 0 L10 10", {open({{0, 0}, {10, 0}, {10, 10}})}},          // no move: from (0, 0)
        {"M0 0 L10 0 L10 10 Z 5 5 L7 7", {closed({{0, 0}, {10, 0}, {10, 10}})}}, // numbers after Z end it
        {"M0 0 10 0 10 10", {open({{0, 0}, {10, 0}, {10, 10}})}},       // pairs after M are lines
        {"m1 1 2 0 0 2", {open({{1, 1}, {3, 1}, {3, 3}})}},
        {"m10 10 l5 0 l0 5 z m2 0 l1 1", {closed({{10, 10}, {15, 10}, {15, 15}}), open({{12, 10}, {13, 11}})}},
        {"M1 1 h4 v3 H0 V0", {open({{1, 1}, {5, 1}, {5, 4}, {0, 4}, {0, 0}})}},
        {"M0,0L1e1-5", {open({{0, 0}, {10, -5}})}},
        {"M0 0 L1.5.5", {open({{0, 0}, {1.5, 0.5}})}},
        {"M0 0 L10 0 M20 0 M30 0 L40 0", {open({{0, 0}, {10, 0}}), open({{30, 0}, {40, 0}})}},
        {"M0 0 L0 0 L0 0", {}},                                         // one point after repeats
        {"M0 0 L10 0 L10 10 L0 0 M5 5", {open({{0, 0}, {10, 0}, {10, 10}, {0, 0}})}},
        {"M0 0 Z L5 0", {open({{0, 0}, {5, 0}})}},
        {"5 5", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathOutlines(c.data), c.outlines) << c.data;
}

TEST(SVGPathData, SmoothCurvesReflectOnlyAfterTheirOwnKind)
{
    const struct {
        std::string smooth;
        std::string explicitForm;
    } cases[] = {
        {"M0 0 L10 0 S20 10 20 0", "M0 0 L10 0 C10 0 20 10 20 0"},
        {"M0 0 C0 10 10 10 10 0 S20 -10 20 0", "M0 0 C0 10 10 10 10 0 C10 -10 20 -10 20 0"},
        {"M0 0 c0 10 10 10 10 0 s10 -10 10 0", "M0 0 C0 10 10 10 10 0 C10 -10 20 -10 20 0"},
        {"M0 0 Q5 10 10 0 T20 0", "M0 0 Q5 10 10 0 Q15 -10 20 0"},
        {"M0 0 L10 0 T20 10", "M0 0 L10 0 Q10 0 20 10"},
        {"M0 0 Q5 10 10 0 S20 10 20 0", "M0 0 Q5 10 10 0 C10 0 20 10 20 0"},
        {"M0 0 C0 10 10 10 10 0 T20 0", "M0 0 C0 10 10 10 10 0 Q10 0 20 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathOutlines(c.smooth), pathOutlines(c.explicitForm)) << c.smooth;
}

TEST(SVGPathData, CurvesAreCutIntoTenthsOfAMillimetre)
{
    // Control polygon 30 mm long: 300 pieces.
    const auto cubic = pathOutlines("M0 0 C0 10 10 10 10 0");
    ASSERT_EQ(cubic.size(), 1u);
    EXPECT_EQ(cubic[0].points.size(), 301u);
    EXPECT_EQ(cubic[0].points.back(), Point2(10, 0));
    test::expectNear(cubic[0].points[150], {5, 7.5}, 1e-12, "the middle of the curve");

    // A quadratic is raised to the cubic with controls two thirds of the way to its control.
    expectSameOutlines(pathOutlines("M0 0 Q15 15 30 0"), pathOutlines("M0 0 C10 10 20 10 30 0"), "quadratic");

    // The mapping counts: the same curve at ten times the scale gets ten times the pieces.
    SVGPathBuilder scaled(SVGMatrix::scale(10, 10), SVGImporter::maxPoints);
    scaled.appendPathData("M0 0 C0 10 10 10 10 0");
    EXPECT_EQ(scaled.takeOutlines(true)[0].points.size(), 3001u);

    // Never more than 4000 pieces.
    EXPECT_EQ(pathOutlines("M0 0 C0 1000 1000 1000 1000 0")[0].points.size(), 4001u);
}

TEST(SVGPathData, Arcs)
{
    const auto below = pathOutlines("M0 0 a5 5 0 1010 0");
    const auto above = pathOutlines("M0 0 a5,5,0,1,1,10,0");
    const auto smallSweep = pathOutlines("M0 0 A5 5 0 0110 0");
    for (const auto* outlines : {&below, &above, &smallSweep}) {
        ASSERT_EQ(outlines->size(), 1u);
        EXPECT_EQ(outlines->front().points.back(), Point2(10, 0)) << "flags without separators";
        expectOnEllipse(outlines->front(), {5, 0}, 5, 5, "half circle");
    }
    EXPECT_GT(below[0].points[5].y, 0);
    EXPECT_LT(above[0].points[5].y, 0);
    EXPECT_EQ(above, smallSweep) << "a half circle is the same arc whether large or not";

    // A circle of radius 10 gets 158 pieces per quarter: 10 × π/2 ÷ 0.1 = 157.08, taken up.
    const auto circle = drawn(R"(<circle cx="50" cy="50" r="10"/>)");
    ASSERT_EQ(circle.size(), 1u);
    EXPECT_TRUE(circle[0].closed);
    EXPECT_EQ(circle[0].points.size(), 4u * 158u);
    expectOnEllipse(circle[0], {50, 50}, 10, 10, "circle");

    EXPECT_EQ(pathOutlines("M0 0 L10 0 A5 5 0 0 1 10 0"), (std::vector{open({{0, 0}, {10, 0}})}))
        << "an arc ending where it starts draws nothing";
    EXPECT_EQ(pathOutlines("M0 0 A0 5 0 0 1 10 0"), (std::vector{open({{0, 0}, {10, 0}})}))
        << "an arc with a zero radius is a straight line";
    EXPECT_EQ(pathOutlines("M0 0 L1 1 A5 5 0 2 1 10 0"), (std::vector{open({{0, 0}, {1, 1}})}))
        << "a flag other than 0 or 1 ends the data";

    // Radii too small for the distance are scaled up until the arc reaches: a half circle.
    const auto grown = pathOutlines("M0 0 A1 1 0 0 1 10 0");
    expectOnEllipse(grown[0], {5, 0}, 5, 5, "grown radii");

    // A rotated ellipse still ends exactly at its end point.
    const auto rotated = pathOutlines("M0 0 A10 4 30 0 1 12 5");
    EXPECT_EQ(rotated[0].points.back(), Point2(12, 5));
}

TEST(SVGBasicShapes, Rectangles)
{
    // Square corners: the four corners in order, closed.
    EXPECT_EQ(drawn(R"(<rect x="10" y="20" width="30" height="5"/>)"),
              (std::vector{closed({{10, 20}, {40, 20}, {40, 25}, {10, 25}})}));
    for (const char* nothing : {R"(<rect width="0" height="5"/>)", R"(<rect width="5"/>)", R"(<rect width="-5" height="5"/>)"})
        EXPECT_TRUE(drawn(nothing).empty()) << nothing;
    EXPECT_EQ(drawn(R"(<rect width="20" height="10" rx="-3"/>)"),
              (std::vector{closed({{0, 0}, {20, 0}, {20, 10}, {0, 10}})}))
        << "a negative rx without ry gives square corners";

    // Only ry given: rx takes its value, so the corners are round and the outline starts at (rx, 0).
    const auto rounded = drawn(R"(<rect width="20" height="10" ry="2"/>)");
    ASSERT_EQ(rounded.size(), 1u);
    EXPECT_GT(rounded[0].points.size(), 4u);
    test::expectNear(rounded[0].points.front(), {2, 0}, 1e-9, "start");
    test::expectNear(Shapes::bounds(rounded), Rect(0, 0, 20, 10), 1e-9, "bounds");

    // Radii beyond half the sides are limited to them: the ends are fully round.
    const auto capsule = drawn(R"(<rect x="0" y="0" width="20" height="10" rx="50" ry="50"/>)");
    ASSERT_EQ(capsule.size(), 1u);
    expectOnEllipse(capsule[0], {10, 5}, 10, 5, "capsule");
}

TEST(SVGBasicShapes, EllipsesLinesAndPointLists)
{
    const auto ellipse = drawn(R"(<ellipse cx="50" cy="40" rx="20" ry="10"/>)");
    ASSERT_EQ(ellipse.size(), 1u);
    expectOnEllipse(ellipse[0], {50, 40}, 20, 10, "ellipse");
    test::expectNear(ellipse[0].points.front(), {70, 40}, 1e-12, "starts at the right");

    const auto onlyRx = drawn(R"(<ellipse cx="50" cy="40" rx="5"/>)");
    ASSERT_EQ(onlyRx.size(), 1u);
    expectOnEllipse(onlyRx[0], {50, 40}, 5, 5, "a missing ry takes rx");
    EXPECT_TRUE(drawn(R"(<ellipse cx="50" cy="40"/>)").empty());
    EXPECT_TRUE(drawn(R"(<circle cx="50" cy="40" r="0"/>)").empty());

    EXPECT_EQ(drawn(R"(<line x1="1" y1="2" x2="3" y2="4"/>)"), (std::vector{open({{1, 2}, {3, 4}})}));
    EXPECT_TRUE(drawn(R"(<line x1="1" y1="2" x2="1" y2="2"/>)").empty());
    EXPECT_EQ(drawn(R"(<polygon points="0,0 10,0 10,10"/>)"), (std::vector{closed({{0, 0}, {10, 0}, {10, 10}})}));
    EXPECT_EQ(drawn(R"(<polyline points="0,0 10,0 10,10 7"/>)"), (std::vector{open({{0, 0}, {10, 0}, {10, 10}})}));
    EXPECT_EQ(drawn(R"(<polygon points="0,0 10,0 10"/>)"), (std::vector{open({{0, 0}, {10, 0}})}))
        << "five numbers: two points, an open line";
    EXPECT_TRUE(drawn(R"(<polyline points="0,0 10"/>)").empty());
    EXPECT_EQ(drawn(R"(<polyline points="0,0 10,0 x 20,20"/>)"), (std::vector{open({{0, 0}, {10, 0}})}));
}
