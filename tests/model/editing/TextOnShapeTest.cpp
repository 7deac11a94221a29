/*
 * Runs the commands that lay a text along another item, take it off again, adjust it there and
 * weld its letters. Each test prepares a document and a selection in the app fixture, calls a
 * command, and reads the result back from the document. The commands find their items through the
 * selection, so it must be set first. The clock is moved on between edits where undo steps are
 * counted, so that each edit is expected as a step of its own.
 */
#include "app/model/editing/TextOnShape.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"
#include "app/model/core/ShapeFollowing.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/BurnModes.h"
#include "app/model/editing/PenDrawing.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextItems.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;

// Starts from an empty design, so the text is item 0 and the circle item 1; anything a test adds
// afterwards is item 2.
struct TextFixture : EditingFixture {
    // A 15 mm tall text, then a 30 mm circle at (10, 10).
    TextFixture(const QString& text = QStringLiteral("Hello"))
    {
        design({});
        AddCommands(app).addText(text, 100, 150);
        AddCommands(app).addShape(QStringLiteral("ellipse"));
        clock.advance(std::chrono::seconds(1));
    }

    const JobItem& text() const { return itemAt(0); }
    const JobItem& shape() const { return itemAt(1); }

    void selectBoth() { Selection(app).selectItems(ids({0, 1})); }

    void putOn()
    {
        selectBoth();
        TextOnShape(app).putTextOnShape();
    }

    // Only valid while the text lies on a path: for straight text the optional is empty and must
    // not be dereferenced.
    double shownSize() const { return *TextItems::pathTextFontSize(text()); }
};

TEST(TextOnShape, PairsAreATextAndAnotherItemThatIsNoPicture)
{
    EditingFixture f;
    JobItem text = f.item(0, 0, 10, 10, std::nullopt, "Text");
    text.content = TextContent{QStringLiteral("A"), AddCommands::textFont};
    JobItem second = text;
    second.id = QUuid::createUuid();
    JobItem picture = f.item(0, 0, 10, 10);
    picture.content = ImageContent{};
    const JobItem shape = f.item(0, 0, 10, 10);

    struct Case {
        const char* name;
        std::vector<JobItem> items;
        std::optional<std::pair<QUuid, QUuid>> pair;
    };
    // The text comes first in the pair whatever the document order, as the first row shows by
    // listing the shape before it. With two texts the earlier one in the document is the text and
    // the later one serves as the shape. Exactly two items must be selected.
    const Case cases[] = {
        {"text and shape", {shape, text}, std::pair(text.id, shape.id)},
        {"two texts", {second, text}, std::pair(second.id, text.id)},
        {"text and picture", {text, picture}, std::nullopt},
        {"two shapes", {shape, f.item(1, 1, 1, 1)}, std::nullopt},
        {"three items", {text, shape, f.item(1, 1, 1, 1)}, std::nullopt},
        {"one text", {text}, std::nullopt},
    };
    for (const Case& c : cases) {
        f.design(c.items);
        ItemIDs all;
        for (const JobItem& item : c.items)
            all.insert(item.id);
        Selection(f.app).selectItems(all);
        const auto pair = TextOnShape::textAndShapeInSelection(f.app);
        ASSERT_EQ(pair.has_value(), c.pair.has_value()) << c.name;
        if (pair) {
            EXPECT_EQ(pair->first.id, c.pair->first) << c.name;
            EXPECT_EQ(pair->second.id, c.pair->second) << c.name;
        }
    }
}

