/*
 * Runs the shape commands on small designs and compares the document, selection, console line and
 * undo steps with the expected ones. Tests that need an app go through ShapeFixture: a design is
 * set, items are selected, and stencil() runs the command, finishes its work and moves the clock
 * on. The app remembers the last stencil as a pair of originals and results, which a later change
 * of a bridge setting builds on, so several tests check that memory along with the design. The
 * remaining tests call static helpers such as outlines() and resultItem() without an app.
 */
#include "app/model/editing/ShapeOperations.h"

#include "LaserCore/vector/PathOps.h"
#include "LaserCore/vector/Stencil.h"
#include "app/model/core/FeatureHooks.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/Selection.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stop_token>
#include <utility>
#include <vector>

namespace kc {
namespace {

using test::EditingFixture;

// A square of 20 mm with a 10 mm hole in its middle (drawn the other way round), framed at (x, y).
JobItem ringAt(const QUuid& layer, double x, double y, const QString& name = QStringLiteral("Ring"))
{
    JobItem ring = test::shapeAt(layer, x, y, 20, 20, name);
    // Points are fractions of the frame. The hole spans 0.25 to 0.75 of 20 mm, that is 5 mm to 15
    // mm, which leaves a band 5 mm wide all round. Because the hole winds the other way, its
    // signed area is subtracted: 400 - 100 = 300 mm².
    ring.content = ShapeContent{{Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
                                 Polyline{{{0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}, {0.25, 0.25}}, true}}};
    return ring;
}

// The bytes are no real image. These tests need an item whose content is an image, and none of
// them looks at its pixels.
JobItem pictureAt(const QUuid& layer, double x, double y)
{
    JobItem picture = test::shapeAt(layer, x, y, 10, 10, QStringLiteral("Photo"));
    picture.content = ImageContent{QByteArray("not decoded here"), {}};
    return picture;
}

// Installs the feature hooks on its own app before a test sets a design or a setting. Its helpers
// take positions in the document, counted from 0 at the bottom, and turn them into item ids.
struct ShapeFixture : EditingFixture {
    ShapeFixture() { FeatureHooks::install(app); }

    QUuid layer() const { return Document::defaultLayers().front().id; }

    void select(std::initializer_list<std::size_t> indices) { Selection(app).selectItems(ids(indices)); }

    // One text item reading `text`, added and selected the way the Add Text command does it.
    void addText(const QString& text)
    {
        AddCommands(app).addText(text, 10, 10);
        clock.advanceSeconds(1);
    }

    // finishShapeWork() has to come before the caller looks at the design, since the command may
    // still have work pending when it returns. The clock then moves on a second, so that the next
    // change under test does not fall at the same moment.
    void stencil()
    {
        ShapeOperations(app).stencilSelection();
        finishShapeWork();
        clock.advanceSeconds(1);
    }

