// The Shape menu's weld, subtract, intersect, break apart, simplify, select same layer and text
// to shape, and the design bar's flips, lining up and choice of content.
#include "app/model/editing/ShapeOperations.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/vector/BreakApart.h"
#include "LaserCore/vector/PathOps.h"
#include "app/model/core/FeatureHooks.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/DesignTools.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"
#include "LaserCore/base/WorkerThreads.h"
#include "LaserCore/document/DocumentJson.h"
#include "app/model/editing/StackedSheets.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/PoolHold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kc {
namespace {

using test::EditingFixture;

// A closed outline of `count` points on a circle, so that none of them can go.
std::vector<Polyline> polygon(int count)
{
    // The points sit on a circle of radius 0.5 around (0.5, 0.5), so the outline fills the 0..1
    // square; a count of 4 gives (1, 0.5), (0.5, 1), (0, 0.5), (0.5, 0). The loop stops short of a
    // full turn, so the first point is not repeated and `closed` alone joins the ends.
    Polyline line;
    line.closed = true;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * std::numbers::pi * i / count;
        line.points.push_back({0.5 + 0.5 * std::cos(angle), 0.5 + 0.5 * std::sin(angle)});
    }
    return {line};
}

// A unit square (0..1) with a hole in the middle, moved by `dx` in unit coordinates.
std::vector<Polyline> ring(double dx = 0)
{
    // The hole runs the opposite way round to the outer square, so the two signed areas have
    // opposite signs. With a `dx` of 2 the outer square spans 2..3 and leaves a gap of 1 to a ring
    // at 0.
    return {Polyline{{{dx + 0, 0}, {dx + 1, 0}, {dx + 1, 1}, {dx + 0, 1}}, true},
            Polyline{{{dx + 0.25, 0.75}, {dx + 0.75, 0.75}, {dx + 0.75, 0.25}, {dx + 0.25, 0.25}}, true}};
}

// Each test, and each case inside a loop, makes its own fixture, so document, selection, console
// and undo steps start fresh. The hooks are installed in the constructor, before a test puts a
// design in place.
struct ShapeMenuFixture : EditingFixture {
    ShapeMenuFixture() { FeatureHooks::install(app); }

    QUuid layer() const { return Document::defaultLayers().front().id; }

    JobItem shape(double x, double y, double width, double height, const QString& name,
                  std::vector<Polyline> outlines = Shapes::rectangle(1, 1)) const
    {
        JobItem made = item(x, y, width, height, std::nullopt, name);
        made.content = ShapeContent{std::move(outlines)};
        return made;
    }

    // The indices are places in the document at the time of the call. An operation that replaces
    // items shifts the places, so a later call with the same numbers may pick others.
    void select(std::initializer_list<std::size_t> indices) { Selection(app).selectItems(ids(indices)); }
    ShapeOperations ops() { return ShapeOperations(app); }
    // An empty console must be caught first, because `back()` on an empty container is undefined.
    QString lastLine() const { return app.console().empty() ? QString() : app.console().back().text; }

    // The names come in document order, so comparing the whole list checks the places of the items
    // as well as which ones are left.
    std::vector<QString> names() const
    {
        std::vector<QString> made;
        for (const JobItem& it : app.document().items)
            made.push_back(it.name);
        return made;
    }
};

TEST(ShapeMenuOperations, WeldingTwoApartShapesGivesOneItemSpanningBoth)
{
    ShapeMenuFixture f;
    // The squares span 0..10 by 0..10 and 50..60 by 20..30, so the box around both is 60 wide and
    // 30 high, starting at x 0.
    f.design({f.shape(0, 0, 10, 10, "a"), f.shape(50, 20, 10, 10, "b")});
    f.select({0, 1});
    ASSERT_TRUE(ShapeOperations::canCombine(f.app));
    f.ops().weldSelection();
    // The operation hands its work to a job, so the document may be compared only once that job
    // has been brought to its end.
    f.finishShapeWork();
    ASSERT_EQ(f.app.document().items.size(), 1u);
    const JobItem& welded = f.itemAt(0);
    EXPECT_EQ(welded.name, "a welded");
    // The squares don't touch, so the union keeps two outlines inside one item. That is also why
    // the result can be broken apart again into two pieces.
    EXPECT_EQ(ShapeOperations::outlines(welded).size(), 2u);
    EXPECT_NEAR(welded.x, 0, 1e-9);
    EXPECT_NEAR(welded.width, 60, 1e-9);
    EXPECT_NEAR(welded.height, 30, 1e-9);
    EXPECT_EQ(f.app.selection(), welded.id);
    EXPECT_TRUE(ShapeOperations::fallsApart(welded));
    EXPECT_EQ(Shapes::breakApart(ShapeOperations::outlines(welded)).size(), 2u);
}

