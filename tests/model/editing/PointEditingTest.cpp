// Point editing on the model: starting it, the edit actions with the picks they leave, the
// write-back into the design, the bar's predicates, the keys, the hit tests and the pick.
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/PointEditing.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kc {
namespace {

using Paths = PointEditing::Paths;

using test::corners;

// Path 0: an open line of four corners along y 100; path 1: a closed square beside it.
Paths twoPaths()
{
    // Node and segment numbers in the tests follow this order: node (0, 3) is (130, 100), and
    // segment (1, 3) is the closing one from (100, 140) back to (100, 120).
    return {corners({{100, 100}, {110, 100}, {120, 100}, {130, 100}}, false),
            corners({{100, 120}, {120, 120}, {120, 140}, {100, 140}}, true)};
}

// A shape item holding exactly `paths` (bed millimetres while it is neither turned nor flipped).
JobItem pathItem(const QUuid& layer, const Paths& paths, double rotation = 0)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Shape");
    item.layerID = layer;
    item.content = ShapeContent{};
    item.setOutline(paths);
    item.rotation = rotation;
    return item;
}

// The editing member works on the app of the base class, which is constructed before it. Each case
// that needs a clean history or pick makes its own fixture.
struct PointFixture : test::EditingFixture {
    PointEditing editing{app};

    // One shape item made of `paths`, selected and point-edited.
    void startEditing(const Paths& paths = twoPaths(), double rotation = 0)
    {
        // The order matters: the item has to be in the design before its id can be selected, and
        // beginPointEditing works on the selection. A second call on the same fixture replaces the
        // design and starts over with a new item.
        design({pathItem(Document::defaultLayers().front().id, paths, rotation)});
        app.setSelection(idAt(0));
        editing.beginPointEditing();
        EXPECT_EQ(app.editingPointsID(), idAt(0));
    }

    const Paths& paths() { return editing.pointEditPaths(); }
    // Returns a copy, so the point stays valid after an edit changes the paths. The at() calls
    // throw on an index that is out of range instead of reading past the end.
    Point2 node(int path, int index) { return paths().at(std::size_t(path)).nodes.at(std::size_t(index)).p; }
    bool key(int code, const QString& characters = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             double radius = 2)
    {
        return editing.handlePointKey(PointKey{code, characters, modifiers}, radius);
    }
};

// The same nodes within rounding: every write-back scales the nodes into the item's frame and back.
void expectSamePaths(const Paths& actual, const Paths& expected)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on. The sizes are
    // compared first because the loops index both lists with the same numbers.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t path = 0; path < actual.size(); ++path) {
        EXPECT_EQ(actual[path].closed, expected[path].closed) << "path " << path;
        ASSERT_EQ(actual[path].nodeCount(), expected[path].nodeCount()) << "path " << path;
        for (std::size_t node = 0; node < actual[path].nodes.size(); ++node) {
            const VectorNode& a = actual[path].nodes[node];
            const VectorNode& b = expected[path].nodes[node];
            EXPECT_LT(distance(a.p, b.p), 1e-9) << "node " << path << ", " << node;
            EXPECT_EQ(a.smooth, b.smooth) << "node " << path << ", " << node;
            // Handles are compared only by whether they exist; a handle that moved would not be
            // noticed here.
            EXPECT_EQ(a.hIn.has_value(), b.hIn.has_value()) << "node " << path << ", " << node;
            EXPECT_EQ(a.hOut.has_value(), b.hOut.has_value()) << "node " << path << ", " << node;
        }
    }
}

void expectNear(Point2 actual, Point2 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
}

