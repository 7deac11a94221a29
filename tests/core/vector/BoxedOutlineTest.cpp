/*
 * Checks BoxedOutline::contains against a nonzero winding number on the same outline. Each case is
 * probed at its corners, at its edge midpoints, just beside its corners and over a grid that every
 * case shares. One BoxedOutline answers all the probes of its case.
 */
#include "LaserCore/vector/BoxedOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kc {
namespace {

Polyline wavy(int count, double twist)
{
    Polyline outline;
    outline.closed = true;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * std::numbers::pi * i / count;
        // With twist 0 the radius stays between 8 and 12, so the outline never crosses itself.
        // With 0.9 it can turn negative: at angle pi/2 all three sines are -1, giving 10 * (1 -
        // 0.15 - 0.05 - 0.9) = -1, a point across the centre.
        const double r = 10 * (1 + 0.15 * std::sin(7 * angle) + 0.05 * std::sin(23 * angle) + twist * std::sin(3 * angle));
        outline.points.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return outline;
}

// Teeth whose edges all run nearly the whole height: every band would hold most of them.
Polyline comb(int teeth)
{
    Polyline outline;
    outline.closed = true;
    for (int i = 0; i < teeth; ++i) {
        outline.points.push_back({2.0 * i, 0});
        outline.points.push_back({2.0 * i + 1, 0});
        outline.points.push_back({2.0 * i + 1, 19});
        outline.points.push_back({2.0 * i + 2, 19});
    }
    // Closes the comb with a bar from height 19 to 20 that joins the teeth.
    outline.points.push_back({2.0 * teeth, 20});
    outline.points.push_back({0, 20});
    return outline;
}

// Many tests against one long outline: whatever the outline does, the answers are those of the
// plain winding test, including at the heights of its corners and on its edges.
TEST(BoxedOutline, RepeatedTestsAgreeWithTheWindingNumber)
{
    Polyline square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true};
    Polyline clockwise = wavy(500, 0);
    std::reverse(clockwise.points.begin(), clockwise.points.end());
    struct Case {
        const char* name;
        Polyline outline;
    };
    const std::vector<Case> cases{
        {"a wavy outline", wavy(500, 0)},
        {"the same clockwise", clockwise},
        {"an outline looping across itself", wavy(300, 0.9)},
        {"a comb", comb(40)},
        {"a short outline", square},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point2> probes;
        const std::vector<Point2>& points = c.outline.points;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point2 a = points[i];
            // The modulo brings in the closing edge, from the last point to the first.
            const Point2 b = points[(i + 1) % points.size()];
            probes.push_back(a);
            probes.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2});
            probes.push_back({a.x - 0.01, a.y});
            probes.push_back({a.x + 0.01, a.y});
        }
        // The comb spans 0 to 80 by 0 to 20, so the grid passes it on every side.
        for (double y = -15; y <= 25; y += 0.37) {
            for (double x = -15; x <= 85; x += 0.53)
                probes.push_back({x, y});
        }
        const BoxedOutline boxed(c.outline);
        // Comparing with zero counts clockwise outlines, whose winding is negative, as filled too.
        for (const Point2& probe : probes)
            ASSERT_EQ(boxed.contains(probe), c.outline.windingNumber(probe) != 0) << probe.x << ", " << probe.y;
    }
}

} // namespace
} // namespace kc