TEST(ShapeMenuOperations, ARotatedOperandGivesAnUprightResultKeepingTheTurnedShape)
{
    struct Case {
        const char* name;
        // A pointer to the member function lets one loop run all three operations over the same
        // pair of items.
        void (ShapeOperations::*run)();
        double area; // of the result, mm²
    };
    // A 20 mm square turned 45° over a 100 mm square: the diamond stands inside it.
    const Case cases[] = {
        {"weld", &ShapeOperations::weldSelection, 10000},
        {"subtract", &ShapeOperations::subtractSelection, 10000 - 400},
        {"intersect", &ShapeOperations::intersectSelection, 400},
    };
    for (const Case& c : cases) {
        ShapeMenuFixture f;
        JobItem turned = f.shape(40, 40, 20, 20, "turned");
        turned.rotation = 45;
        f.design({f.shape(0, 0, 100, 100, "base"), turned});
        f.select({0, 1});
        (f.ops().*c.run)();
        f.finishShapeWork();
        ASSERT_EQ(f.app.document().items.size(), 1u) << c.name;
        const JobItem& result = f.itemAt(0);
        // The turn has to be worked into the outline itself: a result that kept 45 here as well
        // would be turned twice.
        EXPECT_EQ(result.rotation, 0) << c.name;
        // Taking absolute values makes the sum independent of the direction in which an outline
        // runs, but it also adds holes instead of taking them off.
        double area = 0;
        for (const Polyline& outline : ShapeOperations::outlines(result))
            area += std::abs(PathOps::signedArea(outline));
        // The sum for subtract is 10000 + 400 = 10400, and 20000 - 10400 gives the 9600 that is
        // really left.
        if (std::string(c.name) == "subtract")
            area = 2 * 10000 - area; // the outer square plus its diamond hole
        EXPECT_NEAR(area, c.area, 1e-2) << c.name;
        if (std::string(c.name) == "intersect") {
            // The upright box of the diamond runs from corner to corner, so its width is the
            // diagonal of the 20 mm square, about 28.28, and not 20.
            EXPECT_NEAR(result.width, 20 * std::sqrt(2.0), 1e-4) << "the diamond's corners";
        }
    }
}

TEST(ShapeMenuOperations, ResultsThatLeaveNothingKeepEveryItem)
{
    struct Case {
        const char* name;
        void (ShapeOperations::*run)();
        // The items are built by a function because `shape()` needs the fixture, which is made
        // anew for each case. The lambdas capture nothing, so they convert to this plain function
        // pointer.
        std::vector<JobItem> (*items)(const ShapeMenuFixture&);
        const char* error;
    };
    // Subtract takes the second item from the first: the base spans 10..20 and lies wholly under
    // the cover at 0..50. In the other case the squares span 0..10 and 50..60 in x, so they share
    // nothing.
    const Case cases[] = {
        {"subtract covering all", &ShapeOperations::subtractSelection,
         [](const ShapeMenuFixture& f) {
             return std::vector{f.shape(10, 10, 10, 10, "base"), f.shape(0, 0, 50, 50, "cover")};
         },
         "That left nothing to keep."},
        {"intersect apart", &ShapeOperations::intersectSelection,
         [](const ShapeMenuFixture& f) {
             return std::vector{f.shape(0, 0, 10, 10, "a"), f.shape(50, 0, 10, 10, "b")};
         },
         "Those shapes don't overlap."},
    };
    for (const Case& c : cases) {
        ShapeMenuFixture f;
        f.design(c.items(f));
        f.select({0, 1});
        // The document is kept as a full copy, so any changed field shows up. The undo steps are
        // counted apart from it, since a failed operation must not leave a step that undoes
        // nothing.
        const Document before = f.app.document();
        const std::size_t steps = f.undoSteps();
        (f.ops().*c.run)();
        f.finishShapeWork();
        EXPECT_EQ(f.app.lastError(), c.error) << c.name;
        EXPECT_EQ(f.app.document(), before) << c.name;
        EXPECT_EQ(f.undoSteps(), steps) << c.name;
    }
}

