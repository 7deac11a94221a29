/*
 * Pins down which points `Shapes::simplify` keeps. A table of small outlines fixes the exact
 * result for ties, limits and closed shapes; a million-point spiral is then judged only by how far
 * its dropped points lie from the result. The strictest test rebuilds the answer with `plainRun`,
 * a slow split that looks at every inner point, and demands equality for open and closed input.
 * The last test runs the overload that takes a work budget, which must throw when exhausted or
 * stopped and otherwise change nothing.
 */
#include "LaserCore/vector/Simplify.h"

#include "LaserCore/base/UserError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <stop_token>
#include <string>

namespace kc {
namespace {

// `name` may be free prose because it only appears in failure messages. GoogleTest accepts just
// letters, digits and underscores in a parameter name, so the suite names its cases by index.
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
    // Must be an ASSERT: the next line indexes `result[0]`, which is undefined on an empty list.
    ASSERT_EQ(result.size(), 1u) << c.name;
    EXPECT_EQ(result[0], c.expected) << c.name;
}

// Halves are exact in binary, so the points lie exactly on one line and no rounding can lift one
// off it. A count of 50 ends at (49, 24.5).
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
    // The modulo wraps round the end of the list: with `start` 1 the outline begins at (4, 0) and
    // its last point is the corner (0, 0).
    for (std::size_t i = 0; i < points.size(); ++i)
        outline.points.push_back(points[(i + static_cast<std::size_t>(start)) % points.size()]);
    return outline;
}

// The middle point is 100 mm from the chord, a thousand times the tolerance its case uses.
const Polyline openTriangle{{{0, 0}, {5, 100}, {10, 0}}, false};
// Both inner points lie exactly 0.25 mm from the chord (representable in binary).
const Polyline shallow{{{0, 0}, {1, 0.25}, {3, 0.25}, {4, 0}}, false};

// Two cases worth tracing. From the middle of a side, (4, 0) is the start of the closed outline
// and stays although it lies on a straight side, so five points come back instead of four. With
// `shallow` at 0.2 both inner points are 0.25 away and the first, (1, 0.25), is kept; (3, 0.25) is
// then only about 0.17 from the new chord to (4, 0) and goes. Had the last one won the tie, (3,
// 0.25) would have stayed instead.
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
    // The empty polyline must keep its place in the result, otherwise callers could not match
    // outputs to inputs by index.
    const std::vector<Polyline> result = Shapes::simplify({collinear(10), busyRectangle(0), Polyline{}}, 0.1);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].points.size(), 2u);
    EXPECT_EQ(result[1].points.size(), 4u);
    EXPECT_TRUE(result[2].points.empty());
}

// The cross product of the chord and the vector from `a` to `p`, divided by the chord's length,
// gives the height over the endless line, not over the segment. `a` and `b` must differ, since
// equal points divide zero by zero. For p (5, 100), a (0, 0), b (10, 0) it is 1000 / 10 = 100.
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
        // The last angle is just under 50 radians, 50 / 2π ≈ 7.96 turns, and the radius there just
        // under 100 mm. One step on the outermost turn is about 100 × 0.00005 = 0.005 mm.
        const double angle = i * 0.00005;
        const double radius = 2 * angle;
        spiral.points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    // Taken as a value, because the list it is indexed from is a temporary that ends with this
    // statement; a reference would dangle.
    const Polyline result = Shapes::simplify({spiral}, 0.1)[0];
    ASSERT_GE(result.points.size(), 2u);
    EXPECT_EQ(result.points.front(), spiral.points.front());
    EXPECT_EQ(result.points.back(), spiral.points.back());
    // Guards against a result that meets the tolerance simply by keeping nearly everything: fewer
    // than 100 000 points may remain.
    EXPECT_LT(result.points.size(), spiral.points.size() / 10);
    // Every dropped point lies within the tolerance of the line through the kept points around it.
    std::size_t kept = 0;
    // Walks input and result together, `kept` being the index of the next result point still to be
    // met. This also proves that the result is a subsequence of the input: a moved or reordered
    // point is never matched, so `kept` stalls and a later check fails.
    for (std::size_t i = 0; i < spiral.points.size(); ++i) {
        if (kept < result.points.size() && spiral.points[i] == result.points[kept]) {
            ++kept;
            continue;
        }
        // A dropped point needs a kept one on each side; these two checks keep the indices `kept -
        // 1` and `kept` below within range.
        ASSERT_GT(kept, 0u);
        ASSERT_LT(kept, result.points.size());
        ASSERT_LE(distanceFromLine(spiral.points[i], result.points[kept - 1], result.points[kept]), 0.1) << i;
    }
    EXPECT_EQ(kept, result.points.size());
}


