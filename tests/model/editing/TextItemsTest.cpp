/*
 * Checks how a text item gets its name, how its box changes when its words or style change, and
 * which items count as point-editable shapes. The helpers build items directly, without an app,
 * and the tests pass them to the TextItems functions. Expected sizes are not written down as font
 * metrics: they are measured with the same Shapes functions from LaserCore and then scaled, so the
 * checks concern ratios between old and new outlines.
 */
#include "app/model/editing/TextItems.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kc {
namespace {

using namespace TextItems;

const QString sans = QStringLiteral("LiberationSans");

// The box size is given by the caller and has no tie to the natural size of the text, so a test
// chooses the scale it wants. The position is off the origin, so a result that loses x or y shows
// up.
JobItem textItem(const QString& name, const QString& text, double width, double height, TextStyle style = {})
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.content = TextContent{text, sans};
    item.x = 10;
    item.y = 20;
    item.width = width;
    item.height = height;
    item.textStyle = style;
    return item;
}

JobItem shapeItem(std::vector<Polyline> paths)
{
    JobItem item;
    item.content = ShapeContent{std::move(paths)};
    item.width = 10;
    item.height = 10;
    return item;
}

// A zigzag with exactly the asked number of points: line(3) gives (0,0), (1,1), (2,0).
Polyline line(std::size_t points)
{
    Polyline polyline;
    for (std::size_t i = 0; i < points; ++i)
        polyline.points.push_back({double(i), double(i % 2)});
    return polyline;
}

// Measures at font size 100. Only ratios matter to the callers: an item's height divided by this
// height is the scale at which its letters are drawn.
Rect styledBounds(const QString& text, const TextStyle& style)
{
    return Shapes::bounds(Shapes::styledText(text, sans, 100, style));
}