TEST(ShapeMenuOperations, FewerThanTwoOperandsCombineNothing)
{
    ShapeMenuFixture f;
    JobItem picture = f.shape(0, 0, 10, 10, "photo");
    // A picture is no operand for these operations, so only one of the two selected items counts,
    // which is one too few.
    picture.content = ImageContent{QByteArray("not decoded here"), {}};
    f.design({f.shape(0, 0, 10, 10, "a"), picture});
    f.select({0, 1});
    EXPECT_FALSE(ShapeOperations::canCombine(f.app));
    const Document before = f.app.document();
    // The operations are called although `canCombine()` said no, so they have to refuse by
    // themselves. They do so silently: no error is set, unlike when two valid operands leave
    // nothing.
    f.ops().weldSelection();
    f.finishShapeWork();
    f.ops().subtractSelection();
    f.finishShapeWork();
    f.ops().intersectSelection();
    f.finishShapeWork();
    EXPECT_EQ(f.app.document(), before);
    EXPECT_FALSE(f.app.lastError().has_value());
}

TEST(ShapeMenuOperations, ResultsTakeTheLowestReplacedPlaceAndGroupNamesArePruned)
{
    // The result carries the first operand's group: a group only the other operand was in loses
    // its name, one the first was in keeps it.
    struct Case {
        const char* name;
        bool firstGrouped;
    };
    for (const Case& c : {Case{"second grouped", false}, Case{"first grouped", true}}) {
        ShapeMenuFixture f;
        const QUuid group = QUuid::createUuid();
        JobItem b = f.shape(10, 0, 5, 5, "b");
        // The conditional yields the chosen item itself, not a copy, so the group lands on `b` or
        // `d`. It must be set before `design()` is given the items.
        JobItem d = f.shape(12, 2, 5, 5, "d");
        (c.firstGrouped ? b : d).groupID = group;
        f.design({f.shape(40, 0, 5, 5, "a"), b, f.shape(60, 0, 5, 5, "c"), d});
        // The name is set on a copy of the document, which is then put back whole.
        Document named = f.app.document();
        named.setGroupName(QStringLiteral("Pair"), group);
        f.app.setDocument(named);
        // Places 1 and 3 are "b" and "d", with "c" between them. The result takes place 1, the
        // lower one, so "c" moves up from being third of four to last of three.
        f.select({1, 3});
        f.ops().weldSelection();
        f.finishShapeWork();
        EXPECT_EQ(f.names(), (std::vector<QString>{"a", "b welded", "c"})) << c.name;
        EXPECT_EQ(f.app.document().groupName(group).has_value(), c.firstGrouped) << c.name;
        EXPECT_EQ(f.itemAt(1).groupID.has_value(), c.firstGrouped) << c.name;
    }
}

TEST(ShapeMenuOperations, BreakingApart)
{
    struct Case {
        const char* name;
        std::vector<Polyline> outlines;
        std::vector<QString> after;
        const char* line; // nothing: no line
    };
    // The second ring is moved by 2, so it spans 2..3 and stays clear of the first. That makes
    // four outlines but only two pieces, as each hole belongs to the square around it.
    std::vector<Polyline> twoRings = ring(0);
    for (const Polyline& outline : ring(2))
        twoRings.push_back(outline);
    const Case cases[] = {
        {"a ring stays", ring(), {"Rings"}, nullptr},
        {"two rings", twoRings, {"Rings 1", "Rings 2"}, "Broke into 2 pieces."},
    };
    for (const Case& c : cases) {
        ShapeMenuFixture f;
        f.design({f.shape(0, 0, 30, 10, "Rings", c.outlines)});
        f.select({0});
        const Document before = f.app.document();
        // A missing line doubles as the sign that nothing may happen, so the rule must answer yes
        // exactly for the cases that expect a console line.
        EXPECT_EQ(ShapeOperations::canBreakApart(f.app), c.line != nullptr) << c.name;
        f.ops().breakApartSelection();
        f.finishShapeWork();
        EXPECT_EQ(f.names(), c.after) << c.name;
        if (c.line) {
            EXPECT_EQ(f.lastLine(), c.line) << c.name;
            EXPECT_EQ(Selection::selectedIDs(f.app).size(), 2u) << c.name;
            // Each piece keeps its hole.
            EXPECT_EQ(ShapeOperations::outlines(f.itemAt(0)).size(), 2u) << c.name;
        } else {
            EXPECT_EQ(f.app.document(), before) << c.name;
            EXPECT_TRUE(f.app.console().empty()) << c.name;
        }
    }
}

