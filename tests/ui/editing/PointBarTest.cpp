// Point editing in the design tools: the point bar's status and enabled buttons as the pick
// changes, its actions, and when Edit points can be pressed in the strip and the single-item bar.
#include "app/model/core/AppModel.h"
#include "app/model/editing/PointEditing.h"
#include "app/model/editing/Selection.h"
#include "app/ui/editing/DesignBar.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/editing/DesignToolStrip.h"
#include "app/ui/editing/PointEditingViews.h"
#include "tests/model/editing/EditingFixture.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::corners;

// Checks the point bar and the Edit points buttons against a live app model. The fixture registers
// the bar's parts and places the items, editLines opens the first item for point editing, and the
// free helpers read or click the buttons in the bar's current row. Each test changes the model or
// clicks a button, then compares the bar's or strip's buttons and texts with what the model should
// now hold. The tests of point picks count on the node and path order that lines() sets up.
struct BarFixture : test::EditingFixture {
    BarFixture() { PointEditingViews::registerParts(); }

    // Path 0: an open line of four corners; path 1: an open line of two.
    JobItem lines() const
    {
        JobItem made = item(0, 0, 1, 1);
        // Path 0 has its ends at nodes 0 and 3, path 1 at nodes 0 and 1; the picks in the tests
        // name nodes by these indices.
        made.setOutline({corners({{10, 10}, {20, 10}, {30, 10}, {40, 10}}, false), corners({{10, 30}, {20, 30}}, false)});
        return made;
    }

    JobItem points(std::size_t count) const
    {
        JobItem made = item(60, 60, 20, 20);
        std::vector<Point2> many;
        // A grid 100 wide keeps the points apart: index 250 lands at (50, 2), and index 20000
        // starts a new row at (0, 200).
        for (std::size_t index = 0; index < count; ++index)
            many.push_back(Point2(double(index % 100), double(index / 100)));
        made.content = ShapeContent{{Polyline{many, false}}};
        return made;
    }

    void editLines()
    {
        design({lines()});
        app.setSelection(idAt(0));
        PointEditing(app).beginPointEditing();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(app.editingPointsID().has_value());
    }
};

// Gives the titles in the order findChildren finds the buttons, so comparing the whole list checks
// the order too, and that no other button is enabled.
QStringList enabledTitles(DesignBar& bar)
{
    QStringList made;
    for (BarButton* button : bar.currentRow().findChildren<BarButton*>()) {
        if (button->isEnabled())
            made.append(button->text());
    }
    return made;
}

// Returns the first button with this title, enabled or not, or null when the row has none.
BarButton* button(DesignBar& bar, const QString& title)
{
    for (BarButton* found : bar.currentRow().findChildren<BarButton*>()) {
        if (found->text() == title)
            return found;
    }
    return nullptr;
}

QString status(DesignBar& bar)
{
    return bar.currentRow().findChild<QLabel*>(QStringLiteral("pointBarStatus"))->text();
}

void press(BarButton* pressed)
{
    ASSERT_NE(pressed, nullptr);
    // click() does nothing on a disabled button, so a press that could have no effect fails here
    // instead of at a later check.
    ASSERT_TRUE(pressed->isEnabled());
    pressed->click();
}

