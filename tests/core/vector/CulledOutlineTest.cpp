#include "LaserCore/vector/CulledOutline.h"

#include "LaserCore/vector/ClipperAdapter.h"
#include "LaserCore/vector/PathOps.h"
#include "tests/core/vector/OutlineFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace kc {
namespace {

using namespace fixtures;

// How far the culled area's edge may lie from the full sweep's: both come from the same round
// pen; only the join points the clipper places and the stroke's 0.002 mm thinning differ.
constexpr double tolerance = 0.01; // mm

// A wavy blob of 18 points round (x, y), anticlockwise, with a clockwise hole when asked.
std::vector<Polyline> blob(double x, double y, double radius, double phase, bool withHole)
{
    Polyline outer{{}, true};
    Polyline hole{{}, true};
    for (int k = 0; k < 18; ++k) {
        const double angle = 2 * std::numbers::pi * k / 18;
        const double r = radius * (1 + 0.25 * std::sin(3 * angle + phase));
        outer.points.emplace_back(x + r * std::cos(angle), y + r * std::sin(angle));
        hole.points.emplace_back(x + 0.4 * r * std::cos(-angle), y + 0.4 * r * std::sin(-angle));
    }
    if (withHole)
        return {outer, hole};
    return {outer};
}

// Blobs on a jittered lattice, like a traced picture: `count` × `count` of them, `spacing` apart.
std::vector<Polyline> blobField(int count, double spacing, double originX = 0, double originY = 0)
{
    std::vector<Polyline> outlines;
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < count; ++column) {
            const int k = row * count + column;
            const double x = originX + column * spacing + 0.6 * std::sin(k * 1.7);
            const double y = originY + row * spacing + 0.6 * std::cos(k * 2.3);
            const double radius = 0.9 + 0.5 * std::sin(k * 0.9) * std::sin(k * 0.9);
            for (const Polyline& outline : blob(x, y, radius, k * 0.4, k % 5 == 0))
                outlines.push_back(outline);
        }
    }
    return outlines;
}

// The full sweep: every polyline's band united with their non-zero fill.
std::vector<Polyline> fullSweep(const std::vector<Polyline>& polylines, double distance)
{
    return ClipperAdapter::combine(ClipperAdapter::Operation::unite, ClipperAdapter::stroke(polylines, distance),
                                   ClipperAdapter::FillRule::nonZero, polylines, ClipperAdapter::FillRule::nonZero);
}

