// Point editing on the canvas: presses, drags, clicks and double clicks on the overlay, the
// double clicks that start it, and its keys wherever the focus lies in the window.
#include "app/model/editing/PointEditing.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/canvas/CanvasFixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace kc {
namespace {

using Paths = PointEditing::Paths;

using test::corners;

// A 60 mm square of corners at (100, 100) whose second side bulges out from node 1's out handle.
Paths square()
{
    Paths paths{corners({{100, 100}, {160, 100}, {160, 160}, {100, 160}}, true)};
    paths[0].nodes[1].hOut = Point2(170, 110);
    return paths;
}

JobItem pathItem(const QUuid& layer, const Paths& paths)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Shape");
    item.layerID = layer;
    item.content = ShapeContent{};
    item.setOutline(paths);
    return item;
}

struct Editing : test::CanvasFixture {
    Editing()
    {
        design({pathItem(Document::defaultLayers().front().id, square()), item(250, 150, 30, 30)});
        app.setSelection(idAt(0));
        PointEditing(app).beginPointEditing();
        EXPECT_EQ(app.editingPointsID(), idAt(0));
    }

    const Paths& paths() { return PointEditing(app).pointEditPaths(); }
    Point2 node(int index) { return paths().at(0).nodes.at(std::size_t(index)).p; }
    QPoint atNode(int index) { return at(node(index)); }
    void click(QPoint where, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(&canvas, Qt::LeftButton, modifiers, where);
    }
    // As the window system delivers it: a click, the second press as a double click, its release.
    void doubleClick(QPoint where)
    {
        click(where);
        QTest::mouseDClick(&canvas, Qt::LeftButton, Qt::NoModifier, where);
        QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, where);
    }
    NodeRefs picked(std::initializer_list<int> nodes) const
    {
        NodeRefs made;
        for (const int node : nodes)
            made.insert(NodeRef(0, node));
        return made;
    }
};