TEST(ShapeMenuOperations, SimplifyCountsOnlyWhatItReplaced)
{
    ShapeMenuFixture f;
    // A square whose edges hold many points in a line, and a plain square with nothing to drop.
    Polyline busy;
    busy.closed = true;
    // Each side stops at 0.9 of its length and the next side starts on the corner, so the 40
    // points hold every corner once and no duplicates.
    for (int i = 0; i < 10; ++i)
        busy.points.push_back({i / 10.0, 0});
    for (int i = 0; i < 10; ++i)
        busy.points.push_back({1, i / 10.0});
    for (int i = 0; i < 10; ++i)
        busy.points.push_back({1 - i / 10.0, 1});
    for (int i = 0; i < 10; ++i)
        busy.points.push_back({0, 1 - i / 10.0});
    f.design({f.shape(0, 0, 20, 20, "busy", {busy}), f.shape(30, 0, 20, 20, "plain")});
    const QUuid busyID = f.idAt(0);
    const JobItem plain = f.itemAt(1);
    const std::size_t had = ShapeOperations::pointCount(f.itemAt(0));
    f.select({0, 1});
    f.ops().simplifySelection();
    f.finishShapeWork();
    EXPECT_EQ(f.itemAt(0).id, busyID) << "simplify keeps the identifier";
    EXPECT_EQ(f.itemAt(0).name, "busy");
    // The plain square was selected too, yet it must come through unchanged, and its points must
    // not be part of the two numbers in the console line.
    EXPECT_EQ(f.itemAt(1), plain);
    const std::size_t has = ShapeOperations::pointCount(f.itemAt(0));
    EXPECT_LT(has, had);
    EXPECT_EQ(f.lastLine(), QStringLiteral("Simplified: %1 points down to %2.").arg(had).arg(has));

    // Nothing more to drop: nothing changes and nothing is said.
    const std::size_t lines = f.app.console().size();
    const Document before = f.app.document();
    f.select({0, 1});
    f.ops().simplifySelection();
    f.finishShapeWork();
    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(f.app.console().size(), lines);
}

TEST(ShapeMenuOperations, SimplifyIsOfferedAboveFortyPoints)
{
    // The outline's points as the burn sees them; find the polygons that hold 40 and 41.
    for (const std::size_t points : {std::size_t{40}, std::size_t{41}}) {
        ShapeMenuFixture f;
        // The number of sides is searched for, since the counted points need not equal the corners
        // of the polygon. The search stops at the first count that reaches the target, and the
        // assertion below makes sure that it was hit exactly and not jumped over.
        int sides = 3;
        while (ShapeOperations::pointCount(f.shape(0, 0, 20, 20, "p", polygon(sides))) < points)
            ++sides;
        f.design({f.shape(0, 0, 20, 20, "p", polygon(sides))});
        ASSERT_EQ(ShapeOperations::pointCount(f.itemAt(0)), points);
        f.select({0});
        EXPECT_EQ(ShapeOperations::canSimplify(f.app), points == 41) << points;
    }
    // With no items and no selection there is nothing to simplify, so the rule must answer no.
    ShapeMenuFixture none;
    EXPECT_FALSE(ShapeOperations::canSimplify(none.app));
}