// The targets of an action are passed as arguments, while the pick it leaves is read from the
// model. Both start out the same in a case, so a pick that stays was kept by the action and one
// that goes was cleared by it.
TEST(PointEditing, ActionsEditThePathsAndLeaveTheirPicks)
{
    using Check = std::function<void(const Paths&)>;
    struct Case {
        const char* name;
        PointAction action;
        NodeRefs nodes;
        std::optional<SegmentRef> segment;
        // How far along the segment to insert. On segment (0, 0), from x 100 to 110, a t of 0.25
        // puts the new node at 102.5; insertMiddle gets the same t and must still give 105.
        double t;
        Check check;
        NodeRefs pickAfter;
        std::optional<SegmentRef> segmentAfter;
    };
    const NodeRefs picked{{0, 1}};
    const SegmentRef first(0, 0);
    // Edits that renumber or split nodes drop the pick, an insertion picks the new node, and edits
    // that keep the numbering keep the pick. Breaking at (0, 1) cuts the line in two, which with
    // the square makes three paths. In the last join case (1, 0) lies on a closed path and is no
    // end, so exactly two ends remain and the line closes. Segment (1, 3) is upright already, so
    // squaring it up keeps the four nodes.
    const Case cases[] = {
        {"delete nodes", PointAction::remove, {{0, 1}, {0, 2}}, std::nullopt, 0.5,
         [](const Paths& p) { EXPECT_EQ(p[0].nodeCount(), 2); }, {}, {}},
        {"delete a segment opens the closed path", PointAction::remove, {}, SegmentRef(1, 0), 0.5,
         [](const Paths& p) { EXPECT_FALSE(p[1].closed); }, {}, {}},
        {"delete with nodes and a segment deletes the nodes only", PointAction::remove, {{0, 1}}, SegmentRef(1, 0), 0.5,
         [](const Paths& p) {
             EXPECT_EQ(p[0].nodeCount(), 3);
             EXPECT_TRUE(p[1].closed);
         },
         {}, {}},
        {"insert here", PointAction::insertHere, {}, first, 0.25,
         [](const Paths& p) {
             ASSERT_EQ(p[0].nodeCount(), 5);
             expectNear(p[0].nodes[1].p, {102.5, 100}, "at t");
         },
         {{0, 1}}, {}},
        {"insert in the middle", PointAction::insertMiddle, {}, first, 0.25,
         [](const Paths& p) { expectNear(p[0].nodes[1].p, {105, 100}, "at the middle"); }, {{0, 1}}, {}},
        {"insert without a segment", PointAction::insertHere, picked, std::nullopt, 0.25,
         [](const Paths& p) { EXPECT_EQ(p[0].nodeCount(), 4); }, picked, {}},
        {"smooth nodes", PointAction::smooth, picked, std::nullopt, 0.5,
         [](const Paths& p) { EXPECT_TRUE(p[0].nodes[1].smooth); }, picked, {}},
        {"smooth a segment curves it", PointAction::smooth, {}, first, 0.5,
         [](const Paths& p) { EXPECT_TRUE(p[0].nodes[0].hOut.has_value()); }, {}, first},
        {"corner", PointAction::corner, picked, std::nullopt, 0.5,
         [](const Paths& p) { EXPECT_FALSE(p[0].nodes[1].smooth); }, picked, {}},
        {"break", PointAction::breakAt, picked, std::nullopt, 0.5, [](const Paths& p) { EXPECT_EQ(p.size(), 3u); }, {},
         {}},
        {"curve", PointAction::curve, {}, first, 0.5, [](const Paths& p) { EXPECT_TRUE(p[0].nodes[1].hIn.has_value()); },
         {}, first},
        {"square up", PointAction::align, {}, SegmentRef(1, 3), 0.5, [](const Paths& p) { EXPECT_EQ(p[1].nodeCount(), 4); },
         {}, SegmentRef(1, 3)},
        {"join two ends closes the line", PointAction::join, {{0, 0}, {0, 3}}, std::nullopt, 0.5,
         [](const Paths& p) { EXPECT_TRUE(p[0].closed); }, {}, {}},
        {"join with a middle node does nothing", PointAction::join, {{0, 0}, {0, 1}}, std::nullopt, 0.5,
         [](const Paths& p) { EXPECT_FALSE(p[0].closed); }, {{0, 0}, {0, 1}}, {}},
        {"join counts only the ends of open paths", PointAction::join, {{0, 0}, {0, 3}, {1, 0}}, std::nullopt, 0.5,
         [](const Paths& p) { EXPECT_TRUE(p[0].closed); }, {}, {}},
        {"close", PointAction::close, picked, std::nullopt, 0.5, [](const Paths& p) { EXPECT_TRUE(p[0].closed); }, {},
         {}},
    };
    for (const Case& c : cases) {
        PointFixture f;
        f.startEditing();
        f.app.setSelectedNodes(c.nodes);
        f.app.setSelectedSegment(c.segment);
        f.editing.performPointAction(c.action, c.nodes, c.segment, c.t);
        c.check(f.paths());
        EXPECT_EQ(f.app.selectedNodes(), c.pickAfter) << c.name;
        EXPECT_EQ(f.app.selectedSegment(), c.segmentAfter) << c.name;
        // None of these edits empties the item, so point editing must still be on afterwards.
        EXPECT_EQ(f.app.editingPointsID(), f.idAt(0)) << c.name;
    }
}