void expectNear(Point2 actual, Point2 expected, double tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

TEST(PointEditOverlay, ClicksOnNodesPickThemAndShiftOrCtrlToggle)
{
    Editing f;
    const Document before = f.app.document();
    f.app.setSelectedSegment(SegmentRef(0, 2));
    f.click(f.atNode(0));
    EXPECT_EQ(f.app.selectedNodes(), f.picked({0}));
    EXPECT_FALSE(f.app.selectedSegment().has_value());
    f.click(f.atNode(2) + QPoint(2, 1));
    EXPECT_EQ(f.app.selectedNodes(), f.picked({2})) << "a click within 2 points picks alone";
    f.click(f.atNode(3), Qt::ShiftModifier);
    f.click(f.atNode(0), Qt::ControlModifier);
    EXPECT_EQ(f.app.selectedNodes(), f.picked({0, 2, 3}));
    f.click(f.atNode(2), Qt::ShiftModifier);
    EXPECT_EQ(f.app.selectedNodes(), f.picked({0, 3}));
    f.click(f.atNode(3));
    EXPECT_EQ(f.app.selectedNodes(), f.picked({0, 3})) << "a plain click on a picked node keeps the pick";
    EXPECT_EQ(f.app.document(), before) << "clicks move nothing";
}

TEST(PointEditOverlay, DraggingAPickedGroupKeepsTheLeadUnderThePointerOnTheGrid)
{
    Editing f;
    f.click(f.atNode(0));
    f.click(f.atNode(3), Qt::ShiftModifier);
    const std::size_t steps = f.undoSteps();
    f.drag({f.atNode(0), f.at(110.3, 95.2), f.at(120, 90)});
    expectNear(f.node(0), {120, 90}, 1e-6, "the lead, snapped");
    expectNear(f.node(3), {120, 150}, 1e-6, "the other picked node by the same offset");
    expectNear(f.node(2), {160, 160}, 1e-6, "an unpicked node stays");
    EXPECT_EQ(f.app.selectedNodes(), f.picked({0, 3}));
    EXPECT_EQ(f.undoSteps(), steps + 1) << "one undo step for the drag";
}

TEST(PointEditOverlay, ShiftTurnsANodeDragToFortyFiveDegreeSteps)
{
    Editing f;
    f.drag({f.atNode(0), f.at(108, 110), f.at(112, 108.6)}, Qt::ShiftModifier);
    const Point2 moved = f.node(0);
    EXPECT_GT(moved.x, 105);
    EXPECT_NEAR(moved.x - 100, moved.y - 100, 1e-6) << "on the diagonal";
}

TEST(PointEditOverlay, AModifierPressOnAPickedNodeTakesItOutAndMovesNothing)
{
    Editing f;
    f.click(f.atNode(0));
    f.click(f.atNode(3), Qt::ShiftModifier);
    const Paths before = f.paths();
    f.drag({f.atNode(0), f.at(110, 90), f.at(130, 80)}, Qt::ShiftModifier);
    EXPECT_EQ(f.app.selectedNodes(), f.picked({3}));
    for (int node = 0; node < 4; ++node)
        expectNear(f.node(node), before[0].nodes[std::size_t(node)].p, 1e-9, "unmoved");
}

TEST(PointEditOverlay, HandlesShowOnlyForPickedNodesAndThePickedSegmentsEnds)
{
    Editing f;
    // Node 1's out handle at (170, 110) lies away from every node and segment: while it is not
    // shown, a press there starts a rubber band.
    const QPoint handle = f.at(170, 110);
    QTest::mousePress(&f.canvas, Qt::LeftButton, Qt::NoModifier, handle);
    f.move(handle + QPoint(10, 10));
    EXPECT_TRUE(f.canvas.rubberBand().has_value());
    QTest::mouseRelease(&f.canvas, Qt::LeftButton, Qt::NoModifier, handle + QPoint(10, 10));
    EXPECT_FALSE(f.canvas.rubberBand().has_value());

    for (const bool bySegment : {false, true}) {
        Editing g;
        if (bySegment)
            g.click(g.at(130, 100)); // segment 0 runs from node 0 to node 1
        else
            g.click(g.atNode(1));
        g.drag({handle, g.at(175, 120)});
        ASSERT_TRUE(g.paths()[0].nodes[1].hOut.has_value());
        expectNear(*g.paths()[0].nodes[1].hOut, {175, 120}, 0.5, bySegment ? "by the segment" : "by the node");
        expectNear(g.node(1), {160, 100}, 1e-6, "the node stays");
    }
}

TEST(PointEditOverlay, APressOnASegmentPicksItAndADragBendsIt)
{
    Editing f;
    f.click(f.atNode(2));
    QTest::mousePress(&f.canvas, Qt::LeftButton, Qt::NoModifier, f.at(100, 130)); // segment 3: node 3 to node 0
    EXPECT_EQ(f.app.selectedSegment(), SegmentRef(0, 3));
    EXPECT_TRUE(f.app.selectedNodes().empty());
    for (int step = 1; step <= 4; ++step)
        f.move(f.at(100 - 2.5 * step, 130));
    QTest::mouseRelease(&f.canvas, Qt::LeftButton, Qt::NoModifier, f.at(90, 130));
    expectNear(f.paths()[0].point(3, 0.5), {90, 130}, 0.5, "the segment runs through the pointer");
    expectNear(f.node(3), {100, 160}, 1e-6, "its ends stay");
}

TEST(PointEditOverlay, DoubleClicksInsertOnASegmentAndDeleteANode)
{
    Editing f;
    f.doubleClick(f.at(100, 120));
    ASSERT_EQ(f.paths()[0].nodeCount(), 5);
    expectNear(f.node(4), {100, 120}, 0.5, "inserted where clicked");
    EXPECT_EQ(f.app.selectedNodes(), f.picked({4}));
    EXPECT_FALSE(f.app.selectedSegment().has_value());

    f.doubleClick(f.atNode(2));
    EXPECT_EQ(f.paths()[0].nodeCount(), 4);
    expectNear(f.node(2), {100, 160}, 1e-6, "node 2 went");
    EXPECT_TRUE(f.app.selectedNodes().empty());
}

TEST(PointEditOverlay, ARubberBandPicksTheNodesInsideItWithShiftAdding)
{
    for (const bool shift : {false, true}) {
        Editing f;
        f.click(f.atNode(2));
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        const QPoint start = f.at(90, 90);
        const QPoint end = f.at(170, 108); // holds nodes 0 and 1 and the handle (170, 110) not
        QTest::mousePress(&f.canvas, Qt::LeftButton, modifiers, start);
        f.move(start + QPoint(1, -1), modifiers);
        EXPECT_FALSE(f.canvas.rubberBand().has_value()) << "within 2 points nothing shows";
        f.move(end, modifiers);
        ASSERT_TRUE(f.canvas.rubberBand().has_value());
        EXPECT_EQ(*f.canvas.rubberBand(), QRectF(QPointF(start), QPointF(end)).normalized());
        QTest::mouseRelease(&f.canvas, Qt::LeftButton, modifiers, end);
        EXPECT_EQ(f.app.selectedNodes(), shift ? f.picked({0, 1, 2}) : f.picked({0, 1}));
        EXPECT_FALSE(f.app.selectedSegment().has_value());
        EXPECT_FALSE(f.canvas.rubberBand().has_value());
    }
}

TEST(PointEditOverlay, ClicksBesideTheNodesClearThePickThenEndEditingOrSwitchItems)
{
    Editing f;
    f.click(f.atNode(0));
    f.click(f.at(130, 130)); // inside the edited item, away from nodes and segments
    EXPECT_TRUE(f.app.selectedNodes().empty());
    EXPECT_EQ(f.app.editingPointsID(), f.idAt(0));
    f.click(f.at(350, 250));
    EXPECT_FALSE(f.app.editingPointsID().has_value());
    EXPECT_EQ(f.app.selection(), f.idAt(0)) << "the item stays selected";

    Editing g;
    g.click(g.at(265, 165));
    EXPECT_EQ(g.app.selection(), g.idAt(1));
    EXPECT_EQ(g.app.editingPointsID(), g.idAt(1)) << "editing moves to the other shape";
}

TEST(PointEditOverlay, AClickOnAHiddenItemFallsThrough)
{
    Editing f;
    Document design = f.app.document();
    design.items[1].hidden = true;
    f.app.setDocument(design);
    f.click(f.at(265, 165));
    EXPECT_FALSE(f.app.editingPointsID().has_value());
    EXPECT_EQ(f.app.selection(), f.idAt(0));
}

TEST(PointEditOverlay, MarkersShrinkWithTheNodesPerAreaWithinTwoAndFourAndAHalfPoints)
{
    struct Case {
        double width, height, scale;
        std::size_t nodes;
        double half;
    };
    for (const Case& c : {Case{100, 100, 2, 4, 4.5}, Case{100, 100, 2, 100000, 2}, Case{60, 60, 2, 100, 2.4},
                          Case{60, 60, 2, 0, 4.5}, Case{0, 50, 3, 10, 2}}) {
        EXPECT_NEAR(PointEditOverlay::markerHalfSize(c.width, c.height, c.scale, c.nodes), c.half, 1e-9)
            << c.width << " × " << c.height << " at " << c.scale << ", " << c.nodes << " nodes";
    }
}

TEST(PointEditOverlay, HoverMovesOnlyTheUnobservedHoverPoint)
{
    Editing f;
    test::ChangeLog changes(f.app);
    QTest::mouseMove(&f.canvas, f.at(130, 101));
    ASSERT_TRUE(f.app.editHover().has_value());
    expectNear(*f.app.editHover(), {130, 101}, 0.5, "in the item's space");
    EXPECT_TRUE(changes.fields.empty());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&f.canvas, &leave);
    EXPECT_FALSE(f.app.editHover().has_value());
}

