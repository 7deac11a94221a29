/*
 * Checks how selected items are moved, lined up, spaced out and resized on the work area. Each
 * case builds a fresh EditingFixture, places items, selects some by id through Selection, and then
 * makes one Arrangement call. The outcome is read back from the design by item index, since
 * arranging changes coordinates and not the order of items. Where the number of undo steps
 * matters, it is taken after the design and selection are set up, so that just the arranging call
 * is counted.
 */
#include "app/model/editing/Arrangement.h"
#include "app/model/editing/Selection.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace kc {
namespace {

using test::EditingFixture;
using Alignment = Arrangement::Alignment;

// The x of every item, in design order.
std::vector<double> xs(const AppModel& model)
{
    std::vector<double> values;
    for (const JobItem& item : model.document().items)
        values.push_back(item.x);
    return values;
}

// The move is shortened to the room that is left, not refused: a right edge at 398 mm asked to go
// 5 mm goes 2. Limits also apply to a move by (0, 0), which pulls an item at x = -3 back to 0.
TEST(Arrangement, MovesStayInsideTheWorkArea)
{
    // The work area is 400 × 300 mm.
    struct Case {
        const char* name;
        Rect frame; // of the one selected item
        double dx;
        double dy;
        double x;
        double y;
        bool written;
    };
    const Case cases[] = {
        {"right edge 2 mm inside: 2 mm", Rect(378, 50, 20, 10), 5, 0, 380, 50, true},
        {"left edge at -3 by (0, 0): pulled in", Rect(-3, 50, 20, 10), 0, 0, 0, 50, true},
        {"inside by (0, 0): nothing written", Rect(10, 50, 20, 10), 0, 0, 10, 50, false},
        {"wider than the work area: left edge on 0", Rect(-20, 50, 450, 10), 35, 0, 0, 50, true},
        {"front edge held at 0", Rect(10, 4, 20, 10), -10, -10, 0, 0, true},
        {"back edge held at the work height", Rect(10, 280, 20, 10), 0, 30, 10, 290, true},
    };
    // Item 1 is never selected, so its x of 100 shows that the move leaves other items alone. An
    // item wider than the bed cannot fit at both sides, and its left edge wins: -20 + 35 would be
    // 15, but it lands on 0.
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(c.frame.x, c.frame.y, c.frame.width, c.frame.height), f.item(100, 100, 5, 5)});
        Selection(f.app).selectItems(f.ids({0}));
        const std::size_t steps = f.undoSteps();

        Arrangement(f.app).moveSelection(c.dx, c.dy);

        EXPECT_DOUBLE_EQ(f.itemAt(0).x, c.x) << c.name;
        EXPECT_DOUBLE_EQ(f.itemAt(0).y, c.y) << c.name;
        EXPECT_EQ(f.itemAt(1).x, 100) << c.name;
        EXPECT_EQ(f.undoSteps(), steps + (c.written ? 1 : 0)) << c.name;
    }

    EditingFixture f;
    f.design({f.item(10, 10, 5, 5)});
    const Document before = f.app.document();
    Arrangement(f.app).moveSelection(5, 5);
    EXPECT_EQ(f.app.document(), before) << "nothing selected";
}

// What the units line up with depends on their number. A single unit, whether a loose item or a
// whole group, lines up with the work area, while two or more line up with the box around them
// all.
TEST(Arrangement, LiningUp)
{
    const QUuid group = QUuid::createUuid();
    struct Case {
        const char* name;
        std::initializer_list<std::size_t> selected;
        Alignment alignment;
        std::vector<double> x; // of items 0, 1, 2
        double y0;
    };
    // Item 0: 10 × 10 at (50, 20); items 1 and 2: one group, 10 × 10 at (100, 40) and (130, 60).
    const Case cases[] = {
        {"one item left: on 0", {0}, Alignment::left, {0, 100, 130}, 20},
        {"one item top: back edge on the work height", {0}, Alignment::top, {50, 100, 130}, 290},
        {"one item centred on half the work width", {0}, Alignment::centerX, {195, 100, 130}, 20},
        {"one whole group moves as one", {1, 2}, Alignment::left, {50, 0, 30}, 20},
        {"group and item right: the outermost stays", {0, 1, 2}, Alignment::right, {130, 100, 130}, 20},
        {"group and item bottom", {0, 1, 2}, Alignment::bottom, {50, 100, 130}, 20},
    };
    // For the right alignment the group spans x from 100 to 140, so item 0, 10 mm wide, goes to
    // 130 and the group stays. For bottom, item 0 already has the lowest edge at y = 20 and keeps
    // it. y grows towards the back, which is why top means 300 - 10 = 290.
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(50, 20, 10, 10), f.item(100, 40, 10, 10, group), f.item(130, 60, 10, 10, group)});
        Selection(f.app).selectItems(f.ids(c.selected));

        Arrangement(f.app).align(c.alignment);

        EXPECT_EQ(xs(f.app), c.x) << c.name;
        EXPECT_DOUBLE_EQ(f.itemAt(0).y, c.y0) << c.name;
    }
}

