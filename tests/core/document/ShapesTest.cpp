#include "LaserCore/geometry/CurvePath.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/document/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kc;

namespace {

constexpr double tolerance = 1e-9;

void expectNear(Point2 actual, Point2 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// A circle of four cubic curves, anticlockwise from (r, 0) around the origin.
CurvePath circle(double r)
{
    const double k = r * 4.0 / 3.0 * (std::numbers::sqrt2 - 1); // the usual quarter-circle handle length
    CurvePath path;
    path.moveTo({r, 0});
    path.cubicTo({r, k}, {k, r}, {0, r});
    path.cubicTo({-k, r}, {-r, k}, {-r, 0});
    path.cubicTo({-r, -k}, {-k, -r}, {0, -r});
    path.cubicTo({k, -r}, {r, -k}, {r, 0});
    path.close();
    return path;
}

} // namespace

TEST(Polyline, LengthAndSignedArea)
{
    const std::vector<Point2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ((Polyline{square, true}.length()), 4);
    EXPECT_EQ((Polyline{square, false}.length()), 3);
    EXPECT_EQ((Polyline{{{5, 5}}, true}.length()), 0);
    EXPECT_EQ((Polyline{square, true}.signedArea()), 1) << "anticlockwise is positive";
    EXPECT_EQ((Polyline{{square.rbegin(), square.rend()}, true}.signedArea()), -1);
    EXPECT_EQ(Polyline{}.signedArea(), 0);
}

TEST(Shapes, RectangleAndEllipse)
{
    const auto rectangle = Shapes::rectangle(4, 2);
    ASSERT_EQ(rectangle.size(), 1u);
    EXPECT_EQ(rectangle[0], (Polyline{{{0, 0}, {4, 0}, {4, 2}, {0, 2}}, true}));

    const auto ellipse = Shapes::ellipse(20, 10, 4);
    ASSERT_EQ(ellipse.size(), 1u);
    EXPECT_TRUE(ellipse[0].closed);
    const Point2 expected[] = {{20, 5}, {10, 10}, {0, 5}, {10, 0}};
    ASSERT_EQ(ellipse[0].points.size(), 4u);
    for (int i = 0; i < 4; ++i)
        expectNear(ellipse[0].points[i], expected[i], "ellipse point " + std::to_string(i));

    for (int segments : {0, -3}) {
        const auto none = Shapes::ellipse(20, 10, segments);
        ASSERT_EQ(none.size(), 1u);
        EXPECT_TRUE(none[0].points.empty() && none[0].closed) << segments << " segments";
    }
}

TEST(Shapes, RoundedRectangle)
{
    const Rect rect(0, 0, 40, 20);
    const Polyline rounded = Shapes::roundedRectangle(rect, 5);
    ASSERT_EQ(rounded.points.size(), 52u);
    EXPECT_TRUE(rounded.closed);
    expectNear(rounded.points.front(), {35, 0}, "starts at the bottom edge");
    expectNear(rounded.points.back(), {5, 0}, "ends at the bottom edge");

    // Each corner runs 90° anticlockwise from its start angle around its centre.
    struct Corner {
        Point2 centre;
        double startDegrees;
    };
    const Corner corners[] = {{{35, 5}, -90}, {{35, 15}, 0}, {{5, 15}, 90}, {{5, 5}, 180}};
    for (int c = 0; c < 4; ++c) {
        for (int step : {0, 6, 12}) {
            const double angle = (corners[c].startDegrees + step * 7.5) * std::numbers::pi / 180;
            expectNear(rounded.points[c * 13 + step],
                       {corners[c].centre.x + 5 * std::cos(angle), corners[c].centre.y + 5 * std::sin(angle)},
                       "corner " + std::to_string(c + 1) + " step " + std::to_string(step));
        }
    }
    EXPECT_GT(rounded.signedArea(), 0) << "runs anticlockwise";

    const Polyline capped = Shapes::roundedRectangle(rect, 50);
    expectNear(capped.points.front(), {30, 0}, "a radius beyond half the shorter side is cut to 10");

    const Polyline square{{{0, 0}, {40, 0}, {40, 20}, {0, 20}}, true};
    for (double radius : {0.001, 0.0, -4.0})
        EXPECT_EQ(Shapes::roundedRectangle(rect, radius), square) << "radius " << radius;
    EXPECT_EQ(Shapes::roundedRectangle(rect, 0.0011).points.size(), 52u);
}

TEST(Shapes, BoundsPlaceAndNormalise)
{
    const std::vector<Polyline> nothing{Polyline{{}, true}, Polyline{}};
    EXPECT_TRUE(Shapes::bounds({}).isNull());
    EXPECT_TRUE(Shapes::bounds(nothing).isNull());
    EXPECT_TRUE(Shapes::place(nothing, Rect(0, 0, 10, 10)).empty());
    EXPECT_EQ(Shapes::normalised(nothing), nothing);

    const std::vector<Polyline> outlines{Polyline{{{2, 3}, {6, 3}}, false}, Polyline{{{4, 11}}, true}};
    EXPECT_EQ(Shapes::bounds(outlines), Rect(2, 3, 4, 8));

    const auto placed = Shapes::place(outlines, Rect(10, 20, 8, 4));
    EXPECT_EQ(placed[0], (Polyline{{{10, 20}, {18, 20}}, false})) << "each axis scales on its own";
    EXPECT_EQ(placed[1], (Polyline{{{14, 24}}, true}));

    const auto line = Shapes::place({Polyline{{{1, 7}, {3, 7}}, false}}, Rect(0, 5, 30, 9));
    EXPECT_EQ(line[0], (Polyline{{{0, 5}, {30, 5}}, false})) << "a flat line keeps y at minY";

    const auto moved = Shapes::normalised(outlines);
    EXPECT_EQ(moved[0], (Polyline{{{0, 0}, {4, 0}}, false}));
    EXPECT_EQ(moved[1], (Polyline{{{2, 8}}, true}));
}

TEST(Shapes, FlattenCutsEachCurveIntoTwoToSixtyFourPieces)
{
    struct Case {
        double step;
        std::size_t pointsPerQuarter;
    };
    // Each quarter's control polygon is about 17.4 mm long.
    for (const Case& c : {Case{0.2, 64}, Case{20, 2}, Case{5, 3}, Case{1, 17}, Case{0, 64}}) {
        const auto flat = Shapes::flatten(circle(10), c.step);
        ASSERT_EQ(flat.size(), 1u) << "step " << c.step;
        EXPECT_TRUE(flat[0].closed);
        // The last piece ends on the start point, which closing drops.
        EXPECT_EQ(flat[0].points.size(), 4 * c.pointsPerQuarter) << "step " << c.step;
        for (const Point2& p : flat[0].points)
            EXPECT_NEAR(std::hypot(p.x, p.y), 10, 0.03) << "step " << c.step;
    }
}

TEST(Shapes, FlattenSubpaths)
{
    CurvePath path;
    path.moveTo({0, 0});
    path.lineTo({10, 0});
    path.lineTo({10, 10});
    path.lineTo({0, 0}); // repeats the start explicitly
    path.close();
    path.moveTo({50, 50}); // a lone point vanishes
    path.moveTo({20, 0});
    path.quadTo({25, 10}, {30, 0});
    const auto flat = Shapes::flatten(path, 100);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0], (Polyline{{{0, 0}, {10, 0}, {10, 10}}, true}));
    EXPECT_FALSE(flat[1].closed);
    ASSERT_EQ(flat[1].points.size(), 3u) << "a short quadratic still gets two pieces";
    EXPECT_EQ(flat[1].points[1], Point2(25, 5));
    EXPECT_EQ(flat[1].points[2], Point2(30, 0));
}

