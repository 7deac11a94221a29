#include "BezierTestSupport.h"

#include "LaserCore/document/VectorEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

using namespace kc;
using kc::testing::near;
using kc::testing::node;
using kc::testing::straightPath;
namespace Edit = kc::VectorEdit;

namespace {

std::vector<Point2> pointsOf(const VectorPath& path)
{
    std::vector<Point2> points;
    for (const VectorNode& n : path.nodes)
        points.push_back(n.p);
    return points;
}

VectorPath closedSquare()
{
    return straightPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
}

} // namespace

TEST(NearestSegment, StraightSegmentProbes)
{
    const Edit::Paths paths = {straightPath({{0, 0}, {10, 0}}, false)};
    struct Case { Point2 probe; double t; double distance; };
    const Case cases[] = {{{4, 3}, 0.4, 3}, {{-5, 0}, 0, 5}, {{12, 0}, 1, 2}};
    for (const Case& c : cases) {
        const auto hit = Edit::nearestSegment(paths, c.probe);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->path, 0);
        EXPECT_EQ(hit->segment, 0);
        EXPECT_NEAR(hit->t, c.t, 1e-12) << kc::testing::text(c.probe);
        EXPECT_NEAR(hit->distance, c.distance, 1e-12) << kc::testing::text(c.probe);
    }
}

TEST(NearestSegment, AbsentWithoutSegmentsAndEarlierWinsTies)
{
    EXPECT_FALSE(Edit::nearestSegment({}, {0, 0}).has_value());
    EXPECT_FALSE(Edit::nearestSegment({straightPath({{1, 1}}, true), VectorPath{}}, {0, 0}).has_value());

    // Probe at (5, 5): segment 0 of path 1 (y = 0) and path 2 (y = 10) are both 5 away.
    const Edit::Paths paths = {straightPath({{100, 100}}, false), straightPath({{0, 0}, {10, 0}}, false),
                               straightPath({{0, 10}, {10, 10}}, false)};
    const auto hit = Edit::nearestSegment(paths, {5, 5});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->path, 1);

    const Edit::Paths square = {closedSquare()};
    const auto corner = Edit::nearestSegment(square, {12, -2}); // equally near segments 0 and 1
    ASSERT_TRUE(corner.has_value());
    EXPECT_EQ(corner->segment, 0);
}

TEST(NearestSegment, CurvedSegmentIsTestedAlongTheCurve)
{
    const Edit::Paths paths = {VectorPath{{node({0, 0}, std::nullopt, Point2(10, 8)), node({30, 0}, Point2(20, 8))}, false}};
    const auto hit = Edit::nearestSegment(paths, {15, 9});
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->t, 0.5, 1e-9);
    EXPECT_NEAR(hit->distance, 3, 1e-9) << "the curve's top is (15, 6)";
}

TEST(NearestSegment, HitsHashLikeTheyCompare)
{
    std::unordered_set<Edit::SegmentHit, Edit::SegmentHitHash> hits;
    hits.insert({0, 1, 0.5, 2});
    hits.insert({0, 1, 0.5, 2});
    hits.insert({0, 1, -0.0, 2});
    hits.insert({0, 1, 0.0, 2});
    EXPECT_EQ(hits.size(), 2u);
}

TEST(MoveEdits, MoveCarriesHandlesAndSkipsMissingReferences)
{
    Edit::Paths paths = {VectorPath{{node({0, 0}, Point2(-1, 0), Point2(1, 0), true), node({5, 5})}, false}};
    Edit::move(paths, {NodeRef(0, 0), NodeRef(3, 0), NodeRef(0, 9)}, 2, 3);
    EXPECT_EQ(paths[0].nodes[0], node({2, 3}, Point2(1, 3), Point2(3, 3), true));
    EXPECT_EQ(paths[0].nodes[1], node({5, 5}));
}

