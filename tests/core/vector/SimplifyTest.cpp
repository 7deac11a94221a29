#include "LaserCore/vector/Simplify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace kc {
namespace {

struct SimplifyCase {
    std::string name;
    Polyline input;
    double tolerance;
    Polyline expected;
};

class Simplify : public testing::TestWithParam<SimplifyCase> {};

TEST_P(Simplify, KeepsThePointsThatMatter)
{
    const SimplifyCase& c = GetParam();
    const std::vector<Polyline> result = Shapes::simplify({c.input}, c.tolerance);
    ASSERT_EQ(result.size(), 1u) << c.name;
    EXPECT_EQ(result[0], c.expected) << c.name;
}

Polyline collinear(int count)
{
    Polyline line;
    for (int i = 0; i < count; ++i)
        line.points.emplace_back(i, 0.5 * i);
    return line;
}

// A 10 × 6 rectangle with extra points along its sides, starting at `start` (an index into the
// 12 points, the corners being 0, 3, 6 and 9).
Polyline busyRectangle(int start)
{
    const std::vector<Point2> points{{0, 0}, {4, 0}, {7, 0}, {10, 0}, {10, 2}, {10, 4},
                                     {10, 6}, {6, 6}, {3, 6}, {0, 6}, {0, 4}, {0, 2}};
    Polyline outline;
    outline.closed = true;
    for (std::size_t i = 0; i < points.size(); ++i)
        outline.points.push_back(points[(i + static_cast<std::size_t>(start)) % points.size()]);
    return outline;
}

const Polyline openTriangle{{{0, 0}, {5, 100}, {10, 0}}, false};
// Both inner points lie exactly 0.25 mm from the chord (representable in binary).
const Polyline shallow{{{0, 0}, {1, 0.25}, {3, 0.25}, {4, 0}}, false};

INSTANTIATE_TEST_SUITE_P(
    Table, Simplify,
    testing::Values(
        SimplifyCase{"three points stay, however far the middle one lies", openTriangle, 0.1, openTriangle},
        SimplifyCase{"collinear points leave their ends", collinear(50), 0.1, Polyline{{{0, 0}, {49, 24.5}}, false}},
        SimplifyCase{"rectangle from a corner gives its corners", busyRectangle(0), 0.1,
                     Polyline{{{0, 0}, {10, 0}, {10, 6}, {0, 6}}, true}},
        SimplifyCase{"rectangle from the middle of a side keeps that point", busyRectangle(1), 0.1,
                     Polyline{{{4, 0}, {10, 0}, {10, 6}, {0, 6}, {0, 0}}, true}},
        SimplifyCase{"closed outline that collapses comes back unchanged",
                     Polyline{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, true}, 0.1, Polyline{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, true}},
        SimplifyCase{"a distance equal to the tolerance drops the point", shallow, 0.25,
                     Polyline{{{0, 0}, {4, 0}}, false}},
        SimplifyCase{"equally far points: the first one is kept", shallow, 0.2,
                     Polyline{{{0, 0}, {1, 0.25}, {4, 0}}, false}},
        SimplifyCase{"a negative tolerance keeps every point", collinear(6), -1, collinear(6)},
        SimplifyCase{"fewer than four points stay even when closed", Polyline{{{0, 0}, {1, 0}, {2, 0}}, true}, 0.1,
                     Polyline{{{0, 0}, {1, 0}, {2, 0}}, true}}),
    [](const testing::TestParamInfo<SimplifyCase>& info) { return "case" + std::to_string(info.index); });

TEST(SimplifyLists, OneResultPerPolylineInOrder)
{
    const std::vector<Polyline> result = Shapes::simplify({collinear(10), busyRectangle(0), Polyline{}}, 0.1);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].points.size(), 2u);
    EXPECT_EQ(result[1].points.size(), 4u);
    EXPECT_TRUE(result[2].points.empty());
}

double distanceFromLine(Point2 p, Point2 a, Point2 b)
{
    const double length = distance(a, b);
    return std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
}

TEST(SimplifyLists, AMillionPointSpiral)
{
    // An outward spiral of eight turns out to 100 mm, its points 5 µm apart at most: it splits
    // again and again near its outer end, one nested run inside another.
    constexpr int count = 1'000'000;
    Polyline spiral;
    spiral.points.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double angle = i * 0.00005;
        const double radius = 2 * angle;
        spiral.points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    const Polyline result = Shapes::simplify({spiral}, 0.1)[0];
    ASSERT_GE(result.points.size(), 2u);
    EXPECT_EQ(result.points.front(), spiral.points.front());
    EXPECT_EQ(result.points.back(), spiral.points.back());
    EXPECT_LT(result.points.size(), spiral.points.size() / 10);
    // Every dropped point lies within the tolerance of the line through the kept points around it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < spiral.points.size(); ++i) {
        if (kept < result.points.size() && spiral.points[i] == result.points[kept]) {
            ++kept;
            continue;
        }
        ASSERT_GT(kept, 0u);
        ASSERT_LT(kept, result.points.size());
        ASSERT_LE(distanceFromLine(spiral.points[i], result.points[kept - 1], result.points[kept]), 0.1) << i;
    }
    EXPECT_EQ(kept, result.points.size());
}

} // namespace
} // namespace kc