TEST(ShapeMenuOperations, TextRulesLayOutOnlyShortTexts)
{
    // The rules run on the window's thread at every change of the selection. A short text is
    // laid out to answer exactly; a longer one is answered from its characters, without a layout
    // (the longest a design file may hold takes seconds and gigabytes to lay out): a lone "O"
    // among blanks, which its layout would show as one piece of 40 points or fewer, then enables
    // both, and the operation finds there is nothing to do.
    const qsizetype longest = DocumentJson::Limits().maximumTextLength;
    QString letters;
    while (letters.size() < longest)
        letters += QStringLiteral("Pack my box with five dozen liquor jugs. ");
    // The loop adds whole sentences and may run past the limit, so the text is cut back to exactly
    // the longest length.
    letters.truncate(longest);
    QString blanks(longest, QLatin1Char(' '));
    // A line break at 80, 161, 242 and so on splits the blanks into lines of 80, so the text holds
    // more than one kind of blank character.
    for (qsizetype at = 80; at < longest; at += 81)
        blanks[at] = QLatin1Char('\n');
    // One blank fewer leaves room for the letter, so the text is still exactly as long as the
    // limit.
    QString loneO(longest - 1, QLatin1Char(' '));
    loneO.prepend(QLatin1Char('O'));
    struct Case {
        const char* name;
        QString text;
        bool breakApart;
        bool simplify;
        bool letters;
    };
    // An "O" is a ring, so it stays one piece, but its curves bring it above the 40 points. "I I"
    // is the reverse: two pieces, with too few points to simplify.
    const Case cases[] = {
        {"a short text of one piece with few points", QStringLiteral("I"), false, false, true},
        {"a short text of one piece with many points", QStringLiteral("O"), false, true, true},
        {"a short text in pieces", QStringLiteral("I I"), true, false, true},
        {"a short text of blanks", QStringLiteral(" \n "), false, false, false},
        {"the longest text of letters", letters, true, true, true},
        {"the longest text of blanks", blanks, false, false, false},
        {"the longest text, one letter", loneO, true, true, true},
    };
    for (const Case& c : cases) {
        ShapeMenuFixture f;
        JobItem text = f.item(0, 0, 300, 300, std::nullopt, QStringLiteral("Words"));
        text.content = TextContent{c.text, QStringLiteral("Helvetica")};
        JobItem picture = f.item(0, 0, 300, 300, std::nullopt, QStringLiteral("Photo"));
        picture.content = ImageContent{};
        f.design({text, picture});
        {
            // Nor do the rules wait for a worker to lay the text out.
            test::PoolHold hold(WorkerThreads::pool());
            // The pool is held for the whole block, so a rule that waited for a worker would not
            // come back.
            f.select({0});
            EXPECT_EQ(ShapeOperations::canBreakApart(f.app), c.breakApart) << c.name;
            EXPECT_EQ(ShapeOperations::canSimplify(f.app), c.simplify) << c.name;
            EXPECT_TRUE(ShapeOperations::canStencil(f.app)) << c.name;
            // With the picture: letters are closed outlines to cut sheets along.
            f.select({0, 1});
            EXPECT_EQ(StackedSheets::canMakeSheets(f.app), c.letters) << c.name;
            // The picture is taken out of the selection again, because the operation below has to
            // work on the text alone.
            f.select({0});
        }
        // By now the hold is gone, so the job can run. The long texts stop here, as running the
        // operation would mean laying them out.
        if (c.text.size() > ShapeOperations::shortText)
            continue;
        // A short text's answers are what the operations find.
        const Document before = f.app.document();
        f.ops().breakApartSelection();
        f.finishShapeWork();
        EXPECT_EQ(f.app.document() != before, c.breakApart) << c.name;
    }
}

TEST(ShapeMenuOperations, SelectSameLayerSkipsHiddenItems)
{
    ShapeMenuFixture f;
    // The hidden item shares the layer of the picked one, and the other is visible but on the
    // second layer. Each misses by one condition only, so the test tells the two apart.
    JobItem hidden = f.shape(20, 0, 5, 5, "hidden");
    hidden.hidden = true;
    JobItem elsewhere = f.shape(40, 0, 5, 5, "elsewhere");
    elsewhere.layerID = Document::defaultLayers().at(1).id;
    f.design({f.shape(0, 0, 5, 5, "picked"), hidden, elsewhere, f.shape(60, 0, 5, 5, "visible")});
    EXPECT_FALSE(ShapeOperations::canSelectSameLayer(f.app));
    f.select({0});
    f.ops().selectSameLayer();
    EXPECT_EQ(Selection::selectedIDs(f.app), f.ids({0, 3}));
}