TEST(ItemName, TakesTheFirstLineTrimmedAndShortened)
{
    struct Case {
        QString text;
        QString name;
    };
    // Empty leading lines are skipped, but a first line made only of blanks ends the search and
    // gives the fallback "Text". The limit is 24 characters: a to x fits whole, while a to y is
    // cut and gets an ellipsis. In the row with the blank, the cut after 24 characters leaves "a
    // to w" plus a space, and that space is dropped before the ellipsis.
    const Case cases[] = {
        {"  Hello world  \nSecond line", "Hello world"},
        {"\n\nThird line\nFourth", "Third line"},
        {"", "Text"},
        {"   ", "Text"},
        {"   \nWords below", "Text"},
        {"\t\u3000\u00A0\u2003Name\u202F\t", "Name"},
        {"two  inner  blanks", "two  inner  blanks"},
        {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},
        {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwx\u2026"},
        {"abcdefghijklmnopqrstuvw yz", "abcdefghijklmnopqrstuvw\u2026"},
        {"\r\nAfter a CRLF", "After a CRLF"},
        {QString(24, u'é'), QString(24, u'é')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(itemName(c.text), c.name) << '"' << c.text.toStdString() << '"';
}

TEST(ItemName, SplitsAtEveryNewline)
{
    // Each separator is tried twice: between two words, where it must end the name, and in front
    // of one, where the empty line before it must be skipped.
    for (const char16_t newline : {u'\n', u'\v', u'\f', u'\r', u'\u0085', u'\u2028', u'\u2029'}) {
        const QString text = QStringLiteral("First") + QChar(newline) + QStringLiteral("Second");
        EXPECT_EQ(itemName(text), "First") << "U+" << std::hex << int(newline);
        EXPECT_EQ(itemName(QChar(newline) + QStringLiteral("Second")), "Second") << "U+" << std::hex << int(newline);
    }
}

TEST(ItemName, CountsCharactersAsTheReaderSeesThem)
{
    const QString accented = QStringLiteral("e\u0301");                                  // two code points
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // eight UTF-16 units

    // The limit counts visible characters. 24 families are 192 UTF-16 units and still pass uncut;
    // the 25th brings the ellipsis, and the cut falls between families, not inside one.
    EXPECT_EQ(itemName(accented.repeated(24)), accented.repeated(24));
    EXPECT_EQ(itemName(family.repeated(24)), family.repeated(24));
    EXPECT_EQ(itemName(family.repeated(25)), family.repeated(24) + QChar(0x2026));
}

TEST(UpdateTextItem, NameFollowsTheTextUnlessTheUserGaveOne)
{
    struct Case {
        QString name;
        QString expected;
    };
    // The old text would be named "Hello", so that name and the fallback "Text" both count as
    // automatic and are replaced. "Hello there" only begins like the automatic name, so it is kept
    // as the user's own.
    const Case cases[] = {
        {"Text", "Goodbye"},
        {"Hello", "Goodbye"},
        {"My sign", "My sign"},
        {"Hello there", "Hello there"},
    };
    for (const Case& c : cases) {
        JobItem item = textItem(c.name, "Hello\nworld", 50, 10);
        updateTextItem(item, std::nullopt, "Goodbye", sans);
        EXPECT_EQ(item.name, c.expected) << c.name.toStdString();
        EXPECT_EQ(item.content, ItemContent(TextContent{"Goodbye", sans}));
    }
}

TEST(UpdateTextItem, LeavesItemsThatAreNotTextAlone)
{
    JobItem item = shapeItem({line(3)});
    item.name = "Text";
    // The full copy lets the comparison catch a changed style, name or size, although a style and
    // a text are both passed in.
    const JobItem before = item;
    TextStyle curved;
    curved.curve = 90;
    updateTextItem(item, curved, "Hello", sans);
    EXPECT_EQ(item, before);
}

TEST(UpdateTextItem, StraightTextKeepsItsHeightAndTakesTheNewAspect)
{
    JobItem item = textItem("Text", "i", 5, 20);
    updateTextItem(item, std::nullopt, "WWW", sans);

    const Rect after = styledBounds("WWW", {});
    EXPECT_EQ(item.height, 20);
    // The height of 20 is fixed and the width follows from the new outline's aspect. The old width
    // of 5 plays no part, so an earlier sideways stretch is not carried over.
    EXPECT_NEAR(item.width, after.width * 20 / after.height, 1e-9);
    EXPECT_GT(item.width, 5 * 3);
    EXPECT_EQ(item.x, 10);
    EXPECT_EQ(item.y, 20);
}

TEST(UpdateTextItem, CurvedTextScalesBothSidesByTheOldLettersScale)
{
    TextStyle curved;
    curved.curve = 120;
    JobItem item = textItem("Text", "arc", 40, 12, curved);
    updateTextItem(item, std::nullopt, "a longer arc", sans);

    // The scale comes from the heights alone: the box height of 12 over the natural height of the
    // old curved letters. The old width of 40 is not used.
    const double scale = 12 / styledBounds("arc", curved).height;
    const Rect after = styledBounds("a longer arc", curved);
    EXPECT_NEAR(item.width, after.width * scale, 1e-9);
    EXPECT_NEAR(item.height, after.height * scale, 1e-9);
    EXPECT_NE(item.height, 12) << "the longer text bends further, so its height changes";
}

TEST(UpdateTextItem, CurvingStraightTextScalesByTheStraightLetters)
{
    JobItem item = textItem("Text", "bend", 40, 12);
    TextStyle curved;
    curved.curve = -90;
    updateTextItem(item, curved, "bend", sans);

    // The old letters are measured in the old, straight style. Measuring them curved would mix the
    // height of the bend into the scale and change the letter size.
    const double scale = 12 / styledBounds("bend", {}).height;
    const Rect after = styledBounds("bend", curved);
    EXPECT_EQ(item.textStyle, curved);
    EXPECT_NEAR(item.width, after.width * scale, 1e-9);
    EXPECT_NEAR(item.height, after.height * scale, 1e-9);
}

TEST(UpdateTextItem, EmptyTextIsMeasuredAsASpace)
{
    TextStyle underlined;
    underlined.underline = true; // a space alone has no outline; its underline has one
    JobItem item = textItem("Text", "Wide words", 80, 10, underlined);
    updateTextItem(item, std::nullopt, "", sans);

    const Rect space = styledBounds(" ", underlined);
    ASSERT_FALSE(space.isNull());
    EXPECT_GT(item.width, 0);
    EXPECT_NEAR(item.width, space.width * 10 / space.height, 1e-9);
    EXPECT_EQ(item.name, "Text");

    // Without the underline a space has no outline, so no aspect can be computed and the box must
    // stay as it was instead of collapsing.
    JobItem plain = textItem("Text", "Wide words", 80, 10);
    updateTextItem(plain, std::nullopt, "", sans);
    EXPECT_EQ(plain.width, 80) << "nothing to measure keeps the box";
    EXPECT_EQ(plain.height, 10);
}

// The path is a half circle of radius 50 in 21 points, from (0,0) over (50,50) to (100,0).
TextStyle alongArc(double fontSize)
{
    TextPath path;
    for (int i = 0; i <= 20; ++i) {
        const double angle = M_PI * i / 20;
        path.path.points.push_back({50 - 50 * std::cos(angle), 50 * std::sin(angle)});
    }
    path.fontSize = fontSize;
    TextStyle style;
    style.onPath = path;
    return style;
}

TEST(UpdateTextItem, TextAlongAPathMovesAndResizesWithItsOutline)
{
    const TextStyle style = alongArc(8);
    const Rect before = Shapes::bounds(Shapes::textAlongPath("Hi", sans, style));
    const Rect after = Shapes::bounds(Shapes::textAlongPath("Hello there", sans, style));
    // The box is twice the natural size, so the scale is 2. Text on a path also has to move: the
    // offset between the corners of the old and new outlines is doubled and added to the old
    // position.
    JobItem item = textItem("Text", "Hi", before.width * 2, before.height * 2, style);
    updateTextItem(item, std::nullopt, "Hello there", sans);

    EXPECT_NEAR(item.x, 10 + (after.minX() - before.minX()) * 2, 1e-9);
    EXPECT_NEAR(item.y, 20 + (after.minY() - before.minY()) * 2, 1e-9);
    EXPECT_NEAR(item.width, after.width * 2, 1e-9);
    EXPECT_NEAR(item.height, after.height * 2, 1e-9);
}

TEST(PathTextFontSize, ScalesThePathsSizeByTheBoxStretch)
{
    const TextStyle style = alongArc(8);
    const Rect bounds = Shapes::bounds(Shapes::textAlongPath("Hello", sans, style));
    ASSERT_GT(bounds.width, 0);

    struct Case {
        const char* what;
        double width;
        double height;
        double size;
    };
    // The stretch is the geometric mean of both sides: 4 times the width at the same height gives
    // the square root of 4, so 8 becomes 16. A box without width has no usable stretch and falls
    // back to the path's own size.
    const Case cases[] = {
        {"natural size", bounds.width, bounds.height, 8},
        {"twice as large", bounds.width * 2, bounds.height * 2, 16},
        {"stretched one way", bounds.width * 4, bounds.height, 16},
        {"no width", 0, bounds.height, 8},
    };
    for (const Case& c : cases) {
        const JobItem item = textItem("Hello", "Hello", c.width, c.height, style);
        ASSERT_TRUE(pathTextFontSize(item)) << c.what;
        EXPECT_NEAR(*pathTextFontSize(item), c.size, 1e-9) << c.what;
    }

    EXPECT_EQ(pathTextFontSize(textItem("Hello", "Hello", 10, 10)), std::nullopt) << "straight text";
    JobItem shape = shapeItem({line(3)});
    shape.textStyle = style;
    EXPECT_EQ(pathTextFontSize(shape), std::nullopt) << "not text";
    // Empty text on a path still has a size, the path's own 8; nullopt is kept for items that are
    // not text on a path.
    EXPECT_EQ(pathTextFontSize(textItem("", "", 10, 10, style)), 8) << "no outline to measure";
}

TEST(LongestPath, PicksTheLongestWithTheClosingSegmentCounted)
{
    // Open, the square measures 30; closed, its last side makes it 40. The two-point line also
    // measures 30, which sets up the tie, and each pair is tried in both orders so that position
    // alone cannot decide an unequal pair.
    const std::vector<Point2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Polyline open{square, false};
    const Polyline closed{square, true};
    const Polyline sameAsOpen{{{0, 0}, {30, 0}}, false};

    EXPECT_EQ(longestPath({open, closed}), closed);
    EXPECT_EQ(longestPath({closed, open}), closed);
    EXPECT_EQ(longestPath({open, sameAsOpen}), open) << "the first of equally long ones";
    EXPECT_EQ(longestPath({sameAsOpen, open}), sameAsOpen);
    EXPECT_EQ(longestPath({Polyline{{{5, 5}}, true}}), (Polyline{{{5, 5}}, true})) << "a lone point still counts";
    EXPECT_EQ(longestPath({}), std::nullopt);
}

TEST(CanEditPoints, OnlyShapesOfAtMostTwentyThousandPoints)
{
    // This item has shape content but carries a path style, which alone is enough to refuse point
    // editing.
    JobItem onPath = shapeItem({line(4)});
    onPath.textStyle = alongArc(8);
    JobItem picture;
    picture.content = ImageContent{QByteArray("png"), {}};

    struct Case {
        const char* what;
        JobItem item;
        bool editable;
        std::size_t nodes;
    };
    // The limit applies to the sum over all outlines: 12000 + 8000 is allowed, one more is not.
    // The node count is independent of that answer, so the refused shape on a path still reports
    // its 4 points, while text and pictures report 0.
    const Case cases[] = {
        {"20000 points", shapeItem({line(12000), line(8000)}), true, 20000},
        {"20001 points", shapeItem({line(12000), line(8001)}), false, 20001},
        {"no outlines", shapeItem({}), true, 0},
        {"a shape laid out as text along a path", onPath, false, 4},
        {"text", textItem("Text", "Hello", 10, 10), false, 0},
        {"a picture", picture, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canEditPoints(c.item), c.editable) << c.what;
        EXPECT_EQ(nodeCount(c.item), c.nodes) << c.what;
    }
}

} // namespace
} // namespace kc