TEST(PointBar, StatusAndEnabledButtonsFollowThePick)
{
    struct Case {
        const char* name;
        NodeRefs nodes;
        std::optional<SegmentRef> segment;
        QString status;
        QStringList enabled;
    };
    // Join is expected only for the two rows that pick exactly two line ends, on one line or on
    // two. Close is expected where the picked points all lie on one path, so it is missing for the
    // ends of two lines. With a segment picked, neither is offered.
    const Case cases[] = {
        {"nothing picked", {}, {}, "Click a point or line. Drag to reshape.", {"Done"}},
        {"one segment", {}, SegmentRef(0, 1), "1 line picked",
         {"Add point", "Delete", "Line", "Curve", "Square up", "Done"}},
        {"corners only", {{0, 1}}, {}, "1 point picked", {"Delete", "Smooth", "Break", "Close", "Done"}},
        {"two ends of one line", {{0, 0}, {0, 3}}, {}, "2 points picked",
         {"Delete", "Smooth", "Break", "Join", "Close", "Done"}},
        {"ends of two lines", {{0, 3}, {1, 0}}, {}, "2 points picked", {"Delete", "Smooth", "Break", "Join", "Done"}},
        {"three points", {{0, 0}, {0, 1}, {0, 2}}, {}, "3 points picked", {"Delete", "Smooth", "Break", "Close", "Done"}},
    };
    for (const Case& c : cases) {
        BarFixture f;
        f.editLines();
        // The bar is built before the pick is made, so the checks below hold only if it follows
        // later changes of the model.
        DesignBar bar(f.app, true);
        f.app.setSelectedNodes(c.nodes);
        // For the rows with nodes this sets an empty segment, and their status is right only if
        // that leaves the nodes picked.
        f.app.setSelectedSegment(c.segment);
        EXPECT_EQ(bar.variant(), DesignTools::BarVariant::pointEditing) << c.name;
        EXPECT_EQ(status(bar), c.status) << c.name;
        EXPECT_EQ(enabledTitles(bar), c.enabled) << c.name;
    }
}

TEST(PointBar, ASmoothPickEnablesCornerAndAddPointPicksTheNewNode)
{
    BarFixture f;
    f.editLines();
    DesignBar bar(f.app, false);
    f.app.setSelectedNodes({{0, 1}});
    press(button(bar, "Smooth"));
    EXPECT_TRUE(PointEditing(f.app).pointEditPaths()[0].nodes[1].smooth);
    EXPECT_TRUE(button(bar, "Corner")->isEnabled());
    press(button(bar, "Corner"));
    EXPECT_FALSE(button(bar, "Corner")->isEnabled());

    // Segment 0 joins nodes 0 and 1, so the added point becomes node 1 and the later ones move up,
    // making five nodes out of four.
    f.app.setSelectedSegment(SegmentRef(0, 0));
    press(button(bar, "Add point"));
    EXPECT_EQ(status(bar), "1 point picked");
    EXPECT_EQ(f.app.selectedNodes(), NodeRefs({{0, 1}}));
    EXPECT_TRUE(button(bar, "Smooth")->isEnabled());
    EXPECT_TRUE(button(bar, "Break")->isEnabled());
    EXPECT_EQ(PointEditing(f.app).pointEditPaths()[0].nodeCount(), 5);
}

TEST(PointBar, CloseJoinAndDone)
{
    BarFixture f;
    f.editLines();
    DesignBar bar(f.app, false);
    f.app.setSelectedNodes({{0, 0}, {0, 3}});
    press(button(bar, "Close"));
    // Closing also empties the pick, which is why the status goes back to the opening hint.
    EXPECT_TRUE(PointEditing(f.app).pointEditPaths()[0].closed);
    EXPECT_TRUE(f.app.selectedNodes().empty());
    EXPECT_EQ(status(bar), "Click a point or line. Drag to reshape.");

    f.app.setSelectedNodes({{1, 0}, {1, 1}});
    press(button(bar, "Join"));
    EXPECT_EQ(PointEditing(f.app).pointEditPaths().size(), 2u) << "two ends of a two-node line make no loop";

    press(button(bar, "Done"));
    EXPECT_FALSE(f.app.editingPointsID().has_value());
    EXPECT_EQ(bar.variant(), DesignTools::BarVariant::singleItem);
}