TEST(PointEditOverlay, DoubleClicksOnTheBedStartEditingTheShapeBelow)
{
    test::CanvasFixture f;
    JobItem picture = f.item(100, 100, 40, 40);
    picture.content = ImageContent{QByteArray("not decoded here"), {}};
    f.design({pathItem(Document::defaultLayers().front().id, square()), picture});
    QTest::mouseClick(&f.canvas, Qt::LeftButton, Qt::NoModifier, f.at(120, 120));
    QTest::mouseDClick(&f.canvas, Qt::LeftButton, Qt::NoModifier, f.at(120, 120));
    QTest::mouseRelease(&f.canvas, Qt::LeftButton, Qt::NoModifier, f.at(120, 120));
    EXPECT_EQ(f.app.editingPointsID(), f.idAt(0)) << "the picture on top is passed over";
    EXPECT_EQ(f.app.selection(), f.idAt(0));
}

// The canvas in a window with a text field and the window's own Delete, Ctrl+A and Ctrl+Z.
struct KeyWindow : test::EditingFixture {
    QWidget window;
    CanvasView* canvas = nullptr;
    QLineEdit* field = nullptr;
    int deletes = 0;
    int undos = 0;

    KeyWindow()
    {
        auto* column = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        canvas = new CanvasView(app, &window);
        column->addWidget(field);
        column->addWidget(canvas, 1);
        addShortcut(QKeySequence(Qt::Key_Delete), deletes);
        addShortcut(QKeySequence(Qt::Key_Backspace), deletes);
        addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), undos);
        window.resize(1000, 760);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        design({pathItem(Document::defaultLayers().front().id, square()), item(250, 150, 30, 30)});
        app.setSelection(idAt(0));
        field->setFocus();
        PointEditing(app).beginPointEditing();
    }

    void addShortcut(const QKeySequence& keys, int& runs)
    {
        auto* action = new QAction(&window);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
        QObject::connect(action, &QAction::triggered, [&runs] { ++runs; });
    }

    int nodeCount() { return PointEditing(app).pointEditPaths().at(0).nodeCount(); }
};