// The split as the plain walk does it, every inner point of every run looked at in order: the
// reference the search that passes over boxes must agree with, point for point.
std::vector<Point2> plainRun(const std::vector<Point2>& points, double tolerance)
{
    if (points.size() < 3)
        return points;
    std::vector<bool> kept(points.size(), false);
    kept.front() = kept.back() = true;
    // A stack of index pairs takes the place of recursion, so deep nesting cannot exhaust the call
    // stack. The order in which runs are taken does not matter, since they only set flags in
    // `kept`.
    std::vector<std::pair<std::size_t, std::size_t>> runs{{0, points.size() - 1}};
    while (!runs.empty()) {
        const auto [first, last] = runs.back();
        runs.pop_back();
        if (last - first < 2)
            continue;
        const Point2 f = points[first], l = points[last];
        const double chord = distance(f, l);
        double farthest = 0;
        std::size_t split = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const Point2 p = points[i];
            // When both ends of a run coincide the chord has no direction and its length would be
            // a division by nearly zero, so the distance to the end itself counts. The results are
            // compared point for point: rewriting the formula, even into an algebraically equal
            // form, can change its last bits and with them which of two nearly equal points wins.
            const double d = chord < 1e-12 ? distance(p, f)
                                           : std::fabs(p.x * (l.y - f.y) - p.y * (l.x - f.x) + l.x * f.y - l.y * f.x) / chord;
            // Strictly greater, so the first of several equally far points wins.
            if (d > farthest) {
                farthest = d;
                split = i;
            }
        }
        // A distance equal to the tolerance ends the run and drops its inner points. Written as a
        // negation, the test also ends the run when the tolerance is not a number.
        if (!(farthest > tolerance))
            continue;
        // Reached only if no point was farther than 0 and the tolerance is negative. There is no
        // point to split at, yet all must stay. Without this branch the run (first, last) would be
        // pushed again unchanged and the loop would never end.
        if (split == first) {
            for (std::size_t i = first + 1; i < last; ++i)
                kept[i] = true;
            continue;
        }
        kept[split] = true;
        // The split point ends one run and starts the other. It lies strictly between the ends, so
        // both runs are shorter than their parent and the loop terminates.
        runs.emplace_back(first, split);
        runs.emplace_back(split, last);
    }
    std::vector<Point2> result;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (kept[i])
            result.push_back(points[i]);
    }
    return result;
}

// The radius in millimetres equals the angle in radians. With 20 000 points and 200 turns that is
// 100 points a turn, out to about 2π × 200 ≈ 1257 mm.
std::vector<Point2> spiralPoints(int count, double turns)
{
    std::vector<Point2> points;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * std::numbers::pi * turns * i / count;
        points.emplace_back(angle * std::cos(angle), angle * std::sin(angle));
    }
    return points;
}