    // Gives an empty string for a console without lines, because back() on an empty container is
    // undefined.
    QString lastLine() const { return app.console().empty() ? QString() : app.console().back().text; }
};

// A text item turns into a shape in place: id, name and selection stay, while the content becomes
// outlines without a hole. The remembered stencil must hold the text item as it was and the shape
// that replaced it.
TEST(ShapeOperations, StencillingALetterOKeepsItAndSaysWhatItBridged)
{
    struct Case {
        int perHole;
        const char* line;
    };
    // The two settings check the plural as well: "2 bridges each" but "1 bridge each".
    for (const Case& c : {Case{2, "Stencil: 1 middle bridged, 2 bridges each, 1.5 mm wide."},
                          Case{1, "Stencil: 1 middle bridged, 1 bridge each, 1.5 mm wide."}}) {
        ShapeFixture f;
        f.app.setStencilPerHole(c.perHole);
        f.addText(QStringLiteral("O"));
        // A copy, since the command replaces the item at this position; a reference would show the
        // new one.
        const JobItem before = f.itemAt(0);
        f.stencil();
        ASSERT_EQ(f.app.document().items.size(), 1u);
        const JobItem& after = f.itemAt(0);
        EXPECT_EQ(after.id, before.id);
        EXPECT_EQ(after.name, before.name);
        EXPECT_TRUE(after.isShape());
        EXPECT_EQ(after.rotation, 0);
        EXPECT_EQ(Stencil::holeCount(ShapeOperations::outlines(after)), 0);
        EXPECT_EQ(f.lastLine(), c.line);
        EXPECT_EQ(f.app.selection(), before.id);
        ASSERT_TRUE(f.app.lastStencil().has_value());
        EXPECT_EQ(f.app.lastStencil()->originals, std::vector{before});
        EXPECT_EQ(f.app.lastStencil()->results, std::vector{after});
    }
}

// The picture is selected together with the rings but is passed over without an error. The line
// adds up the middles of both rings, one from each.
TEST(ShapeOperations, StencilCountsEveryMiddleOfTheOperands)
{
    ShapeFixture f;
    // The picture starts at position 1 between the rings. Both results go in from position 0 on,
    // which pushes the picture to position 2.
    f.design({ringAt(f.layer(), 0, 0), pictureAt(f.layer(), 50, 0), ringAt(f.layer(), 100, 0)});
    f.select({0, 1, 2});
    f.stencil();
    EXPECT_EQ(f.lastLine(), "Stencil: 2 middles bridged, 2 bridges each, 1.5 mm wide.");
    ASSERT_EQ(f.app.document().items.size(), 3u);
    // Both results take the place of the lower ring; the picture is never an operand.
    EXPECT_TRUE(f.itemAt(2).isImage());
    EXPECT_EQ(Selection::selectedIDs(f.app), f.ids({0, 1}));
}

// Solid squares have no middle that could fall out. Such a run still writes a line to the console,
// but it must leave the document and the remembered stencil alone.
TEST(ShapeOperations, NothingToBridgeLeavesEverythingAsItWas)
{
    struct Case {
        std::size_t operands;
        const char* line;
    };
    for (const Case& c : {Case{1, "Nothing to bridge: nothing inside it would fall out."},
                          Case{2, "Nothing to bridge: nothing inside them would fall out."}}) {
        ShapeFixture f;
        f.design({f.item(0, 0, 10, 10), f.item(20, 0, 10, 10)});
        // A remembered stencil made up by hand, with an original and no results, so that a run
        // which overwrote or cleared it would show.
        const LastStencil earlier{{f.itemAt(0)}, {}};
        f.app.setLastStencil(earlier);
        const Document before = f.app.document();
        f.select(c.operands == 1 ? std::initializer_list<std::size_t>{0} : std::initializer_list<std::size_t>{0, 1});
        f.stencil();
        EXPECT_EQ(f.lastLine(), c.line);
        EXPECT_EQ(f.app.document(), before);
        EXPECT_EQ(f.app.lastStencil(), earlier);
    }
}

// With a picture alone or nothing selected there is no operand. The command then stays silent,
// unlike a run that has operands but finds nothing to bridge and says so.
TEST(ShapeOperations, StencilWithNoOperandDoesNothing)
{
    ShapeFixture f;
    f.design({pictureAt(f.layer(), 0, 0)});
    f.select({0});
    EXPECT_FALSE(ShapeOperations::canStencil(f.app));
    f.stencil();
    EXPECT_TRUE(f.app.console().empty());
    f.select({});
    EXPECT_FALSE(ShapeOperations::canStencil(f.app));
}

// The results go in where the lowest replaced item lay, whatever order the replaced items are
// handed over in. With a, b, c, d and positions 3 and 1 replaced by two results, the order becomes
// a, r0, r1, c.
TEST(ShapeOperations, ResultsTakeTheLowestReplacedPlaceAndDropUnusedGroupNames)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> replaced;
        std::size_t results;
        std::vector<QString> order; // names after the replacement
        bool groupNameKept;
    };
    const Case cases[] = {
        {"far apart, one result", {1, 3}, 1, {"a", "r0", "c"}, false},
        {"two results", {3, 1}, 2, {"a", "r0", "r1", "c"}, false},
        {"one of the group stays", {1}, 1, {"a", "r0", "c", "d"}, true},
        {"nothing replaced: appended", {}, 1, {"a", "b", "c", "d", "r0"}, true},
    };
    for (const Case& c : cases) {
        ShapeFixture f;
        const QUuid group = QUuid::createUuid();
        f.design({f.item(0, 0, 5, 5, {}, "a"), f.item(10, 0, 5, 5, group, "b"), f.item(20, 0, 5, 5, {}, "c"),
                  f.item(30, 0, 5, 5, group, "d")});
        // The group name is set on a copy that goes back in through setDocument(). The clock moves
        // on before the steps are counted, so the replacement can be told apart from this
        // preparation.
        Document named = f.app.document();
        named.setGroupName(QStringLiteral("Pair"), group);
        f.app.setDocument(named);
        f.clock.advanceSeconds(1);
        const std::size_t stepsBefore = f.undoSteps();

        // Copies are collected before the replacement runs, since it changes the positions that
        // itemAt() reads.
        std::vector<JobItem> replaced;
        for (const std::size_t index : c.replaced)
            replaced.push_back(f.itemAt(index));
        std::vector<JobItem> results;
        // The results are modelled on item "a", which has no group, so they do not join the group.
        // Its name therefore lasts exactly as long as "b" or "d" is still in the design.
        for (std::size_t i = 0; i < c.results; ++i)
            results.push_back(*ShapeOperations::resultItem({Polyline{{{0, 0}, {5, 0}, {5, 5}}, true}}, f.itemAt(0),
                                                            QUuid::createUuid(), QStringLiteral("r%1").arg(i)));
        ShapeOperations(f.app).replaceWithShapes(replaced, results);

        std::vector<QString> names;
        for (const JobItem& item : f.app.document().items)
            names.push_back(item.name);
        EXPECT_EQ(names, c.order) << c.name;
        EXPECT_EQ(f.app.document().groupName(group).has_value(), c.groupNameKept) << c.name;
        EXPECT_EQ(f.undoSteps(), stepsBefore + 1) << c.name;
        // The topmost result is primary, the others extra.
        EXPECT_EQ(f.app.selection(), results.back().id) << c.name;
        EXPECT_EQ(Selection::selectedIDs(f.app).size(), c.results) << c.name;
    }
}

