#include "BezierTestSupport.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/VectorFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kc;
using kc::testing::near;

namespace {

Polyline circlePolygon(int count, double radius)
{
    Polyline polygon;
    polygon.closed = true;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * std::numbers::pi * i / count;
        polygon.points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return polygon;
}

// The largest distance from any of the points to the flattened path.
double farthestFrom(const std::vector<Point2>& points, const VectorPath& path)
{
    const Polyline line = path.flattened(10);
    std::vector<Point2> dense = line.points;
    if (line.closed && !dense.empty())
        dense.push_back(dense.front());
    double worst = 0;
    for (Point2 q : points) {
        double best = INFINITY;
        for (std::size_t k = 0; k + 1 < dense.size(); ++k) {
            const Point2 a = dense[k], ab = dense[k + 1] - a;
            const double l2 = ab.x * ab.x + ab.y * ab.y;
            const double u = l2 > 0 ? std::clamp(((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0.0;
            best = std::min(best, distance(a + ab * u, q));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

bool hasNoHandles(const VectorPath& path)
{
    return std::all_of(path.nodes.begin(), path.nodes.end(), [](const VectorNode& n) { return !n.hIn && !n.hOut && !n.smooth; });
}

} // namespace

TEST(VectorFit, SquareKeepsFourCorners)
{
    const std::vector<Point2> corners = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (bool repeatFirst : {false, true}) {
        Polyline square{corners, true};
        if (repeatFirst)
            square.points.push_back(corners.front());
        const VectorPath path = VectorFit::path(square, 0.03);
        EXPECT_TRUE(path.closed);
        ASSERT_EQ(path.nodes.size(), 4u) << (repeatFirst ? "repeated first point must be dropped" : "");
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(path.nodes[i].p, corners[i]);
        EXPECT_TRUE(hasNoHandles(path));
    }
}

TEST(VectorFit, SeventyTwoGonBecomesFourSmoothQuarters)
{
    const Polyline polygon = circlePolygon(72, 20);
    const VectorPath path = VectorFit::path(polygon, 0.03);
    EXPECT_TRUE(path.closed);
    ASSERT_EQ(path.nodes.size(), 4u);
    const int joints[] = {0, 18, 36, 54};
    for (int i = 0; i < 4; ++i) {
        const VectorNode& n = path.nodes[static_cast<std::size_t>(i)];
        EXPECT_EQ(n.p, polygon.points[static_cast<std::size_t>(joints[i])]) << "node " << i;
        EXPECT_TRUE(n.smooth) << "node " << i;
        ASSERT_TRUE(n.hIn && n.hOut) << "node " << i;
        // Smooth joints: both handles lie on the circle's tangent, on opposite sides.
        const Point2 in = *n.hIn - n.p, out = *n.hOut - n.p;
        EXPECT_NEAR(in.x * out.y - in.y * out.x, 0, 1e-9) << "node " << i;
        EXPECT_LT(in.x * out.x + in.y * out.y, 0) << "node " << i;
    }
    EXPECT_LE(farthestFrom(polygon.points, path), 0.03 + 0.001);
}

TEST(VectorFit, OpenPolylineCases)
{
    struct Case { const char* name; std::vector<Point2> points; std::size_t nodes; };
    const Case cases[] = {
        {"within tolerance of its chord", {{0, 0}, {5, 0.01}, {10, 0}}, 2},
        {"middle point turns by more than 30 degrees", {{0, 0}, {5, 0}, {8, 4}}, 3},
    };
    for (const Case& c : cases) {
        const VectorPath path = VectorFit::path(Polyline{c.points, false}, 0.03);
        EXPECT_FALSE(path.closed) << c.name;
        EXPECT_EQ(path.nodes.size(), c.nodes) << c.name;
        EXPECT_TRUE(hasNoHandles(path)) << c.name;
        EXPECT_EQ(path.nodes.front().p, c.points.front()) << c.name;
        EXPECT_EQ(path.nodes.back().p, c.points.back()) << c.name;
    }
}

TEST(VectorFit, LongSegmentStaysStraight)
{
    // 20 points on a gentle wave 1 mm apart, with one 10 mm jump between points 9 and 10.
    std::vector<Point2> points;
    for (int i = 0; i < 20; ++i) {
        const double x = i < 10 ? i : i + 9;
        points.emplace_back(x, 0.4 * std::sin(x * 0.6));
    }
    const VectorPath path = VectorFit::path(Polyline{points, false}, 0.03);
    const VectorNode* before = nullptr;
    const VectorNode* after = nullptr;
    for (const VectorNode& n : path.nodes) {
        if (n.p == points[9])
            before = &n;
        if (n.p == points[10])
            after = &n;
    }
    ASSERT_NE(before, nullptr) << "the long segment's start must be a node";
    ASSERT_NE(after, nullptr) << "the long segment's end must be a node";
    EXPECT_FALSE(before->hOut.has_value());
    EXPECT_FALSE(after->hIn.has_value());
    EXPECT_TRUE(before->hIn.has_value()) << "the wave before the run is curved";
    EXPECT_LE(farthestFrom(points, path), 0.03 + 0.001);
}

TEST(VectorFit, DegenerateClosedPolylines)
{
    const VectorPath two = VectorFit::path(Polyline{{{0, 0}, {5, 5}}, true}, 0.03);
    EXPECT_EQ(two.nodes.size(), 2u);
    EXPECT_TRUE(two.closed);

    for (const Polyline& single : {Polyline{{{1, 1}}, true}, Polyline{{{1, 1}, {1 + 1e-7, 1}, {1, 1 + 5e-7}}, true}}) {
        const VectorPath path = VectorFit::path(single, 0.03);
        ASSERT_EQ(path.nodes.size(), 1u);
        EXPECT_FALSE(path.closed) << "a single node is never a closed path";
        EXPECT_EQ(path.nodes[0].p, Point2(1, 1));
    }

    EXPECT_TRUE(VectorFit::path(Polyline{{}, true}, 0.03).nodes.empty());
    EXPECT_FALSE(VectorFit::path(Polyline{{}, true}, 0.03).closed);
}

TEST(VectorFit, WavyOutlineFitsWithinToleranceWithFewNodes)
{
    std::vector<Point2> points;
    for (int i = 0; i <= 400; ++i) {
        const double x = i * 0.25;
        points.emplace_back(x, 8 * std::sin(x / 6) + 2 * std::sin(x / 2.5));
    }
    const VectorPath path = VectorFit::path(Polyline{points, false}, 0.03);
    EXPECT_LE(farthestFrom(points, path), 0.03 + 0.001);
    EXPECT_LT(path.nodes.size(), 60u) << "fitting should need far fewer nodes than points";
    EXPECT_EQ(path.nodes.front().p, points.front());
    EXPECT_EQ(path.nodes.back().p, points.back());
}

TEST(VectorFit, PathsKeepsOrderAndCount)
{
    const std::vector<Polyline> outlines = {circlePolygon(72, 20), Polyline{{{0, 0}, {1, 0}}, false}, Polyline{}};
    const std::vector<VectorPath> paths = VectorFit::paths(outlines, 0.03);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0].nodes.size(), 4u);
    EXPECT_EQ(paths[1].nodes.size(), 2u);
    EXPECT_TRUE(paths[2].nodes.empty());
}

TEST(PenNodes, StraightOrShortStrokesGiveCorners)
{
    const VectorPath straight = VectorFit::nodesFromPen({{0, 0}, {5, 5}, {10, 0}}, false, false);
    EXPECT_EQ(straight.nodes.size(), 3u);
    EXPECT_TRUE(hasNoHandles(straight));

    const VectorPath two = VectorFit::nodesFromPen({{0, 0}, {5, 5}}, true, true);
    EXPECT_EQ(two.nodes.size(), 2u);
    EXPECT_TRUE(hasNoHandles(two));
    EXPECT_TRUE(two.closed);

    EXPECT_TRUE(VectorFit::nodesFromPen({}, false, true).nodes.empty());
}

TEST(PenNodes, SmoothStrokeHandles)
{
    const std::vector<Point2> stroke = {{0, 0}, {5, 5}, {10, 0}};
    const VectorPath open = VectorFit::nodesFromPen(stroke, false, true);
    ASSERT_EQ(open.nodes.size(), 3u);
    EXPECT_FALSE(open.nodes[0].hIn.has_value());
    EXPECT_TRUE(open.nodes[0].hOut.has_value());
    EXPECT_FALSE(open.nodes[0].smooth);
    EXPECT_TRUE(open.nodes[1].hIn && open.nodes[1].hOut && open.nodes[1].smooth);
    EXPECT_TRUE(open.nodes[2].hIn.has_value());
    EXPECT_FALSE(open.nodes[2].hOut.has_value());
    EXPECT_FALSE(open.nodes[2].smooth);

    const VectorPath closed = VectorFit::nodesFromPen(stroke, true, true);
    EXPECT_TRUE(closed.closed);
    for (const VectorNode& n : closed.nodes)
        EXPECT_TRUE(n.hIn && n.hOut && n.smooth);
}

TEST(PenNodes, SmoothStrokeIsTheCurveThePenDraws)
{
    const std::vector<Point2> stroke = {{0, 0}, {3, 4}, {9, 5}, {12, 1}, {20, 3}};
    for (bool closed : {false, true}) {
        const VectorPath path = VectorFit::nodesFromPen(stroke, closed, true);
        const Polyline drawn = Shapes::penLine(stroke, closed, true);
        // The pen samples each segment 16 times at even steps of the same parameter.
        for (int s = 0; s < path.segmentCount(); ++s) {
            for (int i = 0; i < 16; ++i) {
                const std::size_t index = static_cast<std::size_t>(s * 16 + i);
                ASSERT_LT(index, drawn.points.size());
                EXPECT_TRUE(near(path.point(s, i / 16.0), drawn.points[index], 1e-9))
                    << "segment " << s << " sample " << i << (closed ? " closed" : " open");
            }
        }
        const Polyline flat = path.flattened(1);
        for (Point2 q : stroke) {
            const bool passes = std::any_of(flat.points.begin(), flat.points.end(), [&](Point2 p) { return p == q; });
            EXPECT_TRUE(passes) << "flattened stroke misses " << kc::testing::text(q);
        }
    }
}