TEST(PointEditKeys, StartingMovesTheFocusToTheCanvasOnTheNextTurn)
{
    KeyWindow f;
    EXPECT_TRUE(f.field->hasFocus()) << "not at once";
    EXPECT_TRUE(test::waitUntil([&] { return f.canvas->hasFocus(); }));
}

TEST(PointEditKeys, KeysItUsesStopThereAndOthersPassOn)
{
    KeyWindow f;
    ASSERT_TRUE(test::waitUntil([&] { return f.canvas->hasFocus(); }));
    QTest::keyClick(f.canvas, Qt::Key_Delete);
    QTest::keyClick(f.canvas, Qt::Key_Backspace);
    EXPECT_EQ(f.deletes, 0) << "consumed with nothing picked";
    EXPECT_EQ(f.nodeCount(), 4);

    QTest::keyClick(f.canvas, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.app.selectedNodes().size(), 4u) << "every node picked";
    EXPECT_EQ(f.app.selection(), f.idAt(0)) << "and no item selected besides";
    EXPECT_EQ(f.app.editingPointsID(), f.idAt(0));

    QTest::keyClick(f.canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.undos, 1) << "Ctrl+Z passes on";

    f.app.setSelectedNodes({{0, 0}});
    QTest::keyClick(f.canvas, Qt::Key_Backspace);
    EXPECT_EQ(f.nodeCount(), 3);
    EXPECT_EQ(f.deletes, 0);

    QTest::keyClick(f.canvas, Qt::Key_Escape);
    EXPECT_FALSE(f.app.editingPointsID().has_value());
    EXPECT_EQ(f.app.selection(), f.idAt(0));
}

TEST(PointEditKeys, ATextFieldWithTheFocusKeepsItsKeys)
{
    KeyWindow f;
    ASSERT_TRUE(test::waitUntil([&] { return f.canvas->hasFocus(); }));
    f.app.setSelectedNodes({{0, 0}});
    f.field->setFocus();
    f.field->setText(QStringLiteral("ab"));
    QTest::keyClick(f.field, Qt::Key_Backspace);
    EXPECT_EQ(f.field->text(), QStringLiteral("a"));
    EXPECT_EQ(f.nodeCount(), 4);
}

TEST(PointEditKeys, TheHoverRadiusIsEightPoints)
{
    KeyWindow f;
    ASSERT_TRUE(test::waitUntil([&] { return f.canvas->hasFocus(); }));
    const double radius = f.canvas->mapping().millimetres(8);
    // Over segment 0 by a little less than the radius: "m" inserts in its middle.
    QTest::mouseMove(f.canvas, f.canvas->mapping().viewPoint({130, 100 - radius * 0.8}).toPoint());
    QTest::keyClick(f.canvas, Qt::Key_M);
    EXPECT_EQ(f.nodeCount(), 5);
    QTest::mouseMove(f.canvas, f.canvas->mapping().viewPoint({200, 40}).toPoint());
    QTest::keyClick(f.canvas, Qt::Key_M);
    EXPECT_EQ(f.nodeCount(), 5) << "no segment under the pointer or picked";
}

} // namespace
} // namespace kc
