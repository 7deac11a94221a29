/*
 * Checks that a text laid along a shape is laid out again when the shape moves. followShapes
 * returns a changed design, or nullopt when there is nothing to change, and the model applies it
 * within setDocument. The first test goes through the model and its undo stack; the second calls
 * followShapes directly on designs where the link is broken.
 */
#include "LaserCore/document/Shapes.h"
#include "app/model/core/ShapeFollowing.h"
#include "tests/model/core/Designs.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kc {
namespace {

using namespace std::chrono_literals;
using test::ModelFixture;

// A design with a circle and a text that follows it (laid out once already).
Document textOnCircle()
{
    Document design = test::squares(0);
    JobItem circle = test::square(design, 40, 40);
    circle.name = "Circle";
    circle.width = circle.height = 40;
    circle.content = ShapeContent{Shapes::ellipse(1, 1, 64)};

    JobItem text;
    text.id = QUuid::createUuid();
    text.name = "Hello";
    text.layerID = design.layers.front().id;
    text.content = TextContent{"Hello", "Helvetica-Bold"};
    text.width = text.height = 10;
    TextPath path;
    // Only a starting path: a straight line that followShapes replaces with one taken from the
    // circle.
    path.path = Polyline{{{0, 0}, {40, 0}}, false};
    path.fontSize = 8;
    path.shapeID = circle.id;
    text.textStyle.onPath = path;

    // The order counts: the tests and pathOf expect the circle at index 0 and the text at index 1.
    design.items = {circle, text};
    // The call to value() throws if the layout changed nothing, so the starting path has to differ
    // from the circle's.
    return ShapeFollowing::followShapes(design).value();
}

// Needs a design whose second item has a path; the optional is not checked.
const TextPath& pathOf(const Document& design)
{
    return *design.items.at(1).textStyle.onPath;
}

TEST(ShapeFollowing, TextFollowsAMovedShapeInTheSameStep)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    const Document before = textOnCircle();
    ASSERT_EQ(ShapeFollowing::followShapes(before), std::nullopt) << "laying out twice changes nothing";
    model.setDocument(before);
    fixture.clock.advance(1s);

    // Only the circle is moved by 30 here; the text in this copy still has its old place.
    model.setDocument(test::moved(before, 0, 30));
    const JobItem& text = model.document().items[1];
    EXPECT_NEAR(text.x, before.items[1].x + 30, 1e-9);
    EXPECT_NEAR(text.y, before.items[1].y, 1e-9);
    EXPECT_NEAR(pathOf(model.document()).path.points.at(0).x, pathOf(before).path.points.at(0).x + 30, 1e-9);
    // The flag must be down again once the assignment has returned.
    EXPECT_FALSE(model.followingShapes());

    ASSERT_EQ(model.undoStack().size(), 2u) << "the move and the text's new layout are one step";
    // One undo has to bring back both the circle and the text.
    model.undo();
    EXPECT_EQ(model.document(), before);
}

TEST(ShapeFollowing, TextKeepsItsLayoutWithoutAShapeToFollow)
{
    const Document laidOut = textOnCircle();

    Document withoutShape = laidOut;
    withoutShape.items.erase(withoutShape.items.begin());
    EXPECT_EQ(ShapeFollowing::followShapes(withoutShape), std::nullopt) << "the shape was deleted";

    Document emptyOutline = laidOut;
    emptyOutline.items[0].content = ShapeContent{};
    EXPECT_EQ(ShapeFollowing::followShapes(emptyOutline), std::nullopt) << "the shape has no outline";

    Document notAShapeReference = laidOut;
    notAShapeReference.items[1].textStyle.onPath->shapeID.reset();
    // The circle is moved too, so the text would have something to follow if the link were still
    // there.
    notAShapeReference.items[0].x += 10;
    EXPECT_EQ(ShapeFollowing::followShapes(notAShapeReference), std::nullopt) << "the path names no shape";
}

} // namespace
} // namespace kc