TEST(PointEditing, LineAndSquareUpWorkOnCurves)
{
    PointFixture f;
    Paths curved = twoPaths();
    // A segment is bent by the outgoing handle of its first node and the incoming handle of its
    // second, so these two together make segment (0, 0) a curve.
    curved[0].nodes[0].hOut = Point2(103, 104);
    curved[0].nodes[1].hIn = Point2(107, 104);
    f.startEditing(curved);
    f.editing.performPointAction(PointAction::line, {}, SegmentRef(0, 0), 0.5);
    EXPECT_FALSE(f.paths()[0].nodes[0].hOut.has_value());

    // A chord of 20 by 1 mm turned level, its length kept.
    Paths tilted = twoPaths();
    tilted[0].nodes[1].p = Point2(120, 101);
    f.startEditing(tilted);
    f.editing.performPointAction(PointAction::align, {}, SegmentRef(0, 0), 0.5);
    EXPECT_NEAR(f.node(0, 1).y, 100, 1e-6);
    // The first node stays at (100, 100). The chord is the square root of 401, about 20.025 long,
    // so the second node lands near (120.025, 100).
    EXPECT_NEAR(f.node(0, 1).x, 100 + std::hypot(20, 1), 1e-6);
}

// The first break splits the path and so renumbers nodes, while the second reference still uses
// the old numbering. After breaking the line at node 1, neither piece has the old node 2 at index
// 2, so the breaks have to be made in an order, or with a correction, that still finds the picked
// node.
TEST(PointEditing, BreakingAtTwoNodesBreaksWhereTheyWerePicked)
{
    struct Case {
        const char* name;
        Paths paths;
        NodeRefs nodes;
        std::vector<std::vector<Point2>> pieces;
    };
    // Each break node ends one piece and begins the next, so it appears in two pieces. The square
    // cut at (10, 0) and (0, 10) gives two pieces of three points, one of them running through the
    // former closing segment.
    const Case cases[] = {
        {"open line: the higher node first", {corners({{0, 0}, {10, 5}, {20, 0}, {30, 5}}, false)}, {{0, 1}, {0, 2}},
         {{{0, 0}, {10, 5}}, {{10, 5}, {20, 0}}, {{20, 0}, {30, 5}}}},
        {"closed square", {corners({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true)}, {{0, 1}, {0, 3}},
         {{{0, 10}, {0, 0}, {10, 0}}, {{10, 0}, {10, 10}, {0, 10}}}},
    };
    for (const Case& c : cases) {
        PointFixture f;
        f.startEditing(c.paths);
        f.editing.performPointAction(PointAction::breakAt, c.nodes, std::nullopt, 0.5);
        std::vector<std::vector<Point2>> pieces;
        for (const VectorPath& path : f.paths()) {
            EXPECT_FALSE(path.closed) << c.name;
            std::vector<Point2> points;
            // Scaling into the item's frame and back leaves tiny rounding errors; rounding to six
            // decimals lets the points be compared exactly below.
            for (const VectorNode& node : path.nodes)
                points.push_back(Point2(std::round(node.p.x * 1e6) / 1e6, std::round(node.p.y * 1e6) / 1e6));
            pieces.push_back(points);
        }
        // The order in which the pieces are stored is left open, so both lists are sorted by their
        // first point. The direction of the points within a piece still counts.
        std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
            return std::tie(a.front().x, a.front().y) < std::tie(b.front().x, b.front().y);
        });
        auto expected = c.pieces;
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            return std::tie(a.front().x, a.front().y) < std::tie(b.front().x, b.front().y);
        });
        EXPECT_EQ(pieces, expected) << c.name;
    }
}