// Units follow the design order of their first selected member, so the group of items 0 and 2
// comes before item 1. Its box joins (0, 0, 10, 10) and (20, 30, 10, 10) into 30 × 40; with item 3
// at x = 90 it would have been 100 wide.
TEST(Arrangement, GroupsAreUnitsOfTheirSelectedMembers)
{
    EditingFixture f;
    const QUuid group = QUuid::createUuid();
    f.design({f.item(0, 0, 10, 10, group), f.item(50, 0, 10, 10), f.item(20, 30, 10, 10, group),
              f.item(90, 0, 10, 10, group)});
    Selection(f.app).selectItems(f.ids({0, 1, 2}));

    const std::vector<Arrangement::ArrangeUnit> units = Arrangement::arrangeUnits(f.app);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(Arrangement::arrangeUnitCount(f.app), 2u);
    EXPECT_EQ(units[0].ids, f.ids({0, 2})) << "the unselected member plays no part";
    EXPECT_EQ(units[0].box, Rect(0, 0, 30, 40));
    EXPECT_EQ(units[1].ids, f.ids({1}));
}

// The outermost units stay and the free length is shared among the gaps. Widths 10, 20 and 10 in a
// span of 100 leave 60, so two gaps of 30 put the middle unit at 40. When the widths exceed the
// span the gap turns negative: 60 - 90 over two gaps is -15, which puts the second unit at 30 - 15
// = 15.
TEST(Arrangement, SpacingEvenly)
{
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        std::vector<double> x;
    };
    const Case cases[] = {
        {"two units: nothing", {Rect(0, 0, 10, 10), Rect(50, 0, 10, 10)}, {0, 50}},
        {"widths 10, 20, 10 between 0 and 100: gaps of 30",
         {Rect(0, 0, 10, 10), Rect(20, 0, 20, 10), Rect(90, 0, 10, 10)}, {0, 40, 90}},
        {"sorted by centre, not design order",
         {Rect(90, 0, 10, 10), Rect(0, 0, 10, 10), Rect(20, 0, 20, 10)}, {90, 0, 40}},
        {"too wide: even overlaps", {Rect(0, 0, 30, 10), Rect(10, 0, 30, 10), Rect(30, 0, 30, 10)}, {0, 15, 30}},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        std::vector<JobItem> items;
        for (const Rect& frame : c.frames)
            items.push_back(f.item(frame.x, frame.y, frame.width, frame.height));
        f.design(items);
        Selection(f.app).selectAll();

        Arrangement(f.app).spaceEvenly(true);

        EXPECT_EQ(xs(f.app), c.x) << c.name;
    }

    // The same sum along y: heights 10, 20 and 10 between 0 and 100 put the middle item at 40, and
    // x must not change.
    EditingFixture f;
    f.design({f.item(0, 0, 10, 10), f.item(0, 20, 10, 20), f.item(0, 90, 10, 10)});
    Selection(f.app).selectAll();
    Arrangement(f.app).spaceEvenly(false);
    EXPECT_DOUBLE_EQ(f.itemAt(1).y, 40) << "front to back";
    EXPECT_EQ(f.itemAt(1).x, 0);
}

// The lower left corner of the selection stays at (20, 30) while the size changes. Keeping
// proportions carries the factor of the given side over to the other: 50 / 100 halves the height
// to 25, and 100 / 50 doubles the width to 200.
TEST(Arrangement, ResizingTheSelectionAsAWhole)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<double> width;
        std::optional<double> height;
        bool keep;
        std::optional<Rect> bounds; // nothing: unchanged
    };
    // The selection: 100 × 50 at (20, 30), two items.
    const Case cases[] = {
        {"width 50 keeping proportions", 50, std::nullopt, true, Rect(20, 30, 50, 25)},
        {"width 50 alone", 50, std::nullopt, false, Rect(20, 30, 50, 50)},
        {"height 100 keeping proportions", std::nullopt, 100, true, Rect(20, 30, 200, 100)},
        {"width 0", 0, std::nullopt, true, std::nullopt},
        {"negative width", -10, std::nullopt, false, std::nullopt},
        {"not a number", nan, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(20, 30, 40, 50), f.item(80, 30, 40, 20)});
        Selection(f.app).selectAll();
        const Document before = f.app.document();
        const std::size_t steps = f.undoSteps();

        Arrangement(f.app).resizeSelection(c.width, c.height, c.keep);

        // Zero, negative and NaN sizes must leave the design equal to what it was, so there are no
        // new bounds to compare.
        if (!c.bounds) {
            EXPECT_EQ(f.app.document(), before) << c.name;
            continue;
        }
        EXPECT_EQ(Selection::selectionBounds(f.app), c.bounds) << c.name;
        EXPECT_EQ(f.undoSteps(), steps + 1) << c.name;
    }

    // The width alone could be doubled here, but with proportions kept a selection without height
    // is left as it is.
    EditingFixture f;
    f.design({f.item(0, 50, 30, 0)});
    Selection(f.app).selectAll();
    const Document before = f.app.document();
    Arrangement(f.app).resizeSelection(60, std::nullopt, true);
    EXPECT_EQ(f.app.document(), before) << "a straight line of zero height";
}

} // namespace
} // namespace kc
