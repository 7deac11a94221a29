#include "LaserCore/document/VectorPath.h"

#include <gtest/gtest.h>

#include <set>

using namespace kc;

namespace {

VectorPath pathOf(int nodes, bool closed)
{
    VectorPath path;
    for (int i = 0; i < nodes; ++i)
        path.nodes.push_back(VectorNode({double(i), double(i * i)}));
    path.closed = closed;
    return path;
}

} // namespace

TEST(VectorPath, SegmentCountAndNext)
{
    struct Case {
        int nodes;
        bool closed;
        int segments;
    };
    for (const Case& c : {Case{0, false, 0}, Case{0, true, 0}, Case{1, true, 0}, Case{2, false, 1}, Case{2, true, 2},
                          Case{3, false, 2}, Case{3, true, 3}}) {
        EXPECT_EQ(pathOf(c.nodes, c.closed).segmentCount(), c.segments) << c.nodes << " nodes closed " << c.closed;
    }
    const VectorPath three = pathOf(3, true);
    EXPECT_EQ(three.next(0), 1);
    EXPECT_EQ(three.next(2), 0);
}

TEST(VectorPath, SegmentsAreLinesOnlyWithoutHandles)
{
    VectorPath path{{VectorNode({0, 0}, std::nullopt, Point2(1, 2)), VectorNode({4, 0}), VectorNode({4, 4}, Point2(5, 3))},
                    true};

    const auto curveOut = path.segment(0);
    EXPECT_FALSE(curveOut.isLine) << "an outgoing handle alone makes a curve";
    EXPECT_EQ(curveOut.b, Point2(1, 2));
    EXPECT_EQ(curveOut.c, curveOut.d) << "the missing handle sits on the end point";

    const auto curveIn = path.segment(1);
    EXPECT_FALSE(curveIn.isLine);
    EXPECT_EQ(curveIn.b, curveIn.a);
    EXPECT_EQ(curveIn.c, Point2(5, 3));

    const auto closing = path.segment(2);
    EXPECT_TRUE(closing.isLine);
    EXPECT_EQ(closing.a, Point2(4, 4));
    EXPECT_EQ(closing.d, Point2(0, 0)) << "the last segment of a closed path joins node 0";

    EXPECT_EQ(path.point(2, 0.25), Point2(3, 3));
    EXPECT_EQ(path.point(0, 0), Point2(0, 0));
    EXPECT_EQ(path.point(0, 1), Point2(4, 0));
    EXPECT_EQ(path.point(0, 0.5), VectorMath::bezier({0, 0}, {1, 2}, {4, 0}, {4, 0}, 0.5));

    const auto outside = path.segment(7);
    EXPECT_TRUE(outside.isLine) << "an index outside the path gives an empty segment, not a crash";
    EXPECT_EQ(VectorPath{}.segment(0), VectorPath::Segment{});
}

TEST(VectorPath, CurveFunctions)
{
    EXPECT_EQ(VectorMath::lerp({0, 0}, {10, -4}, 0.25), Point2(2.5, -1));
    EXPECT_EQ(VectorMath::bezier({0, 0}, {0, 4}, {4, 4}, {4, 0}, 0.5), Point2(2, 3));
}

TEST(VectorPath, EqualityTakesHandlesAndClosure)
{
    EXPECT_NE(VectorNode({1, 1}), VectorNode({1, 1}, Point2(1, 1)));
    EXPECT_NE(VectorNode({1, 1}), VectorNode({1, 1}, std::nullopt, std::nullopt, true));
    EXPECT_NE(pathOf(3, true), pathOf(3, false));
    EXPECT_EQ(pathOf(3, true), pathOf(3, true));

    const std::set<NodeRef> picked{NodeRef(1, 0), NodeRef(0, 2), NodeRef(1, 0)};
    EXPECT_EQ(picked.size(), 2u);
    EXPECT_EQ(NodeRef(2, 3).path, 2);
}
