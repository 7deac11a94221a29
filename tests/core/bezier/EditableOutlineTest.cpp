#include "BezierTestSupport.h"

#include "LaserCore/document/ItemOutline.h"
#include "LaserCore/document/JobItem.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/VectorFit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kc;
using kc::testing::near;
using kc::testing::node;
using kc::testing::straightPath;

namespace {

VectorPath quarterCircle()
{
    return VectorPath{{node({10, 0}, std::nullopt, Point2(10, 5.523)), node({0, 10}, Point2(5.523, 10))}, false};
}

JobItem shapeItem(std::vector<Polyline> paths, Rect frame)
{
    JobItem item;
    item.content = ShapeContent{std::move(paths)};
    item.x = frame.x;
    item.y = frame.y;
    item.width = frame.width;
    item.height = frame.height;
    return item;
}

std::vector<Polyline> unitSquare()
{
    return {Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true}};
}

double distanceToChord(Point2 q, Point2 a, Point2 b)
{
    const Point2 ab = b - a;
    const double l2 = ab.x * ab.x + ab.y * ab.y;
    const double u = l2 > 0 ? std::clamp(((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0.0;
    return distance(a + ab * u, q);
}

} // namespace

TEST(VectorPathFlattening, QuarterCirclePiecesFollowTheScale)
{
    struct Case { double scale; std::size_t pieces; };
    const Case cases[] = {{1, 19}, {10, 59}, {0.1, 8}};
    for (const Case& c : cases) {
        const Polyline line = quarterCircle().flattened(c.scale);
        EXPECT_EQ(line.points.size(), c.pieces + 1) << "scale " << c.scale;
        EXPECT_FALSE(line.closed);
        EXPECT_TRUE(near(line.points.front(), {10, 0}));
        EXPECT_TRUE(near(line.points.back(), {0, 10}));
    }
}

TEST(VectorPathFlattening, EveryChordStaysWithinAHundredthOfTheCurveOverScale)
{
    const VectorPath quarter = quarterCircle();
    for (double scale : {1.0, 4.0}) {
        const Polyline line = quarter.flattened(scale);
        const std::size_t pieces = line.points.size() - 1;
        // Sample the curve densely and measure the distance to the chord of its piece.
        for (std::size_t k = 0; k < pieces; ++k) {
            for (int sample = 1; sample < 10; ++sample) {
                const double t = (k + sample / 10.0) / pieces;
                const Point2 onCurve = quarter.point(0, t);
                EXPECT_LE(distanceToChord(onCurve, line.points[k], line.points[k + 1]), 0.01 / scale)
                    << "piece " << k << " at scale " << scale;
            }
        }
    }
}

TEST(VectorPathFlattening, SmallAndStraightCases)
{
    EXPECT_TRUE(VectorPath{}.flattened(1).points.empty());

    const Polyline single = VectorPath{{node({3, 4})}, true}.flattened(1);
    ASSERT_EQ(single.points.size(), 1u);
    EXPECT_EQ(single.points[0], Point2(3, 4));

    const Polyline straight = straightPath({{0, 0}, {10, 0}, {10, 5}}, false).flattened(1);
    EXPECT_EQ(straight.points, (std::vector<Point2>{{0, 0}, {10, 0}, {10, 5}})) << "straight segments add their end only";

    const Polyline triangle = straightPath({{0, 0}, {10, 0}, {0, 10}}, true).flattened(1);
    EXPECT_EQ(triangle.points, (std::vector<Point2>{{0, 0}, {10, 0}, {0, 10}}));
    EXPECT_TRUE(triangle.closed);

    const VectorPath tiny{{node({0, 0}, std::nullopt, Point2(0.001, 0.001)), node({0.002, 0})}, false};
    EXPECT_EQ(tiny.flattened(1).points.size(), 9u) << "a tiny curve still gets 8 pieces";
}

TEST(VectorPathFlattening, ClosedCurvedPathNeverRepeatsItsFirstPoint)
{
    const VectorPath loop{{node({0, 0}, Point2(-5, 5), Point2(5, -5)), node({20, 0}, Point2(15, -5), Point2(25, 5))}, true};
    const Polyline line = loop.flattened(1);
    EXPECT_TRUE(line.closed);
    EXPECT_EQ(line.points.front(), Point2(0, 0));
    EXPECT_GT(distance(line.points.back(), Point2(0, 0)), 0.1);
    EXPECT_GE(line.points.size(), 16u) << "two curved segments of at least 8 pieces each";
}

TEST(EditableOutline, AbsentForItemsThatCannotBePointEdited)
{
    JobItem picture;
    picture.content = ImageContent{};
    EXPECT_FALSE(picture.editableOutline().has_value()) << "picture";

    JobItem text;
    text.content = TextContent{"Hi", "Helvetica"};
    EXPECT_FALSE(text.editableOutline().has_value()) << "text";

    JobItem onPath = shapeItem(unitSquare(), Rect(0, 0, 10, 10));
    onPath.textStyle.onPath = TextPath{};
    EXPECT_FALSE(onPath.editableOutline().has_value()) << "shape carrying text on a path";
}

TEST(EditableOutline, ShapeIsFittedInBoxCoordinates)
{
    const JobItem item = shapeItem(unitSquare(), Rect(5, 6, 20, 10));
    const auto paths = item.editableOutline();
    ASSERT_TRUE(paths.has_value());
    ASSERT_EQ(paths->size(), 1u);
    const VectorPath& square = paths->front();
    EXPECT_TRUE(square.closed);
    ASSERT_EQ(square.nodes.size(), 4u);
    EXPECT_EQ(square.nodes[0].p, Point2(5, 6));
    EXPECT_EQ(square.nodes[2].p, Point2(25, 16));
}

TEST(EditableOutline, CornerRadiusGivesTheRoundedBoxWhateverTheContent)
{
    std::vector<Polyline> twoPaths = unitSquare();
    twoPaths.push_back(Polyline{{{0.2, 0.2}, {0.4, 0.2}, {0.3, 0.4}}, true});
    JobItem item = shapeItem(twoPaths, Rect(0, 0, 40, 20));
    item.cornerRadius = 5;
    const auto paths = item.editableOutline();
    ASSERT_TRUE(paths.has_value());
    ASSERT_EQ(paths->size(), 1u);
    const Rect b = Shapes::bounds({paths->front().flattened(1)});
    EXPECT_NEAR(b.minX(), 0, 0.01);
    EXPECT_NEAR(b.maxX(), 40, 0.01);
    EXPECT_NEAR(b.maxY(), 20, 0.01);
    EXPECT_EQ(paths->front(), VectorFit::path(Shapes::roundedRectangle(Rect(0, 0, 40, 20), 5), 0.03));
}

TEST(EditableOutline, StoredNodesAreUsedOnlyWhileTheyMatchTheOutline)
{
    const JobItem plain = shapeItem(unitSquare(), Rect(10, 10, 20, 20));
    const std::vector<VectorPath> fitted = *plain.editableOutline();

    // Stored in unit coordinates; one handle makes them recognisably different from the fit.
    VectorPath stored = straightPath({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    stored.nodes[1].hOut = Point2(1.5, 0.5);

    struct Case { const char* name; Point2 firstPoint; bool closed; int copies; bool used; };
    const Case cases[] = {
        {"current", {0, 0}, true, 1, true},
        {"first point 0.0009 mm off", {0.0009 / 20, 0}, true, 1, true},
        {"first point 0.0011 mm off", {0.0011 / 20, 0}, true, 1, false},
        {"closed flag differs", {0, 0}, false, 1, false},
        {"path count differs", {0, 0}, true, 2, false},
    };
    for (const Case& c : cases) {
        JobItem item = plain;
        VectorPath variant = stored;
        variant.nodes[0].p = c.firstPoint;
        variant.closed = c.closed;
        item.nodes = std::vector<VectorPath>(static_cast<std::size_t>(c.copies), variant);
        const auto paths = item.editableOutline();
        ASSERT_TRUE(paths.has_value()) << c.name;
        if (c.used) {
            ASSERT_EQ(paths->size(), 1u) << c.name;
            EXPECT_TRUE(near(paths->front().nodes[1].hOut, {40, 20})) << c.name;
        } else {
            EXPECT_EQ(*paths, fitted) << c.name << ": out-of-date nodes must give way to the fit";
        }
        EXPECT_EQ(item.nodes->size(), static_cast<std::size_t>(c.copies)) << "ignored nodes are not cleared";
    }
}

TEST(EditableOutline, EmptyStoredNodesForAnEmptyOutlineGiveNoPaths)
{
    JobItem item = shapeItem({}, Rect(0, 0, 10, 10));
    item.nodes = std::vector<VectorPath>{};
    const auto paths = item.editableOutline();
    ASSERT_TRUE(paths.has_value());
    EXPECT_TRUE(paths->empty());
}

TEST(EditableOutline, PenStrokeIsPlacedLikeTheContent)
{
    // Content drawn from the stroke at 0…10 × 0…5, shown in a frame twice that size.
    const std::vector<Point2> stroke = {{0, 0}, {5, 5}, {10, 0}};
    JobItem item = shapeItem({Shapes::penLine(stroke, false, false)}, Rect(100, 50, 20, 10));
    item.pen = PenPath{stroke, false, false};
    const auto paths = item.editableOutline();
    ASSERT_TRUE(paths.has_value());
    ASSERT_EQ(paths->size(), 1u);
    const VectorPath& path = paths->front();
    ASSERT_EQ(path.nodes.size(), 3u);
    EXPECT_EQ(path.nodes[0].p, Point2(100, 50));
    EXPECT_EQ(path.nodes[1].p, Point2(110, 60));
    EXPECT_EQ(path.nodes[2].p, Point2(120, 50));
    EXPECT_FALSE(path.nodes[1].hIn.has_value()) << "an unsmoothed stroke keeps straight corners";

    item.pen->smooth = true;
    const auto smooth = item.editableOutline();
    ASSERT_TRUE(smooth.has_value());
    EXPECT_TRUE(smooth->front().nodes[1].smooth);

    item.setOutline(*smooth);
    EXPECT_FALSE(item.pen.has_value()) << "storing edited paths ends the pen stroke";
    EXPECT_EQ(item.editableOutline()->front().nodes.size(), 3u);
}

TEST(SetOutline, OpenStraightLineGetsAThinFrame)
{
    JobItem item = shapeItem(unitSquare(), Rect(0, 0, 50, 50));
    item.setOutline({straightPath({{10, 20}, {30, 20}}, false)});
    EXPECT_DOUBLE_EQ(item.width, 20);
    EXPECT_DOUBLE_EQ(item.height, 0.01);
    EXPECT_DOUBLE_EQ(item.x, 10);
    EXPECT_DOUBLE_EQ(item.y, 19.995);
    ASSERT_TRUE(item.nodes.has_value());
    ASSERT_EQ(item.nodes->size(), 1u);
    EXPECT_EQ(item.nodes->front().nodes[0].p, Point2(0, 0));
    EXPECT_EQ(item.nodes->front().nodes[1].p, Point2(1, 0));
    const auto* shape = std::get_if<ShapeContent>(&item.content);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->paths, (std::vector<Polyline>{Polyline{{{0, 0}, {20, 0}}, false}}));
}

TEST(SetOutline, RotatedItemKeepsTheOutlineWhereItWasOnTheBed)
{
    JobItem item = shapeItem(unitSquare(), Rect(0, 0, 20, 10));
    item.rotation = 90;
    std::vector<VectorPath> paths = *item.editableOutline();
    for (VectorNode& n : paths.front().nodes)
        n.p = n.p + Point2(5, 0);
    const JobItem before = item;
    item.setOutline(paths);

    EXPECT_EQ(item.rotation, 90);
    EXPECT_NEAR(item.x, 0, 1e-9) << "the box moves by the offset turned by 90°: (0, 5)";
    EXPECT_NEAR(item.y, 5, 1e-9);
    const auto after = item.editableOutline();
    ASSERT_TRUE(after.has_value());
    ASSERT_EQ(after->front().nodes.size(), paths.front().nodes.size());
    for (std::size_t i = 0; i < paths.front().nodes.size(); ++i) {
        EXPECT_TRUE(near(item.transform(after->front().nodes[i].p), before.transform(paths.front().nodes[i].p), 1e-9))
            << "node " << i << " moved on the bed";
    }
}

TEST(SetOutline, ClearsPenAndCornerRadiusAndRoundTrips)
{
    JobItem item = shapeItem(unitSquare(), Rect(0, 0, 30, 20));
    item.cornerRadius = 4;
    item.flipX = true;
    std::vector<VectorPath> paths = *item.editableOutline();
    paths.front().nodes.front().p = paths.front().nodes.front().p + Point2(-3, 0);
    item.setOutline(paths);
    EXPECT_FALSE(item.cornerRadius.has_value());
    EXPECT_TRUE(item.flipX);

    const auto again = item.editableOutline();
    ASSERT_TRUE(again.has_value()) << "a rounded box edited once stays a general shape";
    ASSERT_EQ(again->size(), paths.size());
    ASSERT_EQ(again->front().nodes.size(), paths.front().nodes.size());
    const Point2 shift = again->front().nodes[0].p - paths.front().nodes[0].p;
    for (std::size_t i = 0; i < paths.front().nodes.size(); ++i) {
        const VectorNode& expected = paths.front().nodes[i];
        const VectorNode& actual = again->front().nodes[i];
        EXPECT_TRUE(near(actual.p, expected.p + shift, 1e-9)) << "node " << i;
        EXPECT_EQ(actual.hIn.has_value(), expected.hIn.has_value()) << "node " << i;
        EXPECT_EQ(actual.smooth, expected.smooth) << "node " << i;
    }
}

TEST(SetOutline, PathsWithoutPointsChangeNothing)
{
    const JobItem original = shapeItem(unitSquare(), Rect(1, 2, 3, 4));
    for (const std::vector<VectorPath>& paths : {std::vector<VectorPath>{}, std::vector<VectorPath>{VectorPath{}, VectorPath{}}}) {
        JobItem item = original;
        item.setOutline(paths);
        EXPECT_EQ(item, original);
    }
}

TEST(ItemOutline, ShapeInBoxFollowsTheContentPlacement)
{
    JobItem item = shapeItem({Polyline{{{2, 2}, {4, 2}, {4, 3}}, false}}, Rect(10, 20, 30, 40));
    EXPECT_EQ(ItemOutline::shapeInBox(item), (std::vector<Polyline>{Polyline{{{10, 20}, {40, 20}, {40, 60}}, false}}));
    item.cornerRadius = 0;
    EXPECT_EQ(ItemOutline::shapeInBox(item), (std::vector<Polyline>{Shapes::roundedRectangle(Rect(10, 20, 30, 40), 0)}));
    JobItem picture;
    picture.content = ImageContent{};
    EXPECT_TRUE(ItemOutline::shapeInBox(picture).empty());
}

TEST(EditableOutline, PenStrokeWithNoContentToPlaceItByFallsBackToTheFit)
{
    // A rounded box whose content holds no points: the pen stroke has no bounds to be stretched
    // from, so the rounded outline is fitted instead of producing infinite coordinates.
    JobItem item = shapeItem({}, Rect(0, 0, 30, 20));
    item.cornerRadius = 3;
    item.pen = PenPath{{{0, 0}, {5, 5}, {10, 0}}, false, true};
    const auto paths = item.editableOutline();
    ASSERT_TRUE(paths.has_value());
    ASSERT_EQ(paths->size(), 1u);
    EXPECT_TRUE(paths->front().closed);
    for (const VectorNode& n : paths->front().nodes)
        EXPECT_TRUE(std::isfinite(n.p.x) && std::isfinite(n.p.y));
}