TEST(TextOnShape, TextGoesRoundACircleAndStaysThere)
{
    TextFixture f;
    const QUuid circleGroup = QUuid::createUuid();
    Document grouped = f.app.document();
    // Only the circle is grouped beforehand, so the text can have this group afterwards only by
    // taking it over from the circle.
    grouped.items[1].groupID = circleGroup;
    f.app.setDocument(grouped);
    f.clock.advance(std::chrono::seconds(1));
    const JobItem circle = f.shape();
    const std::size_t steps = f.undoSteps();

    f.putOn();

    const TextPath& path = *f.text().textStyle.onPath;
    EXPECT_EQ(path.shapeID, circle.id);
    EXPECT_EQ(path.align, 0.5);
    EXPECT_EQ(path.side, 1);
    EXPECT_EQ(path.reversed, std::nullopt);
    EXPECT_TRUE(path.path.closed);
    // Path size and shown size agree, which means the new box is not stretched against the
    // outline.
    EXPECT_NEAR(path.fontSize, f.shownSize(), 1e-9);
    EXPECT_EQ(f.text().groupID, circleGroup);
    EXPECT_EQ(f.shape().groupID, circleGroup);
    EXPECT_EQ(f.shape().layerID, circle.layerID) << "the circle still burns";
    EXPECT_EQ(f.app.selection(), f.text().id);
    EXPECT_EQ(f.undoSteps(), steps + 1);
    // Nothing is left for followShapes to change, so the command's own layout matches the one
    // computed when shapes move.
    EXPECT_EQ(ShapeFollowing::followShapes(f.app.document()), std::nullopt) << "laid out as the model would";

    // Moving the circle carries the text along in the same step.
    f.clock.advance(std::chrono::seconds(1));
    // The frame is copied before the move, because the text itself is about to change. Only the
    // circle is shifted below; the text's 40 mm come from the model, and the undo count rises by
    // one for both.
    const Rect before = f.text().frame();
    Document moved = f.app.document();
    moved.items[1].x += 40;
    f.app.setDocument(moved);
    EXPECT_NEAR(f.text().x, before.x + 40, 1e-6);
    EXPECT_EQ(f.undoSteps(), steps + 2);
}

TEST(TextOnShape, TextKeepsItsStraightHeightOnItsFirstPath)
{
    TextFixture f;
    // 15 mm tall letters: the font size that makes them so.
    const JobItem& text = f.text();
    const auto& content = std::get<TextContent>(text.content);
    const Rect measured = Shapes::bounds(Shapes::styledText(content.text, content.fontName, 100, text.textStyle));
    // Heights grow in proportion to the font size. If the letters measured 75 at size 100, a
    // height of 15 would need 15 * 100 / 75 = 20. This must be computed before putOn, which
    // replaces the straight style.
    const double expected = 15 * 100 / measured.height;
    f.putOn();
    EXPECT_NEAR(f.text().textStyle.onPath->fontSize, expected, 1e-9);
}

TEST(TextOnShape, ALineDrawnRightToLeftReadsTheRightWayAndBecomesAGuide)
{
    TextFixture f;
    PenDrawing pen(f.app);
    f.app.setPenPoints(PenPoints{});
    // The first point is on the right, at x 300, and the second on the left, at x 60. Text
    // following the points in that order would run backwards, hence the reversed flag expected
    // below.
    pen.addPenPoint(Point2(300, 110), 0);
    pen.addPenPoint(Point2(60, 100), 0);
    pen.finishPen(false);
    f.clock.advance(std::chrono::seconds(1));
    ASSERT_EQ(f.app.document().items.size(), 3u);
    // Makes sure item 2 really is the pen line before it is selected as the shape.
    ASSERT_TRUE(f.itemAt(2).pen);
    Selection(f.app).selectItems(f.ids({0, 2}));

    TextOnShape(f.app).putTextOnShape();

    EXPECT_EQ(f.text().textStyle.onPath->reversed, std::optional<bool>(true));
    const Layer* layer = f.app.document().findLayer(f.itemAt(2).layerID);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->name, QStringLiteral("Guide"));
    // A guide layer is switched off, so the line carries the text without being burned itself.
    EXPECT_FALSE(layer->enabled);
    EXPECT_EQ(BurnModes::burnAs(f.app.document(), f.shape()), BurnAs::cut) << "the circle was not involved";
    EXPECT_EQ(ShapeFollowing::followShapes(f.app.document()), std::nullopt);
}

TEST(TextOnShape, TextMovedToAnotherShapeKeepsTheSizeItShowed)
{
    TextFixture f;
    f.putOn();
    // The box stretched: the letters show larger than the path's own size.
    Document stretched = f.app.document();
    stretched.items[0].width *= 1.5;
    stretched.items[0].height *= 1.5;
    f.app.setDocument(stretched);
    // Both sides grew by 1.5, so the shown size is 1.5 times the size stored in the path. The new
    // path must store this larger value, or the letters would shrink on moving.
    const double shown = f.shownSize();
    AddCommands(f.app).addShape(QStringLiteral("rectangle"));
    Selection(f.app).selectItems(f.ids({0, 2}));

    TextOnShape(f.app).putTextOnShape();

    EXPECT_EQ(f.text().textStyle.onPath->shapeID, f.idAt(2));
    EXPECT_NEAR(f.text().textStyle.onPath->fontSize, shown, 1e-9);
}