// An empty list of results is refused with an error instead of deleting the replaced item, so an
// operation that leaves nothing cannot empty the design.
TEST(ShapeOperations, ReplacingWithNothingKeepsTheDesign)
{
    ShapeFixture f;
    f.design({f.item(0, 0, 5, 5)});
    const Document before = f.app.document();
    ShapeOperations(f.app).replaceWithShapes({f.itemAt(0)}, {});
    EXPECT_EQ(f.app.lastError(), "That left nothing to keep.");
    EXPECT_EQ(f.app.document(), before);
}

// The source carries a turn, a flip, a corner radius and other settings that must not reach the
// result, because the outlines handed in are already placed on the bed. Layer and group are taken
// over.
TEST(ShapeOperations, ResultItemsAreUprightAndFramedRoundTheirOutlines)
{
    JobItem source = test::shapeAt(QUuid::createUuid(), 0, 0, 10, 10, QStringLiteral("Turned"), QUuid::createUuid());
    source.rotation = 30;
    source.flipX = true;
    source.hidden = true;
    source.cornerRadius = 2;
    source.sheet = 3;
    const QUuid id = QUuid::createUuid();
    // The outline runs level from x = 5 to x = 15 at y = 7, so the frame is 10 wide and its height
    // of 0 is raised to 0.01. The repeated last point must survive as it is.
    const std::optional<JobItem> result =
        ShapeOperations::resultItem({Polyline{{{5, 7}, {15, 7}, {15, 7}}, false}}, source, id, QStringLiteral("r"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->id, id);
    EXPECT_EQ(result->layerID, source.layerID);
    EXPECT_EQ(result->groupID, source.groupID);
    EXPECT_EQ(result->x, 5);
    EXPECT_EQ(result->y, 7);
    EXPECT_EQ(result->width, 10);
    EXPECT_EQ(result->height, 0.01) << "a straight line still gets a frame";
    EXPECT_EQ(result->rotation, 0);
    EXPECT_FALSE(result->flipX || result->flipY || result->hidden);
    EXPECT_FALSE(result->cornerRadius || result->sheet || result->pen || result->clip || result->nodes);
    EXPECT_EQ(result->textStyle, TextStyle{});
    // The stored points are counted from the frame's corner: (5, 7) becomes (0, 0) and (15, 7)
    // becomes (10, 0).
    EXPECT_EQ(std::get<ShapeContent>(result->content).paths,
              (std::vector<Polyline>{Polyline{{{0, 0}, {10, 0}, {10, 0}}, false}}));
    // Without a single point there is nothing to frame, so both an empty list and an outline
    // without points give no item.
    EXPECT_FALSE(ShapeOperations::resultItem({}, source, id, QStringLiteral("r")).has_value());
    EXPECT_FALSE(ShapeOperations::resultItem({Polyline{}}, source, id, QStringLiteral("r")).has_value());
}

// On a worker an item's outlines are read point for point as the plain reading gives them, and
// the stop is looked at while a large drawing's points are placed.
TEST(ShapeOperations, AWorkersOutlinesAreThePlainOnesAndItsStopEndsThem)
{
    const QUuid layer = QUuid::createUuid();
    const JobItem ring = ringAt(layer, 10, 10);
    JobItem turned = ring;
    turned.rotation = 30;
    turned.flipX = true;
    JobItem flipped = ring;
    flipped.flipY = true;
    JobItem rounded = test::shapeAt(layer, 0, 0, 10, 10, QStringLiteral("Rounded"));
    rounded.cornerRadius = 2;
    JobItem line = ring;
    line.content = ShapeContent{{Polyline{{{0, 0}, {1, 1}}, false}, Polyline{{{1, 1}}, false}}};
    JobItem pointless = ring;
    pointless.content = ShapeContent{{Polyline{{}, true}, Polyline{}}};
    JobItem text = test::shapeAt(layer, 0, 0, 30, 10, QStringLiteral("Text"));
    text.content = TextContent{QStringLiteral("Ob"), QString()};
    // 20 000 squares: more points than are placed between two looks at the stop.
    JobItem large = ring;
    std::vector<Polyline> squares;
    for (int i = 0; i < 20'000; ++i)
        squares.push_back(Polyline{{{i * 2.0, 0}, {i * 2.0 + 1, 0}, {i * 2.0 + 1, 1}, {i * 2.0, 1}}, true});
    large.content = ShapeContent{squares};
    large.rotation = 90;

    // The budget sets no limit on the work, so nothing but a stop request could end the reading
    // early.
    const ClipperAdapter::SweepBudget budget(ClipperAdapter::SweepBudget::unlimited);
    const std::vector<std::pair<const char*, JobItem>> items{
        {"ring", ring},       {"turned and flipped", turned}, {"flipped upside down", flipped},
        {"rounded", rounded}, {"open lines", line},           {"paths without a point", pointless},
        {"text", text},       {"picture", pictureAt(layer, 5, 5)}, {"large", large},
    };
    for (const auto& [name, item] : items)
        EXPECT_EQ(ShapeOperations::outlines(item, budget), ShapeOperations::outlines(item)) << name;
    EXPECT_TRUE(ShapeOperations::outlines(pointless, budget).empty());

    std::stop_source stop;
    // The stop is requested before the call, which keeps the test independent of timing. The
    // reading must end with Cancelled and not hand back part of the outlines.
    stop.request_stop();
    const ClipperAdapter::SweepBudget stopped(ClipperAdapter::SweepBudget::unlimited, stop.get_token());
    EXPECT_THROW(ShapeOperations::outlines(large, stopped), Cancelled);
}

// Adds up signed areas, so a hole drawn against its outer line is taken off. It works for a ring
// before stencilling and for the separate pieces afterwards.
double area(const JobItem& item)
{
    double total = 0;
    for (const Polyline& outline : ShapeOperations::outlines(item))
        total += PathOps::signedArea(outline);
    return total;
}

// A ring stencilled with the default settings, its stencil remembered.
struct StencilledRing : ShapeFixture {
    StencilledRing()
    {
        // The plain square underneath puts the ring at position 1, where the tests expect to find
        // its stencil after a rebuild too.
        design({item(0, 0, 5, 5, {}, "below"), ringAt(layer(), 10, 10)});
        select({1});
        stencil();
    }
};

// Setting a bridge width is enough to build the remembered stencil again; no command is called.
// The shape keeps its id, the console stays quiet, and the change is one undo step.
TEST(ShapeOperations, ChangingTheBridgeSettingsMakesTheStencilAgain)
{
    StencilledRing f;
    const JobItem first = f.itemAt(1);
    const std::size_t lines = f.app.console().size();
    const std::size_t steps = f.undoSteps();

    f.app.setStencilWidth(4);

    f.finishShapeWork();
    const JobItem second = f.itemAt(1);
    EXPECT_NE(second, first);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(f.app.console().size(), lines) << "a rebuild logs nothing";
    EXPECT_EQ(f.undoSteps(), steps + 1);
    ASSERT_TRUE(f.app.lastStencil().has_value());
    EXPECT_EQ(f.app.lastStencil()->results, std::vector{second});
    EXPECT_EQ(Stencil::holeCount(ShapeOperations::outlines(second)), 0);
    // The bars are cut from the outlines before the first stencil: two bars of 4 mm across the
    // 5 mm band take 40 mm² of its 300, where those of 1.5 mm took 15.
    EXPECT_NEAR(area(first), 285, 1e-6);
    EXPECT_NEAR(area(second), 260, 1e-6);

    // Assigning the value it already holds rebuilds too.
    f.clock.advanceSeconds(1);
    f.app.setStencilPerHole(f.app.stencilPerHole());
    f.finishShapeWork();
    EXPECT_EQ(f.undoSteps(), steps + 1) << "the same settings give the same design: nothing to record";
    EXPECT_EQ(f.itemAt(1), second);
}

// In both cases the design no longer holds the remembered results as they were made. A new bridge
// setting must then leave the design alone and drop the memory, or it would overwrite the move or
// bring back the undone stencil.
TEST(ShapeOperations, AMovedOrUndoneStencilIsForgotten)
{
    struct Case {
        const char* name;
        std::function<void(StencilledRing&)> change;
    };
    const Case cases[] = {
        {"moved", [](StencilledRing& f) {
             Document moved = f.app.document();
             moved.items[1].x += 5;
             f.app.setDocument(moved);
         }},
        {"undone", [](StencilledRing& f) { ClearAndHistory(f.app).undo(); }},
    };
    for (const Case& c : cases) {
        StencilledRing f;
        c.change(f);
        f.clock.advanceSeconds(1);
        const Document before = f.app.document();
        f.app.setStencilWidth(4);
        f.finishShapeWork();
        EXPECT_EQ(f.app.document(), before) << c.name;
        EXPECT_FALSE(f.app.lastStencil().has_value()) << c.name;
    }
}

// A whole number is written without decimals, any other length with one. That is why 2 gives "2
// mm" while 2.04 is rounded to "2.0 mm".
TEST(ShapeOperations, FormatsMillimetres)
{
    struct Case {
        double length;
        const char* text;
    };
    for (const Case& c : {Case{2, "2 mm"}, Case{1.5, "1.5 mm"}, Case{0.5, "0.5 mm"}, Case{2.04, "2.0 mm"}})
        EXPECT_EQ(formatMillimetres(c.length), c.text) << c.length;
}

} // namespace
} // namespace kc