TEST(MoveEdits, MoveHandleTurnsTheOtherHandleOfASmoothNode)
{
    const Point2 p(4, 4);
    for (bool smooth : {true, false}) {
        Edit::Paths paths = {VectorPath{{node(p, p + Point2(0, 2), p + Point2(-1, 0), smooth), node({9, 9})}, false}};
        Edit::moveHandle(paths, NodeRef(0, 0), true, p + Point2(3, 0));
        EXPECT_EQ(paths[0].nodes[0].hOut, p + Point2(3, 0));
        EXPECT_TRUE(near(paths[0].nodes[0].hIn, smooth ? p - Point2(2, 0) : p + Point2(0, 2)))
            << (smooth ? "smooth: opposite, own length kept" : "corner: untouched");
    }
    // A handle set onto the node's own point gives no direction: the other handle stays.
    Edit::Paths paths = {VectorPath{{node(p, p + Point2(0, 2), p + Point2(1, 0), true)}, false}};
    Edit::moveHandle(paths, NodeRef(0, 0), true, p);
    EXPECT_EQ(paths[0].nodes[0].hIn, p + Point2(0, 2));
}

TEST(Bend, StraightSegmentBecomesACurveThroughTheTarget)
{
    Edit::Paths paths = {straightPath({{0, 0}, {30, 0}}, false)};
    Edit::bend(paths, 0, 0, 0.5, {15, 6});
    EXPECT_TRUE(near(paths[0].nodes[0].hOut, {10, 8}));
    EXPECT_TRUE(near(paths[0].nodes[1].hIn, {20, 8}));
    EXPECT_TRUE(near(paths[0].point(0, 0.5), {15, 6}));
    EXPECT_EQ(paths[0].nodes[0].p, Point2(0, 0));
}

TEST(Bend, NearTheEndUsesTheWeightsOfNinetyFivePercent)
{
    Edit::Paths paths = {straightPath({{0, 0}, {30, 0}}, false)};
    Edit::bend(paths, 0, 0, 0.99, {29.7, 1});
    // Start point is the curve's point at 0.99, (29.7, 0); shift (0, 1) with weights of s = 0.95.
    const double s = 0.95, w1 = 3 * s * (1 - s) * (1 - s), w2 = 3 * s * s * (1 - s), n = w1 * w1 + w2 * w2;
    EXPECT_TRUE(near(paths[0].nodes[0].hOut, {10, w1 / n}, 1e-9));
    EXPECT_TRUE(near(paths[0].nodes[1].hIn, {20, w2 / n}, 1e-9));
}

TEST(Bend, SmoothNeighboursKeepTheirTangents)
{
    Edit::Paths paths = {VectorPath{{node({0, 0}, Point2(-3, 0), Point2(3, 0), true),
                                     node({30, 0}, Point2(27, 0), Point2(34, 0), true)},
                                    false}};
    Edit::bend(paths, 0, 0, 0.5, {15, 6});
    for (const VectorNode& n : paths[0].nodes) {
        const Point2 in = *n.hIn - n.p, out = *n.hOut - n.p;
        EXPECT_NEAR(in.x * out.y - in.y * out.x, 0, 1e-9) << "handles of " << kc::testing::text(n.p) << " not collinear";
    }
    EXPECT_NEAR(std::hypot(paths[0].nodes[0].hIn->x, paths[0].nodes[0].hIn->y), 3, 1e-9) << "length kept";
}

