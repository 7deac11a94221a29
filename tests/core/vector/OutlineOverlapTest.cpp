#include "LaserCore/vector/OutlineOverlap.h"

#include <gtest/gtest.h>

#include <limits>

namespace kc::OutlineOverlap {
namespace {

Polyline box(double x, double y, double width, double height)
{
    return Polyline{{{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}}, true};
}

TEST(OutlineOverlap, CrossingAndLyingInside)
{
    struct Case {
        const char* name;
        std::vector<Polyline> a;
        std::vector<Polyline> b;
        bool cross;
        bool overlap;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"apart", {box(0, 0, 10, 10)}, {box(20, 0, 10, 10)}, false, false},
        {"laid 1 mm across", {box(0, 0, 88, 98)}, {box(87, 20, 88, 98)}, true, true},
        {"sharing an edge", {box(0, 0, 10, 10)}, {box(10, 0, 10, 10)}, true, true},
        {"touching at a corner", {box(0, 0, 10, 10)}, {box(10, 10, 5, 5)}, true, true},
        {"a design inside its cut line", {box(10, 10, 20, 20)}, {box(0, 0, 50, 50)}, false, true},
        {"the cut line around the design", {box(0, 0, 50, 50)}, {box(10, 10, 20, 20)}, false, true},
        {"an open line through", {Polyline{{{-5, 5}, {15, 5}}, false}}, {box(0, 0, 10, 10)}, true, true},
        {"an open line inside", {Polyline{{{2, 5}, {8, 5}}, false}}, {box(0, 0, 10, 10)}, false, true},
        {"an open line's missing closing edge", {Polyline{{{0, 0}, {10, 0}, {10, 10}}, false}},
         {box(3, 2, 2, 2)}, false, false},
        {"its closing edge", {Polyline{{{0, 0}, {10, 0}, {10, 10}}, true}}, {Polyline{{{1, 5}, {8, 5}}, false}},
         true, true},
        {"a lone point on an edge", {Polyline{{{10, 5}}, false}}, {box(0, 0, 10, 10)}, true, true},
        {"points that are not numbers", {Polyline{{{nan, nan}, {nan, 1}}, false}}, {box(0, 0, 10, 10)}, false,
         false},
        {"nothing", {}, {box(0, 0, 10, 10)}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cross(c.a, c.b), c.cross) << c.name;
        EXPECT_EQ(cross(c.b, c.a), c.cross) << c.name << ", the other way";
        EXPECT_EQ(overlap(c.a, c.b), c.overlap) << c.name;
        EXPECT_EQ(overlap(c.b, c.a), c.overlap) << c.name << ", the other way";
    }
}

} // namespace
} // namespace kc::OutlineOverlap