// With all three nodes gone there is no outline left to hold, so the item goes too, and the point
// editing and the selection that referred to it end with it.
TEST(PointEditing, DeletingEveryNodeRemovesTheItemAndUndoBringsItBack)
{
    PointFixture f;
    f.startEditing({corners({{0, 0}, {10, 0}, {10, 10}}, true)});
    const Document before = f.app.document();
    f.editing.performPointAction(PointAction::remove, {{0, 0}, {0, 1}, {0, 2}}, std::nullopt, 0.5);
    EXPECT_TRUE(f.app.document().items.empty());
    EXPECT_FALSE(f.app.editingPointsID().has_value());
    EXPECT_FALSE(f.app.selection().has_value());
    f.app.undo();
    EXPECT_EQ(f.app.document(), before);
}

TEST(PointEditing, TextBecomesAShapeOnceAndOneUndoBringsItBack)
{
    PointFixture f;
    f.design({});
    AddCommands(f.app).addText(QStringLiteral("Hi"), 10, 10);
    // Puts a second between adding the text and turning it into a shape, as the undo at the end
    // must take back only the latter and leave the text in place.
    f.clock.advance(std::chrono::seconds(1));
    const Document withText = f.app.document();
    // No selection is set here, so this relies on addText leaving its item selected. The call only
    // starts the conversion; editing begins when finishShapeWork has let it complete.
    f.editing.beginPointEditing();
    EXPECT_FALSE(f.app.editingPointsID().has_value()) << "editing begins once the text is a shape";
    f.finishShapeWork();
    ASSERT_EQ(f.app.document().items.size(), 1u);
    EXPECT_TRUE(f.itemAt(0).isShape());
    EXPECT_EQ(f.app.editingPointsID(), f.idAt(0));
    EXPECT_FALSE(f.paths().empty());
    EXPECT_EQ(f.app.console().back().text,
              QStringLiteral("Turned the text into a shape so its points can be edited. Ctrl+Z brings the text back."));
    EXPECT_FALSE(f.app.console().back().sent);
    f.app.undo();
    // Compares the whole document, so the conversion and its result must be undone in one step,
    // with nothing of the shape left behind.
    EXPECT_EQ(f.app.document(), withText);
}

TEST(PointEditing, PicturesNothingSelectedAndHeavyShapesStayOut)
{
    PointFixture f;
    JobItem picture = f.item(10, 10, 20, 20);
    picture.content = ImageContent{QByteArray("not decoded here"), {}};
    JobItem heavy = f.item(50, 50, 20, 20);
    // An outline of 20001 points is too heavy for point editing, even though the item is an
    // ordinary shape.
    heavy.content = ShapeContent{{Polyline{std::vector<Point2>(20001, Point2(0, 0)), false}}};
    f.design({picture, heavy});
    const Document before = f.app.document();
    for (const std::optional<QUuid>& selected : {std::optional<QUuid>(), std::optional(f.idAt(0)), std::optional(f.idAt(1))}) {
        f.app.setSelection(selected);
        f.editing.beginPointEditing();
        EXPECT_FALSE(f.app.editingPointsID().has_value());
        // A refusal must also leave the design alone: neither the picture nor the heavy shape may
        // be converted or rewritten on the way.
        EXPECT_EQ(f.app.document(), before);
    }
}