TEST(Insert, StraightAndCurvedSegments)
{
    Edit::Paths line = {straightPath({{0, 0}, {8, 0}}, false)};
    EXPECT_EQ(Edit::insert(line, 0, 0, 0.25), NodeRef(0, 1));
    ASSERT_EQ(line[0].nodes.size(), 3u);
    EXPECT_EQ(line[0].nodes[1], node({2, 0}));

    Edit::Paths curve = {VectorPath{{node({0, 0}, std::nullopt, Point2(10, 8)), node({30, 0}, Point2(20, 8))}, false}};
    const VectorPath before = curve[0];
    EXPECT_EQ(Edit::insert(curve, 0, 0, 0.3), NodeRef(0, 1));
    const VectorNode& added = curve[0].nodes[1];
    EXPECT_TRUE(added.smooth);
    EXPECT_TRUE(near(added.p, before.point(0, 0.3)));
    const Point2 in = *added.hIn - added.p, out = *added.hOut - added.p;
    EXPECT_NEAR(in.x * out.y - in.y * out.x, 0, 1e-9) << "the new node's handles are collinear";
    // The two halves trace the original curve.
    EXPECT_TRUE(near(curve[0].point(0, 0.5), before.point(0, 0.15), 1e-9));
    EXPECT_TRUE(near(curve[0].point(1, 0.5), before.point(0, 0.65), 1e-9));
}

TEST(Insert, ClosingSegmentAppendsAtTheEnd)
{
    Edit::Paths paths = {closedSquare()};
    EXPECT_EQ(Edit::insert(paths, 0, 3, 0.5), NodeRef(0, 4));
    ASSERT_EQ(paths[0].nodes.size(), 5u);
    EXPECT_EQ(paths[0].nodes[4].p, Point2(0, 5));
}

TEST(DeleteNodes, ClosedPathsOpenOrVanish)
{
    struct Case { const char* name; Edit::NodeRefs refs; std::size_t paths; std::size_t nodes; bool closed; };
    const Case cases[] = {
        {"two of four", {NodeRef(0, 1), NodeRef(0, 3)}, 1, 2, false},
        {"three of four", {NodeRef(0, 0), NodeRef(0, 1), NodeRef(0, 2)}, 0, 0, false},
        {"one of four", {NodeRef(0, 2)}, 1, 3, true},
    };
    for (const Case& c : cases) {
        Edit::Paths paths = {closedSquare()};
        Edit::deleteNodes(paths, c.refs);
        ASSERT_EQ(paths.size(), c.paths) << c.name;
        if (c.paths == 1) {
            EXPECT_EQ(paths[0].nodes.size(), c.nodes) << c.name;
            EXPECT_EQ(paths[0].closed, c.closed) << c.name;
        }
    }
}