double distanceToSegment(Point2 p, Point2 a, Point2 b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    const double t = lengthSquared > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The farthest any point of `from` lies from the edges of `to`.
double farthestPoint(const std::vector<Polyline>& from, const std::vector<Polyline>& to)
{
    double farthest = 0;
    for (const Polyline& outline : from) {
        for (const Point2& p : outline.points) {
            double nearest = std::numeric_limits<double>::infinity();
            for (const Polyline& other : to) {
                for (std::size_t k = 0; k < other.points.size() && nearest > 0; ++k)
                    nearest = std::min(nearest, distanceToSegment(p, other.points[k], other.points[(k + 1) % other.points.size()]));
            }
            farthest = std::max(farthest, nearest);
        }
    }
    return farthest;
}

std::size_t holeCount(const std::vector<Polyline>& outlines)
{
    return static_cast<std::size_t>(
        std::count_if(outlines.begin(), outlines.end(), [](const Polyline& outline) { return outline.signedArea() < 0; }));
}

double perimeter(const std::vector<Polyline>& outlines)
{
    double length = 0;
    for (const Polyline& outline : outlines)
        length += outline.length();
    return length;
}

void expectSameArea(const std::vector<Polyline>& culled, const std::vector<Polyline>& full, const std::string& what)
{
    ASSERT_FALSE(full.empty()) << what;
    EXPECT_EQ(culled.size(), full.size()) << what;
    EXPECT_EQ(holeCount(culled), holeCount(full)) << what;
    EXPECT_NEAR(totalArea(culled), totalArea(full), tolerance * perimeter(full)) << what;
    EXPECT_LE(farthestPoint(culled, full), tolerance) << what;
    EXPECT_LE(farthestPoint(full, culled), tolerance) << what;
}

struct Fixture {
    std::string name;
    std::vector<Polyline> polylines;
    double distance;
};

std::vector<Fixture> fixturesToCompare()
{
    std::vector<Polyline> framed = {square(0, 0, 60), square(10, 10, 40, false)};
    for (const Polyline& outline : blobField(6, 3.2, 14, 14))
        framed.push_back(outline);
    framed.push_back(square(35, 35, 12)); // deep inside its own fill
    std::vector<Polyline> lines = blobField(5, 3.5);
    lines.push_back(line({-10, -10}, {30, -12}));
    // Its point that is not a number left out, a single point: a disc.
    lines.push_back(Polyline{{{-8, 25}, {std::numeric_limits<double>::quiet_NaN(), 0}}, false});
    return {
        {"blobs at 3 mm", blobField(12, 3.2), 3},
        {"blobs at 1 mm leave holes between them", blobField(12, 3.2), 1},
        {"sparse blobs at 1 mm stay apart", blobField(6, 4.5), 1},
        {"a frame with blobs and a solid square inside", framed, 1.5},
        {"two-point lines and a lone point among blobs", lines, 2},
    };
}

TEST(CulledOutline, GivesTheFullSweepsAreaWithinTheTolerance)
{
    for (const Fixture& fixture : fixturesToCompare()) {
        const std::optional<std::vector<Polyline>> culled = CulledOutline::area(fixture.polylines, fixture.distance);
        ASSERT_TRUE(culled.has_value()) << fixture.name;
        expectSameArea(*culled, fullSweep(fixture.polylines, fixture.distance), fixture.name);
    }
}

TEST(CulledOutline, KeepsAHoleThePenDoesNotReach)
{
    // The 60 mm frame widened by 2 mm (round outer corners) around its 40 mm hole narrowed by 2.
    const std::optional<std::vector<Polyline>> culled = CulledOutline::area({square(0, 0, 60), square(10, 10, 40, false)}, 2);
    ASSERT_TRUE(culled.has_value());
    EXPECT_EQ(holeCount(*culled), 1u);
    EXPECT_NEAR(totalArea(*culled), 64.0 * 64.0 - (4 - std::numbers::pi) * 4 - 36.0 * 36.0, 0.5);
}

TEST(CulledOutline, LeavesInputItCannotCullToTheFullSweep)
{
    const std::vector<Polyline> blobs = blobField(3, 3);
    std::vector<Polyline> withOpenLine = blobs;
    withOpenLine.push_back(Polyline{{{0, 0}, {5, 5}, {10, 0}}, false});
    const struct {
        std::string name;
        std::vector<Polyline> polylines;
        double distance;
    } cases[] = {
        {"an open line of three points", withOpenLine, 3},
        {"a distance under 1 mm", blobs, 0.5},
        {"a distance that is not a number", blobs, std::numeric_limits<double>::quiet_NaN()},
        {"an infinite distance", blobs, std::numeric_limits<double>::infinity()},
        {"an extent too large for the grid", {square(0, 0, 10), square(1e9, 1e9, 10)}, 3},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(CulledOutline::area(c.polylines, c.distance).has_value()) << c.name;
    EXPECT_EQ(CulledOutline::area({}, 3), std::optional<std::vector<Polyline>>(std::vector<Polyline>{}));
}

TEST(CulledOutline, OutOfRangeCoordinatesFailAsTheFullSweepDoes)
{
    // Far beyond the clipper's range, yet a grid fits around the one outline.
    EXPECT_THROW((void)CulledOutline::area({square(1e15, 1e15, 10)}, 3), ClipperAdapter::Failure);
    EXPECT_TRUE(PathOps::outline({square(1e15, 1e15, 10)}, 3, true).empty());
}

// A busy drawing takes the culled way inside PathOps::outline; the filter still applies.
TEST(CulledOutline, BusyDrawingsGetTheSameCutLine)
{
    const std::vector<Polyline> busy = blobField(36, 3.2);
    ASSERT_GE(pointCount(busy), 20000u);
    const std::vector<Polyline> full = fullSweep(busy, 3);
    const std::vector<Polyline> withHoles = PathOps::outline(busy, 3, true);
    expectSameArea(withHoles, full, "holes kept");
    const std::vector<Polyline> outer = PathOps::outline(busy, 3, false);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_GT(outer.front().signedArea(), 0);
}

} // namespace
} // namespace kc