TEST(PointEditing, TheBarsPredicates)
{
    struct Case {
        const char* name;
        NodeRefs picked;
        bool smooth;
        bool joinable;
        // The index of the path that could be closed. It takes an open path of more than two
        // nodes, and picks spread over two paths give none.
        std::optional<int> closable;
    };
    const Case cases[] = {
        {"nothing picked", {}, false, false, std::nullopt},
        {"two ends of one open line", {{0, 0}, {0, 3}}, false, true, 0},
        {"an end and a middle node", {{0, 0}, {0, 1}}, false, false, 0},
        {"ends of two paths", {{0, 0}, {2, 1}}, false, true, std::nullopt},
        {"the smooth node", {{0, 2}}, true, false, 0},
        {"a closed path's nodes", {{1, 0}, {1, 1}}, false, false, std::nullopt},
        {"a two-node line", {{2, 0}}, false, false, std::nullopt},
        {"a pick left over from before an undo", {{0, 9}, {7, 0}}, false, false, std::nullopt},
    };
    // The third path, a line of two nodes, provides an end to join with the first path and an open
    // path too short to close. The marked node (0, 2) is the only smooth one. In the last case, 9
    // is past the nodes of path 0 and 7 is past the three paths, and the predicates must cope with
    // both.
    Paths paths = twoPaths();
    paths[0].nodes[2].smooth = true;
    paths.push_back(corners({{200, 0}, {210, 0}}, false));
    for (const Case& c : cases) {
        PointFixture f;
        f.startEditing(paths);
        f.app.setSelectedNodes(c.picked);
        EXPECT_EQ(f.editing.anyPickedNodeSmooth(), c.smooth) << c.name;
        EXPECT_EQ(f.editing.canJoinPickedEnds(), c.joinable) << c.name;
        EXPECT_EQ(f.editing.closablePath(), c.closable) << c.name;
    }
}

TEST(PointEditing, TheEditedPathsComeFromTheCacheUntilTheItemChanges)
{
    PointFixture f;
    f.startEditing();
    // Equal addresses show that a second read is served from the stored paths and not from a fresh
    // copy.
    const Paths* first = &f.paths();
    EXPECT_EQ(first, &f.paths());
    // The log starts only now, so the changes made by startEditing are not counted.
    test::ChangeLog changes(f.app);
    f.editing.nudgeNodes({{0, 0}}, 1, 0);
    EXPECT_NEAR(f.node(0, 0).x, 101, 1e-9);
    // The cache holds the item its paths belong to. After an edit that item must match the one in
    // the design, or later reads would show outdated nodes.
    EXPECT_EQ(f.app.editCache()->item, f.itemAt(0));
    // Renewing the cache is a silent matter: announcing it as a change would stir up observers
    // although only the item has changed.
    EXPECT_EQ(changes.count(AppModel::Field::editCache), 0);
    EXPECT_EQ(changes.count(AppModel::Field::editHover), 0);
}

TEST(PointEditing, ADragOrARunOfNudgesIsOneUndoStep)
{
    PointFixture f;
    f.startEditing();
    const Document before = f.app.document();
    const std::size_t steps = f.undoSteps();
    // Five nudges of 0.5 bring the node to x 102.5. They come 200 ms apart, close enough together
    // to share an undo step.
    for (int nudge = 0; nudge < 5; ++nudge) {
        f.editing.nudgeNodes({{0, 0}}, 0.5, 0);
        f.clock.advance(std::chrono::milliseconds(200));
    }
    // Takes the node from its present place, about (102.5, 100), to (90, 90). This follows the
    // last nudge by 200 ms as well, so it joins the same step.
    f.editing.dragNodes({{0, 0}}, Point2(90, 90), f.node(0, 0));
    EXPECT_EQ(f.undoSteps(), steps + 1);
    expectNear(f.node(0, 0), {90, 90}, "dragged");
    f.app.undo();
    EXPECT_EQ(f.app.document(), before);
}