TEST(DeleteNodes, OtherPathsAreNotDisturbed)
{
    Edit::Paths paths = {straightPath({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false), closedSquare(),
                         straightPath({{0, 5}, {1, 5}, {2, 5}}, false)};
    Edit::deleteNodes(paths, {NodeRef(2, 0), NodeRef(0, 3), NodeRef(0, 1), NodeRef(1, 0), NodeRef(1, 1), NodeRef(1, 2)});
    ASSERT_EQ(paths.size(), 2u) << "the square lost three nodes and went";
    EXPECT_EQ(pointsOf(paths[0]), (std::vector<Point2>{{0, 0}, {2, 0}}));
    EXPECT_EQ(pointsOf(paths[1]), (std::vector<Point2>{{1, 5}, {2, 5}}));
}

TEST(DeleteNodes, CleanUpRunsEvenWhenNothingWasRemoved)
{
    const Edit::NodeRefs nothingMatches[] = {{}, {NodeRef(5, 0)}, {NodeRef(0, 7), NodeRef(-1, 0)}};
    for (const Edit::NodeRefs& refs : nothingMatches) {
        Edit::Paths paths = {straightPath({{0, 0}, {10, 0}}, true), straightPath({{0, 5}}, false), closedSquare()};
        Edit::deleteNodes(paths, refs);
        ASSERT_EQ(paths.size(), 2u) << refs.size() << " references: the single-node path should go";
        EXPECT_EQ(paths[0].nodes.size(), 2u);
        EXPECT_FALSE(paths[0].closed) << "a closed path of two nodes should be left open";
        EXPECT_EQ(paths[1], closedSquare());
    }
}

TEST(DeleteSegment, OpenAndClosedPaths)
{
    Edit::Paths four = {straightPath({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false), closedSquare()};
    four[0].nodes[1].hOut = Point2(1.5, 1);
    four[0].nodes[1].smooth = true;
    Edit::deleteSegment(four, 0, 1);
    ASSERT_EQ(four.size(), 3u);
    EXPECT_EQ(pointsOf(four[0]), (std::vector<Point2>{{0, 0}, {1, 0}}));
    EXPECT_EQ(pointsOf(four[1]), (std::vector<Point2>{{2, 0}, {3, 0}}));
    EXPECT_FALSE(four[0].nodes[1].hOut.has_value());
    EXPECT_FALSE(four[0].nodes[1].smooth);
    EXPECT_EQ(four[2], closedSquare());

    Edit::Paths three = {straightPath({{0, 0}, {1, 0}, {2, 0}}, false)};
    Edit::deleteSegment(three, 0, 0);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(pointsOf(three[0]), (std::vector<Point2>{{1, 0}, {2, 0}})) << "the single-node piece is dropped";

    Edit::Paths square = {closedSquare()};
    Edit::deleteSegment(square, 0, 3);
    EXPECT_FALSE(square[0].closed);
    EXPECT_EQ(pointsOf(square[0]), (std::vector<Point2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));

    Edit::Paths rotated = {closedSquare()};
    Edit::deleteSegment(rotated, 0, 1);
    EXPECT_EQ(pointsOf(rotated[0]), (std::vector<Point2>{{10, 10}, {0, 10}, {0, 0}, {10, 0}}));
}

TEST(BreakAt, ClosedPathOpensAndOpenPathSplits)
{
    Edit::Paths closed = {closedSquare()};
    closed[0].nodes[2] = node({10, 10}, Point2(10, 8), Point2(8, 10), true);
    Edit::breakAt(closed, NodeRef(0, 2));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_FALSE(closed[0].closed);
    EXPECT_EQ(pointsOf(closed[0]), (std::vector<Point2>{{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(closed[0].nodes.front(), node({10, 10}, std::nullopt, Point2(8, 10)));
    EXPECT_EQ(closed[0].nodes.back(), node({10, 10}, Point2(10, 8), std::nullopt));

    Edit::Paths open = {straightPath({{7, 7}}, false), straightPath({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false)};
    Edit::breakAt(open, NodeRef(1, 2));
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(pointsOf(open[1]), (std::vector<Point2>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(pointsOf(open[2]), (std::vector<Point2>{{2, 0}, {3, 0}}));

    for (int end : {0, 3}) {
        Edit::Paths unchanged = {straightPath({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false)};
        const Edit::Paths before = unchanged;
        Edit::breakAt(unchanged, NodeRef(0, end));
        EXPECT_EQ(unchanged, before) << "breaking at end node " << end;
    }
}

TEST(NodeKinds, MakeSmoothFollowsTheNeighbours)
{
    Edit::Paths paths = {straightPath({{0, 0}, {10, 0}, {10, 10}}, false)};
    Edit::makeSmooth(paths, {NodeRef(0, 1), NodeRef(0, 0)});
    const double r = std::sqrt(0.5) * 10 / 3;
    EXPECT_TRUE(near(paths[0].nodes[1].hIn, {10 - r, -r}));
    EXPECT_TRUE(near(paths[0].nodes[1].hOut, {10 + r, r}));
    EXPECT_TRUE(paths[0].nodes[1].smooth);
    EXPECT_FALSE(paths[0].nodes[0].hIn.has_value());
    EXPECT_TRUE(near(paths[0].nodes[0].hOut, {10.0 / 3, 0}));
    EXPECT_FALSE(paths[0].nodes[0].smooth);

    Edit::Paths twoClosed = {straightPath({{0, 0}, {5, 0}}, true)};
    const Edit::Paths before = twoClosed;
    Edit::makeSmooth(twoClosed, {NodeRef(0, 0)});
    EXPECT_EQ(twoClosed, before) << "both neighbours are the same node: no direction";

    Edit::makeCorner(paths, {NodeRef(0, 1)});
    EXPECT_FALSE(paths[0].nodes[1].smooth);
    EXPECT_TRUE(paths[0].nodes[1].hIn.has_value()) << "handles are kept";
}

TEST(NodeKinds, MakeLineAndMakeCurve)
{
    Edit::Paths paths = {VectorPath{{node({0, 0}, Point2(-1, 1), Point2(2, 2), true), node({9, 0}, std::nullopt, Point2(10, 1), true)}, false}};
    const Edit::Paths before = paths;
    Edit::makeCurve(paths, 0, 0);
    EXPECT_EQ(paths, before) << "a segment with a handle is already a curve";

    Edit::makeLine(paths, 0, 0);
    EXPECT_EQ(paths[0].nodes[0], node({0, 0}, Point2(-1, 1), std::nullopt, false));
    EXPECT_EQ(paths[0].nodes[1], node({9, 0}, std::nullopt, Point2(10, 1), false));

    Edit::makeCurve(paths, 0, 0);
    EXPECT_TRUE(near(paths[0].nodes[0].hOut, {3, 0}));
    EXPECT_TRUE(near(paths[0].nodes[1].hIn, {6, 0}));
}

TEST(AlignToAngle, ChordTurnsToTheNearestEighth)
{
    struct Case { Point2 end; Point2 expected; };
    const double diagonal = std::hypot(5, 5.2) / std::sqrt(2.0);
    const Case cases[] = {
        {{10, 1}, {std::hypot(10, 1), 0}},
        {{5, 5.2}, {diagonal, diagonal}},
        {{-1, -10}, {0, -std::hypot(1, 10)}},
    };
    for (const Case& c : cases) {
        Edit::Paths paths = {VectorPath{{node({0, 0}), node(c.end, c.end + Point2(-1, 0))}, false}};
        Edit::alignToAngle(paths, 0, 0);
        EXPECT_TRUE(near(paths[0].nodes[1].p, c.expected, 1e-9)) << kc::testing::text(c.end);
        EXPECT_TRUE(near(paths[0].nodes[1].hIn, c.expected + Point2(-1, 0), 1e-9)) << "handle moves with its node";
        EXPECT_EQ(paths[0].nodes[0].p, Point2(0, 0));
    }
    EXPECT_NEAR(std::hypot(10, 1), 10.0499, 1e-4);

    Edit::Paths tiny = {straightPath({{0, 0}, {1e-10, 1e-10}}, false)};
    const Edit::Paths before = tiny;
    Edit::alignToAngle(tiny, 0, 0);
    EXPECT_EQ(tiny, before);
}

TEST(Join, EndsOfOnePath)
{
    struct Case { const char* name; int nodes; double gap; std::size_t expectedNodes; bool closed; };
    const Case cases[] = {
        {"4 nodes, ends 0.0005 apart", 4, 0.0005, 3, true},
        {"4 nodes, ends 5 apart", 4, 5, 4, true},
        {"3 nodes, ends coincide", 3, 0, 2, false},
        {"2 nodes", 2, 5, 2, false},
    };
    for (const Case& c : cases) {
        VectorPath path;
        for (int i = 0; i + 1 < c.nodes; ++i)
            path.nodes.push_back(node({10.0 * i, 10.0 * (i % 2)}));
        path.nodes.push_back(node({c.gap, 0}, Point2(c.gap + 1, 1)));
        Edit::Paths paths = {path};
        Edit::join(paths, NodeRef(0, 0), NodeRef(0, c.nodes - 1));
        ASSERT_EQ(paths.size(), 1u) << c.name;
        EXPECT_EQ(paths[0].nodes.size(), c.expectedNodes) << c.name;
        EXPECT_EQ(paths[0].closed, c.closed) << c.name;
        if (c.expectedNodes < static_cast<std::size_t>(c.nodes)) {
            EXPECT_TRUE(near(paths[0].nodes[0].hIn, {c.gap + 1, 1})) << c.name << ": first node takes the last one's hIn";
        }
    }
}

TEST(Join, TwoPaths)
{
    const VectorPath a = straightPath({{0, 0}, {1, 0}}, false);
    const VectorPath b = straightPath({{5, 5}}, false);
    const VectorPath c = VectorPath{{node({1, 0}, std::nullopt, Point2(1.5, 1)), node({2, 0})}, false};

    Edit::Paths paths = {a, b, c};
    Edit::join(paths, NodeRef(0, 1), NodeRef(2, 0));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(pointsOf(paths[0]), (std::vector<Point2>{{0, 0}, {1, 0}, {2, 0}})) << "coincident ends merge";
    EXPECT_EQ(paths[0].nodes[1].hOut, Point2(1.5, 1));
    EXPECT_EQ(paths[1], b);

    Edit::Paths firsts = {VectorPath{{node({0, 0}, Point2(-1, 0), Point2(1, 1)), node({3, 0})}, false},
                          straightPath({{10, 0}, {11, 0}}, false)};
    Edit::join(firsts, NodeRef(0, 0), NodeRef(1, 0));
    ASSERT_EQ(firsts.size(), 1u);
    EXPECT_EQ(pointsOf(firsts[0]), (std::vector<Point2>{{3, 0}, {0, 0}, {10, 0}, {11, 0}}));
    EXPECT_EQ(firsts[0].nodes[1], node({0, 0}, Point2(1, 1), Point2(-1, 0))) << "reversing swaps the handles";

    Edit::Paths lasts = {straightPath({{0, 0}, {1, 0}}, false), straightPath({{10, 0}, {11, 0}}, false)};
    Edit::join(lasts, NodeRef(1, 1), NodeRef(0, 1));
    ASSERT_EQ(lasts.size(), 1u);
    EXPECT_EQ(pointsOf(lasts[0]), (std::vector<Point2>{{10, 0}, {11, 0}, {1, 0}, {0, 0}}));
    EXPECT_FALSE(lasts[0].closed);
}

TEST(Join, OnlyEndsOfOpenPathsJoin)
{
    const Edit::Paths start = {straightPath({{0, 0}, {1, 0}, {2, 0}}, false), closedSquare()};
    struct Case { NodeRef first; NodeRef second; };
    const Case cases[] = {
        {NodeRef(0, 1), NodeRef(0, 2)}, {NodeRef(0, 2), NodeRef(1, 0)}, {NodeRef(0, 0), NodeRef(0, 0)},
        {NodeRef(0, 0), NodeRef(5, 0)}, {NodeRef(-1, 0), NodeRef(0, 2)},
    };
    for (const Case& c : cases) {
        Edit::Paths paths = start;
        Edit::join(paths, c.first, c.second);
        EXPECT_EQ(paths, start) << c.first.path << ":" << c.first.node << " with " << c.second.path << ":" << c.second.node;
    }
}

TEST(Join, CloseAndIsEnd)
{
    Edit::Paths paths = {straightPath({{0, 0}, {1, 0}, {1, 1}}, false), straightPath({{0, 0}, {1, 0}}, false), closedSquare()};
    EXPECT_TRUE(Edit::isEnd(paths, NodeRef(0, 0)));
    EXPECT_TRUE(Edit::isEnd(paths, NodeRef(0, 2)));
    EXPECT_FALSE(Edit::isEnd(paths, NodeRef(0, 1)));
    EXPECT_FALSE(Edit::isEnd(paths, NodeRef(2, 0)));
    EXPECT_FALSE(Edit::isEnd(paths, NodeRef(3, 0)));
    EXPECT_FALSE(Edit::isEnd(paths, NodeRef(0, 3)));

    const Edit::Paths before = paths;
    Edit::close(paths, 1);
    Edit::close(paths, 2);
    EXPECT_EQ(paths, before);
    Edit::close(paths, 0);
    EXPECT_TRUE(paths[0].closed);
    EXPECT_EQ(paths[0].nodes.size(), 3u);
}