TEST(Shapes, PenLine)
{
    const std::vector<Point2> two{{0, 0}, {10, 5}};
    EXPECT_EQ(Shapes::penLine(two, false, true), (Polyline{two, false}));
    const std::vector<Point2> three{{0, 0}, {10, 10}, {20, 0}};
    EXPECT_EQ(Shapes::penLine(three, true, false), (Polyline{three, true})) << "not smoothed";

    const Polyline open = Shapes::penLine(three, false, true);
    EXPECT_EQ(open.points.size(), 33u);
    EXPECT_FALSE(open.closed);
    EXPECT_EQ(open.points.front(), three.front());
    EXPECT_EQ(open.points.back(), three.back());
    expectNear(open.points[16], three[1], "the middle point lies on the curve");

    const Polyline closed = Shapes::penLine(three, true, true);
    EXPECT_EQ(closed.points.size(), 48u);
    EXPECT_TRUE(closed.closed);
    for (int i = 0; i < 3; ++i)
        expectNear(closed.points[i * 16], three[i], "closed segment " + std::to_string(i) + " starts on its point");

    const Polyline repeated = Shapes::penLine({{1, 1}, {1, 1}, {1, 1}}, false, true);
    for (const Point2& p : repeated.points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "coincident points must not divide by zero";
}

TEST(Shapes, ReadsReversed)
{
    EXPECT_TRUE(Shapes::readsReversed(Polyline{{{10, 0}, {0, 0}}, false}));
    EXPECT_FALSE(Shapes::readsReversed(Polyline{{{0, 0}, {10, 0}}, false}));
    EXPECT_FALSE(Shapes::readsReversed(Polyline{{{10, 0}, {0, 0}}, true}));
    EXPECT_FALSE(Shapes::readsReversed(Polyline{}));
}