TEST(PointEditing, Keys)
{
    // Hover over segment (0, 0) at a quarter of its length, over node (0, 2), or nowhere.
    const std::optional<Point2> overSegment = Point2(102.5, 100.3);
    // With the radius of 2 that key() passes, this point is 0.2 from node (0, 2) and hits it. The
    // point over the segment is about 2.52 from the nearest node but only 0.3 from the line, so it
    // hits the segment alone.
    const std::optional<Point2> overNode = Point2(120.2, 100);
    using Check = std::function<void(PointFixture&)>;
    struct Case {
        const char* name;
        int key;
        QString characters;
        Qt::KeyboardModifiers modifiers;
        std::optional<Point2> hover;
        NodeRefs picked;
        // What handlePointKey returns: true when point editing has used up the key, false when it
        // is left to others.
        bool consumed;
        Check check;
    };
    const auto unchanged = [](PointFixture& f) { expectSamePaths(f.paths(), twoPaths()); };
    const auto ended = [](PointFixture& f) { EXPECT_FALSE(f.app.editingPointsID().has_value()); };
    // Differs from the hovered node (0, 2), so the letter cases can tell whether the key acted on
    // the node under the pointer or on the pick.
    const NodeRefs firstPicked{{0, 0}};
    // Delete and Backspace are used up even without a pick, so they cannot go on to act on the
    // whole item. Arrows need a pick; they move it by 0.5, or by 5 with Shift, and Up raises y.
    // The letters act on what is under the pointer and are used up even when nothing is there. Of
    // the Ctrl combinations tried, only Ctrl+A is taken. The c, l and a cases leave the paths as
    // they were because the node is already a corner and the segment already straight and level.
    const Case cases[] = {
        {"Backspace with nothing picked", Qt::Key_Backspace, {}, {}, {}, {}, true, unchanged},
        {"Delete with nothing picked", Qt::Key_Delete, {}, {}, {}, {}, true, unchanged},
        {"Delete the pick", Qt::Key_Delete, {}, {}, {}, firstPicked, true,
         [](PointFixture& f) { EXPECT_EQ(f.paths()[0].nodeCount(), 3); }},
        {"an arrow without a pick", Qt::Key_Right, {}, {}, {}, {}, false, unchanged},
        {"Right", Qt::Key_Right, {}, {}, {}, firstPicked, true,
         [](PointFixture& f) { expectNear(f.node(0, 0), {100.5, 100}, "right"); }},
        {"Shift+Up", Qt::Key_Up, {}, Qt::ShiftModifier, {}, firstPicked, true,
         [](PointFixture& f) { expectNear(f.node(0, 0), {100, 105}, "up"); }},
        {"Left", Qt::Key_Left, {}, {}, {}, firstPicked, true,
         [](PointFixture& f) { expectNear(f.node(0, 0), {99.5, 100}, "left"); }},
        {"Down", Qt::Key_Down, {}, {}, {}, firstPicked, true,
         [](PointFixture& f) { expectNear(f.node(0, 0), {100, 99.5}, "down"); }},
        {"Escape", Qt::Key_Escape, {}, {}, {}, {}, true, ended},
        {"Return", Qt::Key_Return, {}, {}, {}, {}, true, ended},
        {"keypad Enter", Qt::Key_Enter, {}, Qt::KeypadModifier, {}, {}, true, ended},
        {"i over a segment", Qt::Key_I, "i", {}, overSegment, {}, true,
         [](PointFixture& f) {
             // The new node lies on the segment at the spot nearest the pointer, so the 0.3 by
             // which the pointer was off the line is gone.
             expectNear(f.node(0, 1), {102.5, 100}, "at the pointer");
             EXPECT_EQ(f.app.selectedNodes(), NodeRefs({{0, 1}}));
         }},
        {"m over a segment", Qt::Key_M, "m", {}, overSegment, {}, true,
         [](PointFixture& f) { expectNear(f.node(0, 1), {105, 100}, "in the middle"); }},
        {"Shift+M reads as m", Qt::Key_M, "M", Qt::ShiftModifier, overSegment, {}, true,
         [](PointFixture& f) { EXPECT_EQ(f.paths()[0].nodeCount(), 5); }},
        {"d over a node, not the pick", Qt::Key_D, "d", {}, overNode, firstPicked, true,
         [](PointFixture& f) {
             EXPECT_EQ(f.paths()[0].nodeCount(), 3);
             expectNear(f.node(0, 0), {100, 100}, "the picked node stays");
             // Once node (0, 2) is deleted, the former last node moves down from index 3 to 2.
             expectNear(f.node(0, 2), {130, 100}, "the hovered one went");
         }},
        {"s over a node", Qt::Key_S, "s", {}, overNode, firstPicked, true,
         [](PointFixture& f) {
             EXPECT_TRUE(f.paths()[0].nodes[2].smooth);
             EXPECT_FALSE(f.paths()[0].nodes[0].smooth);
         }},
        {"b over a node", Qt::Key_B, "b", {}, overNode, firstPicked, true,
         [](PointFixture& f) {
             EXPECT_EQ(f.paths().size(), 3u);
             EXPECT_TRUE(f.app.selectedNodes().empty());
         }},
        {"c over a corner", Qt::Key_C, "c", {}, overNode, {}, true, unchanged},
        {"l over a segment", Qt::Key_L, "l", {}, overSegment, {}, true, unchanged},
        {"a over a segment", Qt::Key_A, "a", {}, overSegment, {}, true, unchanged},
        {"i with nothing to act on", Qt::Key_I, "i", {}, {}, {}, true, unchanged},
        {"d with nothing to act on", Qt::Key_D, "d", {}, {}, {}, true, unchanged},
        {"another letter", Qt::Key_X, "x", {}, overNode, {}, false, unchanged},
        {"a key without characters", Qt::Key_F5, {}, {}, overNode, {}, false, unchanged},
        {"Ctrl+A picks every node", Qt::Key_A, "a", Qt::ControlModifier, {}, {}, true,
         [](PointFixture& f) {
             // Four nodes of the line and four of the square.
             EXPECT_EQ(f.app.selectedNodes().size(), 8u);
             EXPECT_EQ(f.app.selection(), f.idAt(0)) << "no items selected besides";
             EXPECT_TRUE(f.app.extraSelection().isEmpty());
         }},
        {"Ctrl+Z passes on", Qt::Key_Z, "z", Qt::ControlModifier, {}, {}, false, unchanged},
        {"Ctrl+Delete passes on", Qt::Key_Delete, {}, Qt::ControlModifier, {}, firstPicked, false, unchanged},
    };
    for (const Case& c : cases) {
        PointFixture f;
        f.startEditing();
        // Pick and hover go into the model before the key is sent, since handlePointKey is given
        // neither of them.
        f.app.setSelectedNodes(c.picked);
        f.app.setEditHover(c.hover);
        EXPECT_EQ(f.key(c.key, c.characters, c.modifiers), c.consumed) << c.name;
        // Adds the case's name to failures inside check, whose own expectations do not carry it.
        SCOPED_TRACE(c.name);
        c.check(f);
        const bool ends = c.key == Qt::Key_Escape || c.key == Qt::Key_Return || c.key == Qt::Key_Enter;
        EXPECT_EQ(f.app.editingPointsID().has_value(), !ends);
    }
}