TEST(SimplifyLists, KeepsExactlyThePointsOfThePlainWalk)
{
    // The fixed seed repeats the same data on every run with the same standard library.
    // `scattered` and `walk` draw from this one generator, so changing the size or order of one
    // changes the points of the other.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-50, 50);
    std::vector<Point2> scattered;
    for (int i = 0; i < 3000; ++i)
        scattered.emplace_back(coordinate(random), coordinate(random));
    // Whole millimetres on a few lines and columns: many points equally far from a chord, where
    // the first of them must win.
    std::vector<Point2> ties;
    // The pattern repeats after 21 points, so the same coordinates come back many times and a run
    // may well start and end on the same spot.
    for (int i = 0; i < 3000; ++i)
        ties.emplace_back(double(i % 7), double((i * 5) % 3));
    std::vector<Point2> walk{{0, 0}};
    // Dividing by 50 brings each step to between -1 and 1 mm along either axis.
    for (int i = 0; i < 3000; ++i)
        walk.push_back({walk.back().x + coordinate(random) / 50, walk.back().y + coordinate(random) / 50});
    struct Case {
        const char* name;
        std::vector<Point2> points;
        double tolerance;
    };
    // A hundred points a turn far from the origin, as a traced drawing's spiral lies on the bed:
    // its blocks' hulls bound the search; and a circle whose every point is a corner of its hull.
    std::vector<Point2> farSpiral;
    std::vector<Point2> circle;
    for (int i = 0; i < 20000; ++i) {
        // Stays below 1, so the circle stops one step short of its start and does not repeat its
        // first point.
        const double along = i / 20000.0;
        const double angle = 2 * std::numbers::pi * 200 * along;
        farSpiral.emplace_back(1000 + 100 * along * std::cos(angle), 700 + 100 * along * std::sin(angle));
        circle.emplace_back(50 * std::cos(2 * std::numbers::pi * along), 50 * std::sin(2 * std::numbers::pi * along));
    }
    for (const Case& c : {Case{"a spiral of 200 turns", spiralPoints(20000, 200), 0.1},
                          Case{"a spiral of 100 points a turn off the origin", farSpiral, 0.1},
                          Case{"a circle of fine points", circle, 0.001},
                          Case{"scattered points", scattered, 5},
                          Case{"ties on a grid", ties, 0.5},
                          Case{"a random walk", walk, 0.2},
                          Case{"a random walk keeping every point", walk, -1}}) {
        for (const bool closed : {false, true}) {
            const Polyline input{c.points, closed};
            const Polyline result = Shapes::simplify({input}, c.tolerance)[0];
            Polyline expected{plainRun(c.points, c.tolerance), false};
            if (closed) {
                // A closed outline is split in two at the point farthest from its start, the first
                // such point on a tie, and each half is simplified as an open run.
                std::size_t far = 0;
                for (std::size_t i = 1; i < c.points.size(); ++i) {
                    if (distance(c.points[i], c.points[0]) > distance(c.points[far], c.points[0]))
                        far = i;
                }
                const std::vector<Point2> first = plainRun({c.points.begin(), c.points.begin() + std::ptrdiff_t(far) + 1}, c.tolerance);
                std::vector<Point2> secondRun(c.points.begin() + std::ptrdiff_t(far), c.points.end());
                // The second half runs back to the starting point, so the closing edge is part of
                // what is measured.
                secondRun.push_back(c.points[0]);
                const std::vector<Point2> second = plainRun(secondRun, c.tolerance);
                // Each half gives up its last point: the far point already starts the second half
                // and point 0 already starts the first. Unlike the table's case of an outline that
                // collapses, nothing here falls back to the input, so closed cases in this list
                // must keep more than two points.
                expected.points.assign(first.begin(), first.end() - 1);
                expected.points.insert(expected.points.end(), second.begin(), second.end() - 1);
                expected.closed = true;
            }
            EXPECT_EQ(result, expected) << c.name << (closed ? ", closed" : ", open");
        }
    }
}

// Within a budget the points looked at count against its work, and its stop ends the split.
TEST(SimplifyLists, ABudgetBoundsTheSplitAndItsStopEndsIt)
{
    const std::vector<Polyline> spiral{Polyline{spiralPoints(50000, 500), false}};
    ClipperAdapter::SweepBudget small(100);
    EXPECT_THROW(Shapes::simplify(spiral, 0.1, small), ClipperAdapter::TooMuchWork);

    std::stop_source stop;
    // Requested before the call, so the outcome does not hang on timing. The budget is unlimited,
    // which leaves the stop as the only reason to end.
    stop.request_stop();
    ClipperAdapter::SweepBudget stopped(ClipperAdapter::SweepBudget::unlimited, stop.get_token());
    EXPECT_THROW(Shapes::simplify(spiral, 0.1, stopped), Cancelled);

    ClipperAdapter::SweepBudget enough(ClipperAdapter::SweepBudget::unlimited);
    EXPECT_EQ(Shapes::simplify(spiral, 0.1, enough), Shapes::simplify(spiral, 0.1));
}

} // namespace
} // namespace kc