TEST(TextOnShape, TakingTextOffKeepsItsPlaceAndSize)
{
    TextFixture f;
    f.putOn();
    // A copy, so the state on the path can still be compared after the command has changed the
    // item. putOn left the text selected, which is what the command works on.
    const JobItem onPath = f.text();
    const double shown = f.shownSize();

    TextOnShape(f.app).takeTextOffShape();

    const JobItem& text = f.text();
    EXPECT_EQ(text.textStyle.onPath, std::nullopt);
    EXPECT_EQ(text.x, onPath.x);
    EXPECT_EQ(text.y, onPath.y);
    const auto& content = std::get<TextContent>(text.content);
    // Measured at the shown size directly, not at 100, because the straight letters should come
    // out at the size they had on the path.
    const Rect straight = Shapes::bounds(Shapes::styledText(content.text, content.fontName, shown, text.textStyle));
    EXPECT_NEAR(text.width, straight.width, 1e-9);
    EXPECT_NEAR(text.height, straight.height, 1e-9);
    EXPECT_EQ(f.shape().groupID, onPath.groupID) << "the shape keeps its group";
}

TEST(TextOnShape, AlignAndSideMoveOnlyThatOnThePath)
{
    TextFixture f;
    f.putOn();
    const TextPath before = *f.text().textStyle.onPath;
    const double shown = f.shownSize();

    // A nullopt argument leaves that setting alone. The expected value is carried on into the
    // second call, so the align of 0.2 must survive the change of side.
    TextOnShape(f.app).setTextOnPath(0.2, std::nullopt);
    TextPath expected = before;
    expected.align = 0.2;
    EXPECT_EQ(*f.text().textStyle.onPath, expected);
    EXPECT_NEAR(f.shownSize(), shown, 1e-6);

    TextOnShape(f.app).setTextOnPath(std::nullopt, -1);
    expected.side = -1;
    EXPECT_EQ(*f.text().textStyle.onPath, expected);
    EXPECT_NEAR(f.shownSize(), shown, 1e-6);
}

TEST(TextOnShape, EmptyTextIsMeasuredAsABlank)
{
    TextFixture f(QString{});
    Document emptied = f.app.document();
    // Clears the content explicitly, so the case rests on an empty string whatever addText stored.
    std::get<TextContent>(emptied.items[0].content).text.clear();
    f.app.setDocument(emptied);
    const Rect blank = Shapes::bounds(Shapes::styledText(QStringLiteral(" "), AddCommands::textFont, 100, TextStyle()));
    f.putOn();
    // Whether a blank has an outline depends on the font, so both outcomes are covered. Without
    // one there is no height to divide by and the text stays off the path; with one, the 15 mm box
    // height is divided by the blank's height.
    if (blank.isNull()) {
        EXPECT_EQ(f.text().textStyle.onPath, std::nullopt) << "a blank without outline cannot be measured";
    } else {
        ASSERT_TRUE(f.text().textStyle.onPath);
        EXPECT_NEAR(f.text().textStyle.onPath->fontSize, 15 * 100 / blank.height, 1e-9);
    }
}

TEST(TextOnShape, WeldingTurnsTheTextIntoOneShape)
{
    TextFixture f(QStringLiteral("II"));
    Document struck = f.app.document();
    struck.items[0].rotation = 30;
    struck.items[0].textStyle.strikethrough = true; // the bar joins the two letters
    f.app.setDocument(struck);
    f.app.setSelection(f.idAt(0));
    const JobItem text = f.text();

    TextOnShape(f.app).weldTextLetters();
    // Has to run before the result is read; the expectations below describe the document after the
    // shape work is finished.
    f.finishShapeWork();

    const JobItem& welded = f.text();
    EXPECT_EQ(welded.id, text.id);
    EXPECT_TRUE(welded.isShape());
    EXPECT_EQ(welded.name, text.name + QStringLiteral(" (welded)"));
    EXPECT_EQ(welded.rotation, 30);
    EXPECT_EQ(welded.layerID, text.layerID);
    // Two separate letters would leave two outlines. The bar overlaps both, so their union is a
    // single one.
    EXPECT_EQ(std::get<ShapeContent>(welded.content).paths.size(), 1u) << "the letters became one outline";
}

TEST(TextOnShape, WeldingBlankTextChangesNothing)
{
    TextFixture f(QStringLiteral("   "));
    f.app.setSelection(f.idAt(0));
    const Document before = f.app.document();
    TextOnShape(f.app).weldTextLetters();
    f.finishShapeWork();
    // Comparing whole documents also catches a text that was renamed or turned into an empty
    // shape.
    EXPECT_EQ(f.app.document(), before);
}

} // namespace
} // namespace kc