TEST(PointEditing, NudgesGoAlongTheItemsOwnAxes)
{
    PointFixture f;
    f.startEditing(twoPaths(), 90);
    // node() gives the position before the item's rotation; transform turns it into the place on
    // the bed, which is where the direction of the nudge shows.
    const Point2 before = f.itemAt(0).transform(f.node(0, 0));
    f.app.setSelectedNodes({{0, 0}});
    EXPECT_TRUE(f.key(Qt::Key_Right, {}, Qt::ShiftModifier));
    const Point2 after = f.itemAt(0).transform(f.node(0, 0));
    EXPECT_NEAR(after.x, before.x, 1e-6);
    // Shift+Right goes 5 mm along the item's own x axis, and a turn of 90 degrees points that axis
    // along the bed's y.
    EXPECT_NEAR(after.y, before.y + 5, 1e-6) << "upwards on the bed";
}

TEST(PointEditing, HitTests)
{
    PointFixture f;
    Paths paths = twoPaths();
    // Gives node (0, 1) both handles and node (1, 0) an outgoing one, so the handle tests can tell
    // the two sides and the two paths apart.
    paths[0].nodes[1].hIn = Point2(108, 103);
    paths[0].nodes[1].hOut = Point2(112, 103);
    paths[1].nodes[0].hOut = Point2(104, 118);
    f.startEditing(paths);

    // Node (0, 0) and node (1, 0) are 20 mm apart; the probe halfway is equally near both.
    EXPECT_EQ(f.editing.nodeHit({100, 110}, 10), NodeRef(0, 0));
    EXPECT_EQ(f.editing.nodeHit({100, 111}, 10), NodeRef(1, 0));
    EXPECT_EQ(f.editing.nodeHit({100, 110}, 9.9), std::nullopt);
    // Node (0, 2), 9.5 away, is within reach too, but node (0, 1) is only 0.5 away.
    EXPECT_EQ(f.editing.nodeHit({110.5, 100}, 10), NodeRef(0, 1)) << "the nearest wins";

    EXPECT_TRUE(f.editing.handleOwners().empty());
    EXPECT_EQ(f.editing.handleHit({112, 103}, 1), std::nullopt) << "handles of unpicked nodes are not there";
    // Node (5, 5) does not exist; it must be skipped without hiding the handles of the valid pick.
    f.app.setSelectedNodes({{0, 1}, {5, 5}});
    // The flag is true for the outgoing handle and false for the incoming one.
    EXPECT_EQ(f.editing.handleHit({112, 103}, 1), (PointEditing::HandleHit{{0, 1}, true}));
    EXPECT_EQ(f.editing.handleHit({108, 103}, 1), (PointEditing::HandleHit{{0, 1}, false}));
    f.app.setSelectedNodes({});
    f.app.setSelectedSegment(SegmentRef(1, 3));
    EXPECT_EQ(f.editing.handleOwners(), NodeRefs({{1, 3}, {1, 0}})) << "the closing segment's ends";
    EXPECT_EQ(f.editing.handleHit({104, 118}, 1), (PointEditing::HandleHit{{1, 0}, true}));
    // A closed path of four nodes has segments 0 to 3, so 4 is one too many and owns no handles.
    f.app.setSelectedSegment(SegmentRef(1, 4));
    EXPECT_TRUE(f.editing.handleOwners().empty());
}

