/*
 * Drives PenDrawing through clicks and finishing calls and checks what ends up in the application
 * model. A drawing is under way only while the model's penPoints holds a value, so a test sets an
 * empty PenPoints before the clicks that are meant to count. Clicks go in through addPenPoint, and
 * finishPen or endPenDrawing ends the drawing unless a click on the first point has already closed
 * it. The outcome is read back from the model as points still being drawn or as a new item in the
 * design.
 */
#include "app/model/editing/PenDrawing.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;

enum class Then { nothing, finishOpen, finishClosed, escape };

TEST(PenDrawing, ClickSequences)
{
    struct Case {
        const char* name;
        std::vector<Point2> clicks;
        Then then;
        std::optional<QString> item;    // the item made, if any
        std::optional<std::size_t> left; // points still being drawn; nothing when the drawing ended
        std::size_t penPoints;           // of the item made
    };
    const Point2 a(10, 10), b(40, 10), c(40, 40);
    // Point2(11, 11) lies about 1.41 from a, near enough to close the shape when addPenPoint gets
    // 2. With only two points drawn, a click on the first adds a third instead, since a closed
    // shape needs three.
    const Case cases[] = {
        {"three clicks and one on the first: closed", {a, b, c, Point2(11, 11)}, Then::nothing, "Drawn shape",
         std::nullopt, 3},
        {"two clicks and one on the first: appended", {a, b, a}, Then::nothing, std::nullopt, 3, 0},
        {"two clicks on one spot: one point", {a, Point2(10.1, 10)}, Then::nothing, std::nullopt, 1, 0},
        {"double click ends an open line", {a, b, Point2(40.05, 10)}, Then::finishOpen, "Drawn line", std::nullopt, 2},
        {"an open line needs two points", {a}, Then::finishOpen, std::nullopt, std::nullopt, 0},
        {"a closed shape needs three points", {a, b}, Then::finishClosed, std::nullopt, std::nullopt, 0},
        {"escape", {a, b, c}, Then::escape, std::nullopt, std::nullopt, 0},
    };
    for (const Case& k : cases) {
        EditingFixture f;
        f.design({});
        const Document before = f.app.document();
        f.app.setPenPoints(PenPoints());
        PenDrawing pen(f.app);
        for (const Point2 click : k.clicks)
            pen.addPenPoint(click, 2);
        if (k.then == Then::finishOpen)
            pen.finishPen(false);
        else if (k.then == Then::finishClosed)
            pen.finishPen(true);
        else if (k.then == Then::escape)
            pen.endPenDrawing();

        EXPECT_EQ(f.app.penPoints() ? std::optional(f.app.penPoints()->size()) : std::nullopt, k.left) << k.name;
        // Without an item there is nothing for itemAt(0) to return, so the case ends once the
        // design is known to be unchanged.
        if (!k.item) {
            EXPECT_EQ(f.app.document(), before) << k.name;
            continue;
        }
        ASSERT_EQ(f.app.document().items.size(), 1u) << k.name;
        const JobItem& item = f.itemAt(0);
        EXPECT_EQ(item.name, *k.item) << k.name;
        EXPECT_EQ(f.app.selection(), item.id) << k.name;
        ASSERT_TRUE(item.pen) << k.name;
        EXPECT_EQ(item.pen->points.size(), k.penPoints) << k.name;
        EXPECT_EQ(item.pen->closed, *k.item == "Drawn shape") << k.name;
        EXPECT_EQ(item.layerID, Document::defaultLayers()[1].id) << k.name;
    }
}

TEST(PenDrawing, WithoutSmoothingTheOutlinePassesThroughTheClicks)
{
    EditingFixture f;
    f.design({});
    f.app.setPenSmooth(false);
    f.app.setPenPoints(PenPoints());
    PenDrawing pen(f.app);
    const std::vector<Point2> clicks{Point2(10, 20), Point2(50, 20), Point2(30, 60)};
    for (const Point2 click : clicks)
        pen.addPenPoint(click, 2);
    pen.finishPen(false);

    const JobItem& item = f.itemAt(0);
    // The clicks span x 10 to 50 and y 20 to 60. The pen points are kept relative to that corner,
    // so the click at (30, 60) becomes (20, 40).
    EXPECT_EQ(item.frame(), Rect(10, 20, 40, 40));
    EXPECT_EQ(item.pen, (PenPath{{Point2(0, 0), Point2(40, 0), Point2(20, 40)}, false, false}));
    const std::vector<Polyline>& paths = std::get<ShapeContent>(item.content).paths;
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].points, item.pen->points);
}

TEST(PenDrawing, AStraightLineKeepsASizeAndNoDrawingMeansNoPoints)
{
    EditingFixture f;
    f.design({});
    PenDrawing pen(f.app);
    pen.addPenPoint(Point2(1, 1), 2);
    EXPECT_EQ(f.app.penPoints(), std::nullopt) << "no drawing under way";

    f.app.setPenPoints(PenPoints());
    pen.addPenPoint(Point2(10, 10), 2);
    pen.addPenPoint(Point2(30, 10), 2);
    pen.finishPen(false);
    // Both clicks have y 10, yet the height must not become zero; the width is the plain 30 - 10.
    EXPECT_EQ(f.itemAt(0).height, 0.01);
    EXPECT_EQ(f.itemAt(0).width, 20);
}

} // namespace
} // namespace kc
