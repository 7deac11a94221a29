// Moving, resizing and turning the selection by dragging on the canvas, on the model alone.
#include "LaserCore/document/SelectionBox.h"
#include "app/model/canvas/SelectionDrags.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/Selection.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace kc {
namespace {

// A 400 × 300 mm bed at 2 points per mm; the bed's back-left corner at (50, 20).
const BedMapping map{2, {50, 20}, 300};
const GridSnap snapMillimetre{true, 1, false};
// Only the last flag differs from snapMillimetre: it stands for Alt held and suspends the
// snapping.
const GridSnap freeHand{true, 1, true};

// The base fixture is constructed before the members, so its app exists by the time drags is built
// on it.
struct DragFixture : test::EditingFixture {
    SelectionDrags drags{app};

    void select(std::initializer_list<std::size_t> indices) { Selection(app).selectItems(ids(indices)); }

    // The view point of a bed point.
    QPointF at(Point2 bed) const { return map.viewPoint(bed); }
};

void expectFrame(const JobItem& item, Rect expected, const char* what)
{
    EXPECT_NEAR(item.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(item.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(item.width, expected.width, 1e-9) << what;
    EXPECT_NEAR(item.height, expected.height, 1e-9) << what;
}

TEST(SelectionDrags, AMoveLandsTheLeftAndFrontEdgesOnTheGridInsideTheWorkArea)
{
    struct Case {
        const char* what;
        QPointF translation; // points
        GridSnap snap;
        Point2 corner;       // the first item's new corner
    };
    // At 2 points per mm, (7, -5) means 3.5 mm to the right and 2.5 mm back, since view y grows
    // downwards. The corner reaches (13.8, 23.1) and snaps to (14, 23). Both items together span
    // 40 × 20 mm, so their corner can go no further than 400 - 40 = 360 and 300 - 20 = 280.
    for (const Case& c : std::vector<Case>{
             {"snapped", {7, -5}, snapMillimetre, {14 + 0.0, 23}},
             {"held free with Alt", {7, -5}, freeHand, {13.8, 23.1}},
             {"stopped at the right and back edges", {2000, -2000}, snapMillimetre, {360, 280}},
             {"stopped at the left and front edges", {-2000, 2000}, snapMillimetre, {0, 0}},
         }) {
        DragFixture f;
        f.design({f.item(10.3, 20.6, 10, 10), f.item(40.3, 30.6, 10, 10), f.item(200, 200, 5, 5)});
        f.select({0, 1});
        f.drags.beginMove();
        f.drags.dragSelection(c.translation, map, c.snap);
        f.drags.end();
        EXPECT_NEAR(f.itemAt(0).x, c.corner.x, 1e-9) << c.what;
        EXPECT_NEAR(f.itemAt(0).y, c.corner.y, 1e-9) << c.what;
        EXPECT_NEAR(f.itemAt(1).x - f.itemAt(0).x, 30, 1e-9) << c.what << ": the selection moves as one";
        EXPECT_EQ(f.itemAt(2).x, 200) << c.what << ": an item not selected stays";
    }
}

TEST(SelectionDrags, ASelectionWiderThanTheWorkAreaStaysPinnedAtZero)
{
    DragFixture f;
    // For a width of 500 the highest x that fits, 400 - 500 = -100, lies below the lowest, 0. The
    // two limits contradict each other, and the one at 0 has to win.
    f.design({f.item(5, 10, 500, 20)});
    f.select({0});
    f.drags.beginMove();
    for (const QPointF translation : {QPointF(100, 0), QPointF(-100, -40)})
        f.drags.dragSelection(translation, map, snapMillimetre);
    EXPECT_EQ(f.itemAt(0).x, 0) << "its left edge goes to 0 and stays";
    EXPECT_EQ(f.itemAt(0).y, 30) << "it still moves back";
}

TEST(SelectionDrags, NothingSelectedMovesNothing)
{
    DragFixture f;
    f.design({f.item(5, 10, 20, 20)});
    // With an empty selection no move begins, so the drag that follows has nothing to act on.
    f.drags.beginMove();
    EXPECT_FALSE(f.drags.isMoving());
    f.drags.dragSelection({100, 100}, map, snapMillimetre);
    EXPECT_EQ(f.itemAt(0).x, 5);
}

TEST(SelectionDrags, TheOneItemMovesByItsOwnCornerKeepingItsTurnedBoundsInside)
{
    DragFixture f;
    JobItem turned = f.item(100, 100, 40, 10);
    turned.rotation = 90; // bounds 10 × 40, from x 115
    f.design({turned});
    f.select({0});
    const JobItem start = f.itemAt(0);
    // No beginMove() is needed here. The translation counts from where the item was at the first
    // call, although every call is handed the item as it is now.
    f.drags.dragItem(f.itemAt(0), {20.8, -8.6}, map.scale, snapMillimetre);
    EXPECT_EQ(f.itemAt(0).x, 110); // 100 + 10.4, snapped
    EXPECT_EQ(f.itemAt(0).y, 104); // 100 + 4.3, snapped

    f.drags.dragItem(f.itemAt(0), {-1000, 1000}, map.scale, snapMillimetre);
    // The limit holds for the turned bounds, which begin 15 mm to the right of the item's own x.
    // The item therefore ends at x = -15, and clamping its own corner to 0 would stop it too
    // early.
    EXPECT_NEAR(f.itemAt(0).bounds().minX(), 0, 1e-9);
    EXPECT_NEAR(f.itemAt(0).bounds().minY(), 0, 1e-9);
    // If translations added up from call to call, a zero one would leave the item at the edge.
    f.drags.dragItem(f.itemAt(0), {0, 0}, map.scale, snapMillimetre);
    EXPECT_EQ(f.itemAt(0), start) << "back at the start, the item is as it was";
}

// The top right handle starts at (120, 110). Dragged freely to (130.2, 115) it gives 30.2 × 15,
// snapped to 30 × 15. With kept proportions the new diagonal (40, 10) is projected onto the old
// one (20, 10): (40 × 20 + 10 × 10) / (20² + 10²) = 1.8, hence 36 × 18. Past the opposite corner
// the size stays at 2 × 2 and does not flip over.
TEST(SelectionDrags, ResizingFollowsTheHandleDownToTwoMillimetres)
{
    struct Case {
        const char* what;
        BoxHandle handle;
        Point2 pointer; // where the handle is dragged to, mm
        // This matters for corner handles; the left handle keeps the height at 10 even when it is
        // set, and it ignores the pointer's y of 200.
        bool keepProportions;
        Rect frame;
    };
    // A 20 × 10 item at (100, 100).
    for (const Case& c : std::vector<Case>{
             {"corner, free proportions", BoxHandle::topRight, {130.2, 115}, false, {100, 100, 30, 15}},
             {"corner, kept proportions", BoxHandle::topRight, {140, 110}, true, {100, 100, 36, 18}},
             {"across the opposite corner", BoxHandle::topRight, {50, 50}, false, {100, 100, 2, 2}},
             {"side handle changes one side", BoxHandle::left, {90, 200}, true, {90, 100, 30, 10}},
             {"stopped at the work area", BoxHandle::right, {900, 105}, false, {100, 100, 300, 10}},
         }) {
        DragFixture f;
        f.design({f.item(100, 100, 20, 10)});
        f.select({0});
        // The frame is the one from before the drag, and the start point is derived from it, so
        // the pointer begins exactly on the handle.
        const Rect frame = f.itemAt(0).frame();
        const QPointF start = f.at(SelectionBox::position(c.handle, frame, 0));
        f.drags.resizeSelection(c.handle, start, f.at(c.pointer), frame, 0, map, snapMillimetre, c.keepProportions);
        expectFrame(f.itemAt(0), c.frame, c.what);
    }
}

TEST(SelectionDrags, AThinItemStretchedBySideGrowsToTheFloor)
{
    DragFixture f;
    f.design({f.item(100, 100, 20, 1)});
    f.select({0});
    const Rect frame = f.itemAt(0).frame();
    const QPointF start = f.at(SelectionBox::position(BoxHandle::right, frame, 0));
    // 20 points are 10 mm, which takes the width from 20 to 30. A side handle does not stretch the
    // height, but 1 mm is below minSide and is raised to it.
    f.drags.resizeSelection(BoxHandle::right, start, start + QPointF(20, 0), frame, 0, map, snapMillimetre, true);
    EXPECT_EQ(f.itemAt(0).height, SelectionBox::minSide);
    EXPECT_EQ(f.itemAt(0).width, 30);
}

TEST(SelectionDrags, SeveralItemsScaleAlongTheFrameQuarterTurnedOnesOnTheirOwnAxes)
{
    DragFixture f;
    JobItem upright = f.item(0, 0, 10, 20);
    JobItem quarter = f.item(30, 5, 20, 10); // turned 90°: bounds 10 × 20 from (35, 0)
    quarter.rotation = 90;
    f.design({upright, quarter, f.item(300, 200, 5, 5)});
    f.select({0, 1});
    const Rect frame = *Selection::selectionBounds(f.app);
    ASSERT_NEAR(frame.maxX(), 45, 1e-9);
    ASSERT_NEAR(frame.height, 20, 1e-9);
    const QPointF start = f.at(SelectionBox::position(BoxHandle::right, frame, 0));
    // The frame spans x 0 … 45, so pulling its right handle to x 90 is a factor of 2 across and 1
    // in depth.
    f.drags.resizeSelection(BoxHandle::right, start, f.at({90, 10}), frame, 0, map, freeHand, false);

    EXPECT_NEAR(f.itemAt(0).width, 20, 1e-9) << "the upright item doubles its width";
    EXPECT_NEAR(f.itemAt(0).height, 20, 1e-9);
    EXPECT_NEAR(f.itemAt(1).width, 20, 1e-9);
    // At 90° the item's own height lies along the bed's x axis, so the factor of 2 goes to the
    // height, 10 to 20, and the width stays at 20.
    EXPECT_NEAR(f.itemAt(1).height, 20, 1e-9) << "the quarter-turned item doubles its own height";
    EXPECT_EQ(f.itemAt(1).rotation, 90);
    expectFrame(f.itemAt(2), {300, 200, 5, 5}, "not selected");
}

TEST(SelectionDrags, ATurnedItemResizesAlongItsOwnAxesWithoutGridOrLimit)
{
    DragFixture f;
    JobItem turned = f.item(380, 100, 20, 10);
    turned.rotation = 30;
    f.design({turned});
    f.select({0});
    const JobItem item = f.itemAt(0);
    const QPointF start = f.at(SelectionBox::position(BoxHandle::right, item.frame(), 30));
    // Along the item's own x axis, 30.3 mm further: past the bed's right edge, off the grid.
    const QPointF to = f.at(SelectionBox::position(BoxHandle::right, item.frame(), 30)
                            + Point2(30.3 * std::cos(M_PI / 6), 30.3 * std::sin(M_PI / 6)));
    // The width grows by exactly 30.3 mm. Snapping would make it a whole number, and the edge at x
    // 400 would stop the handle, which starts at about x 398.7.
    f.drags.resizeSelection(BoxHandle::right, start, to, item.frame(), 30, map, snapMillimetre, true);
    EXPECT_NEAR(f.itemAt(0).width, 50.3, 1e-9);
    EXPECT_NEAR(f.itemAt(0).height, 10, 1e-9);
    EXPECT_EQ(f.itemAt(0).rotation, 30);
}

TEST(SelectionDrags, ShiftTurnsInFifteenDegreeSteps)
{
    // Dragging a knob a little over a third of a right angle anticlockwise about the centre.
    const auto turnBy = [](DragFixture& f, const Rect& frame, double degrees, bool inSteps) {
        const Point2 centre = frame.center();
        // Both points lie on a circle of 50 mm about the centre, so the angle between them is
        // exactly the one asked for.
        const QPointF start = f.at(centre + Point2(50, 0));
        const double radians = degrees * M_PI / 180;
        const QPointF to = f.at(centre + Point2(50 * std::cos(radians), 50 * std::sin(radians)));
        return f.drags.turnSelection(start, to, frame, map, inSteps);
    };

    DragFixture several;
    several.design({several.item(100, 100, 20, 10), several.item(140, 100, 20, 10)});
    several.select({0, 1});
    const Rect both = *Selection::selectionBounds(several.app);
    // 37 / 15 ≈ 2.47 rounds to two steps, which is 30°.
    EXPECT_NEAR(turnBy(several, both, 37, true), 30, 1e-9);
    EXPECT_NEAR(several.itemAt(0).rotation, 30, 1e-9);
    EXPECT_NEAR(several.itemAt(1).rotation, 30, 1e-9);
    EXPECT_NEAR(turnBy(several, both, -37, true), 330, 1e-9) << "the label of several is brought into 0 … 360";
    // Without steps the angle passes unrounded, and the turns made before it do not add to the
    // result.
    EXPECT_NEAR(turnBy(several, both, 37, false), 37, 1e-9);

    DragFixture one;
    JobItem item = one.item(100, 100, 20, 10);
    item.rotation = 10;
    one.design({item});
    one.select({0});
    // The steps apply to the turn and not to the resulting angle: 10 + 30 = 40, whereas rounding
    // 10 + 37 = 47 would give 45.
    EXPECT_NEAR(turnBy(one, one.itemAt(0).frame(), 37, true), 40, 1e-9) << "one item shows its own rotation";
    // x and y describe the unturned frame, so a turn about the item's own centre leaves them as
    // they were.
    EXPECT_NEAR(one.itemAt(0).x, 100, 1e-9) << "one item turns about its own centre";
}

TEST(SelectionDrags, AContinuousDragIsOneUndoStep)
{
    DragFixture f;
    f.design({f.item(10, 10, 10, 10), f.item(100, 100, 10, 10)});
    const Document before = f.app.document();
    f.select({0});
    // The count is taken after design() and select(), so the comparison below sees the drag alone.
    const std::size_t steps = f.undoSteps();
    f.drags.beginMove();
    for (int step = 1; step <= 20; ++step) {
        f.drags.dragSelection({step * 3.0, -step * 2.0}, map, snapMillimetre);
        // The pauses stretch the drag over 2 s, and its 20 changes must still merge into one step.
        f.clock.advance(std::chrono::milliseconds(100));
    }
    f.drags.end();
    EXPECT_EQ(f.undoSteps(), steps + 1);
    ClearAndHistory(f.app).undo();
    // One undo has to go back to the state before the first change, not just to the one before the
    // last.
    EXPECT_EQ(f.app.document(), before);
}

} // namespace
} // namespace kc