TEST(PointBar, EditPointsIsOfferedForWhatCanBeEdited)
{
    struct Case {
        const char* name;
        // A function rather than a list, because the items are made by the fixture and each case
        // builds its own.
        std::function<std::vector<JobItem>(const BarFixture&)> items;
        std::vector<std::size_t> selected;
        bool available;
    };
    const auto picture = [](const BarFixture& f) {
        JobItem made = f.item(0, 0, 10, 10);
        made.content = ImageContent{QByteArray("not decoded here"), {}};
        return made;
    };
    const auto text = [](const BarFixture& f) {
        JobItem made = f.item(0, 0, 10, 10);
        made.content = TextContent{QStringLiteral("Hi"), QStringLiteral("Helvetica")};
        return made;
    };
    // The two large shapes sit on either side of the limit: 20,000 points can still be edited, one
    // more cannot.
    const Case cases[] = {
        {"a shape", [](const BarFixture& f) { return std::vector{f.lines()}; }, {0}, true},
        {"nothing selected", [](const BarFixture& f) { return std::vector{f.lines()}; }, {}, false},
        {"two shapes", [](const BarFixture& f) { return std::vector{f.lines(), f.lines()}; }, {0, 1}, false},
        {"a picture", [&](const BarFixture& f) { return std::vector{picture(f)}; }, {0}, false},
        {"20 000 points", [](const BarFixture& f) { return std::vector{f.points(20000)}; }, {0}, true},
        {"20 001 points", [](const BarFixture& f) { return std::vector{f.points(20001)}; }, {0}, false},
        {"a text", [&](const BarFixture& f) { return std::vector{text(f)}; }, {0}, true},
    };
    for (const Case& c : cases) {
        BarFixture f;
        f.design(c.items(f));
        ItemIDs ids;
        for (const std::size_t index : c.selected)
            ids.insert(f.idAt(index));
        Selection(f.app).selectItems(ids);
        DesignToolStrip strip(f.app);
        DesignToolStrip::ToolButton* tool = strip.tool(QStringLiteral("Edit points"));
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->isEnabled(), c.available) << c.name;
        EXPECT_FALSE(tool->current()) << c.name;
        // Only a single selected shape goes on to the bar check. The text is left out here; its
        // button in the bar is pressed in the next test.
        if (c.selected.size() != 1 || !f.itemAt(0).isShape())
            continue;
        DesignBar bar(f.app, false);
        BarButton* entry = button(bar, "Edit points");
        ASSERT_NE(entry, nullptr) << c.name;
        // Above the limit the button is still in the bar, only disabled, as the check for null
        // before this shows.
        EXPECT_EQ(entry->isEnabled(), c.available) << c.name;
    }
}

TEST(PointBar, EditPointsStartsAndEndsEditingAndTurnsTextIntoAShape)
{
    BarFixture f;
    JobItem text = f.item(10, 10, 20, 10);
    text.content = TextContent{QStringLiteral("Hi"), QStringLiteral("Helvetica")};
    f.design({text});
    f.app.setSelection(f.idAt(0));
    DesignBar bar(f.app, false);
    BarButton* entry = button(bar, "Edit points");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->toolTip(), "Reshape the letters point by point (turns the text into a shape)");
    press(entry);
    // The text becomes a shape through shape work that has to finish before the item and the
    // editing state are read.
    f.finishShapeWork();
    EXPECT_TRUE(f.itemAt(0).isShape());
    EXPECT_EQ(f.app.editingPointsID(), f.idAt(0));
    EXPECT_EQ(bar.variant(), DesignTools::BarVariant::pointEditing);

    DesignToolStrip strip(f.app);
    DesignToolStrip::ToolButton* tool = strip.tool(QStringLiteral("Edit points"));
    EXPECT_TRUE(tool->current());
    EXPECT_TRUE(tool->isEnabled());
    tool->click();
    EXPECT_FALSE(f.app.editingPointsID().has_value());
    EXPECT_EQ(strip.currentTool(), "Select");
    // The item is already a shape by now, so editing starts at once and there is no shape work to
    // wait for.
    tool->click();
    EXPECT_EQ(f.app.editingPointsID(), f.idAt(0));
}

} // namespace
} // namespace kc