TEST(PointEditing, Picking)
{
    PointFixture f;
    f.startEditing();
    f.app.setSelectedSegment(SegmentRef(0, 0));
    // Without the flag the pick is replaced and the picked segment dropped.
    f.editing.pickNode({0, 1}, false);
    EXPECT_EQ(f.app.selectedNodes(), NodeRefs({{0, 1}}));
    EXPECT_FALSE(f.app.selectedSegment().has_value());
    // With the flag set the pick is toggled: a new node is added at the end, and one already
    // picked, as in the next call, is taken out while the rest stay.
    f.editing.pickNode({0, 2}, true);
    EXPECT_EQ(f.app.selectedNodes(), NodeRefs({{0, 1}, {0, 2}}));
    f.editing.pickNode({0, 1}, true);
    EXPECT_EQ(f.app.selectedNodes(), NodeRefs({{0, 2}}));
    f.editing.pickNode({1, 3}, false);
    EXPECT_EQ(f.app.selectedNodes(), NodeRefs({{1, 3}}));
}

TEST(PointEditing, APickLeftOverFromBeforeAnUndoIsPassedOver)
{
    PointFixture f;
    f.startEditing();
    // Path 0 ends at node 3 and there is no path 4, so neither reference leads to a node.
    const NodeRefs stale{{0, 7}, {4, 0}};
    f.editing.nudgeNodes(stale, 3, 3);
    f.editing.dragNodes(stale, {0, 0}, {5, 5});
    f.editing.moveHandle({9, 9}, true, {0, 0});
    // Each of these calls is given a path or node that is not there. They must pass it over
    // without reading out of range, and the paths are compared once at the end, so none may leave
    // a trace.
    f.editing.bendSegment(3, 9, 0.5, {0, 0});
    f.editing.performPointAction(PointAction::breakAt, stale, std::nullopt, 0.5);
    f.editing.performPointAction(PointAction::smooth, stale, std::nullopt, 0.5);
    expectSamePaths(f.paths(), twoPaths());
}

TEST(PointEditing, EditingEndsWithTheSelectionAndAnEditWithoutAnItemDoesNothing)
{
    PointFixture f;
    f.startEditing();
    // Point editing now refers to an item that is not in the design, while the real item is still
    // selected.
    f.app.setEditingPointsID(QUuid::createUuid());
    const Document before = f.app.document();
    // The edit looks its item up by the editing id, not by the selection; otherwise the selected
    // shape would move here.
    f.editing.nudgeNodes({{0, 0}}, 1, 1);
    EXPECT_EQ(f.app.document(), before);
    EXPECT_TRUE(f.editing.pointEditPaths().empty());
    // Clearing the selection ends point editing even when the id being edited belongs to no item.
    f.app.setSelection(std::nullopt);
    EXPECT_FALSE(f.app.editingPointsID().has_value());
}

} // namespace
} // namespace kc