TEST(ShapeMenuOperations, TextToShapeKeepsIdentifierAndName)
{
    ShapeMenuFixture f;
    AddCommands(f.app).addText(QStringLiteral("Hi"), 10, 10);
    const JobItem text = f.itemAt(0);
    // There is no `select()` before this: the operation works on the text as `addText()` left it.
    f.ops().textToShape();
    f.finishShapeWork();
    ASSERT_EQ(f.app.document().items.size(), 1u);
    EXPECT_TRUE(f.itemAt(0).isShape());
    EXPECT_EQ(f.itemAt(0).id, text.id);
    EXPECT_EQ(f.itemAt(0).name, text.name);

    // Not a text item: nothing happens.
    const Document before = f.app.document();
    // The item is a shape by now, so the second call must not even start a job. That is why the
    // document can be compared without finishing any work first.
    f.ops().textToShape();
    EXPECT_FALSE(ShapeJobs::of(f.app).running());
    EXPECT_EQ(f.app.document(), before);
}

TEST(DesignTools, FlippingTwiceGivesTheItemBack)
{
    ShapeMenuFixture f;
    f.design({f.shape(10, 10, 20, 10, "a")});
    f.select({0});
    const JobItem before = f.itemAt(0);
    DesignTools::flipSelectionHorizontally(f.app);
    EXPECT_TRUE(f.itemAt(0).flipX);
    // The flip mirrors the item in place: the flag changes and the position does not.
    EXPECT_EQ(f.itemAt(0).x, before.x);
    DesignTools::flipSelectionHorizontally(f.app);
    DesignTools::flipSelectionVertically(f.app);
    EXPECT_TRUE(f.itemAt(0).flipY);
    DesignTools::flipSelectionVertically(f.app);
    // Both flags are back to their old values, and comparing whole items shows that no other field
    // drifted on the way.
    EXPECT_EQ(f.itemAt(0), before);
}

TEST(DesignTools, TheBarVariantFollowsItsPriority)
{
    using Variant = DesignTools::BarVariant;
    // From here each step adds a state and leaves the earlier ones in place, so every new answer
    // shows that the added state outranks those before it.
    ShapeMenuFixture f;
    f.design({f.shape(0, 0, 5, 5, "a"), f.shape(10, 0, 5, 5, "b")});
    EXPECT_EQ(DesignTools::barVariant(f.app), Variant::hint);
    EXPECT_FALSE(DesignTools::designBarHasContent(f.app));
    f.select({0});
    EXPECT_EQ(DesignTools::barVariant(f.app), Variant::singleItem);
    EXPECT_TRUE(DesignTools::designBarHasContent(f.app));
    f.select({0, 1});
    EXPECT_EQ(DesignTools::barVariant(f.app), Variant::multiSelection);
    f.app.setEditingPointsID(f.idAt(1));
    EXPECT_EQ(DesignTools::barVariant(f.app), Variant::pointEditing);
    // The pen counts as drawing as soon as the points are set, even with none placed yet.
    f.app.setPenPoints(PenPoints{});
    EXPECT_EQ(DesignTools::barVariant(f.app), Variant::pen);
    f.app.setDesignMode(true);
    EXPECT_FALSE(DesignTools::designBarHasContent(f.app)) << "the docked bar shows it instead";
}

TEST(DesignTools, StartingThePenClearsTheSelection)
{
    ShapeMenuFixture f;
    f.design({f.shape(0, 0, 5, 5, "a"), f.shape(10, 0, 5, 5, "b")});
    f.select({0, 1});
    DesignTools::startPenDrawing(f.app);
    EXPECT_TRUE(Selection::selectedIDs(f.app).empty());
    // Set but empty means that the pen has started without a point. The check for a value has to
    // stop the test, since the next line reads through it.
    ASSERT_TRUE(f.app.penPoints().has_value());
    EXPECT_TRUE(f.app.penPoints()->empty());
}

} // namespace
} // namespace kc
