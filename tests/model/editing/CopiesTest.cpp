/*
 * Checks the ways to multiply, turn and centre items: a grid of given size, a grid that fills the
 * bed, a single duplicate, rotation of one item or of the whole design, and centring. Copies are
 * appended to the end of the design, so the tests find originals by their old index and copies
 * behind them. x grows to the right and y towards the back, hence grid rows run towards the front
 * with falling y. Unless a test sets another work area, it is 400 × 300 mm.
 */
#include "app/model/editing/Copies.h"
#include "app/model/editing/Selection.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kc {
namespace {

using test::EditingFixture;

// The count returned is that of the copies, so 3 × 2 cells give 5, the original being the first
// cell. Names carry the cell number and therefore start at "Box 2".
TEST(Copies, GridOfOneItemNumbersItsCopies)
{
    EditingFixture f;
    f.design({f.item(10, 200, 40, 20, std::nullopt, "Box")});
    f.app.setSelection(f.idAt(0));
    const std::size_t steps = f.undoSteps();

    EXPECT_EQ(Copies(f.app).makeGrid(3, 2, 5), 5);

    ASSERT_EQ(f.app.document().items.size(), 6u);
    ItemIDs ids{f.idAt(0)};
    for (std::size_t index = 1; index < 6; ++index) {
        EXPECT_EQ(f.itemAt(index).name, QStringLiteral("Box ") + QString::number(index + 1));
        ids.insert(f.idAt(index));
    }
    // The set already holds the original's id, so a copy that kept it, or two copies sharing one,
    // would make the set smaller than 6.
    EXPECT_EQ(ids.size(), 6) << "each copy has its own id";
    // Cell 6 is row 1, column 2.
    EXPECT_EQ(f.itemAt(5).x, 10 + 2 * (40 + 5));
    EXPECT_EQ(f.itemAt(5).y, 200 - (20 + 5));
    EXPECT_EQ(f.app.selection(), f.idAt(0)) << "the selection stays";
    EXPECT_EQ(f.undoSteps(), steps + 1);
}

// Copies of a group must form a new group in each cell; with the old id, selecting one sign would
// take all four. The members of a group stay together within their cell, and a loose item stays
// loose.
TEST(Copies, GridGivesEveryCellGroupsOfItsOwn)
{
    EditingFixture f;
    const QUuid group = QUuid::createUuid();
    f.design({f.item(0, 100, 10, 10, group, "A"), f.item(20, 100, 10, 10, group, "B"),
              f.item(40, 100, 10, 10, std::nullopt, "Loose")});
    // The group name is kept in the document under the group's id, apart from the items, so it is
    // set by a document change of its own.
    Document named = f.app.document();
    named.setGroupName(QStringLiteral("Sign"), group);
    f.app.setDocument(named);
    Selection(f.app).selectItems(f.ids({0, 1, 2}));

    EXPECT_EQ(Copies(f.app).makeGrid(2, 2, 0), 3);

    const Document& design = f.app.document();
    ASSERT_EQ(design.items.size(), 12u);
    // Copies are appended cell by cell, each in the order of the selection: after the 3 originals,
    // cell 0 holds items 3 to 5 and cell 1 items 6 to 8. Here the cell number goes into the group
    // name, "Sign 2" to "Sign 4", and item names stay as they were.
    for (int cell = 0; cell < 3; ++cell) {
        const JobItem& a = design.items.at(std::size_t(3 + 3 * cell));
        const JobItem& b = design.items.at(std::size_t(4 + 3 * cell));
        const JobItem& loose = design.items.at(std::size_t(5 + 3 * cell));
        ASSERT_TRUE(a.groupID);
        EXPECT_NE(*a.groupID, group);
        EXPECT_EQ(a.groupID, b.groupID) << "one new group per cell";
        EXPECT_EQ(design.groupName(*a.groupID), QStringLiteral("Sign ") + QString::number(cell + 2));
        EXPECT_EQ(loose.groupID, std::nullopt);
        EXPECT_EQ(loose.name, QStringLiteral("Loose"));
        EXPECT_EQ(a.name, QStringLiteral("A"));
    }
    EXPECT_NE(design.items.at(3).groupID, design.items.at(6).groupID) << "cells never share a group";
}

// A refused grid returns 0 and sets no error, unlike fillBed, which reports one when the grid gets
// too big.
TEST(Copies, GridRefusesWhatItCannotMake)
{
    struct Case {
        const char* name;
        bool select;
        int columns, rows;
        double spacing;
    };
    const Case cases[] = {
        {"nothing selected", false, 3, 3, 0},
        {"no columns", true, 0, 3, 0},
        {"negative rows", true, 3, -1, 0},
        {"spacing not a number", true, 2, 2, std::nan("")},
        {"more than 10000 copies", true, 101, 100, 0},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(0, 0, 1, 1)});
        if (c.select)
            f.app.setSelection(f.idAt(0));
        const Document before = f.app.document();
        EXPECT_EQ(Copies(f.app).makeGrid(c.columns, c.rows, c.spacing), 0) << c.name;
        EXPECT_EQ(f.app.document(), before) << c.name;
        EXPECT_EQ(f.app.lastError(), std::nullopt) << c.name;
    }
    // The other side of the limit: 101 × 100 cells were refused, while 100 × 100 are accepted and
    // make 9999 copies, as the original fills one cell.
    EditingFixture f;
    f.design({f.item(0, 0, 1, 1)});
    f.app.setSelection(f.idAt(0));
    EXPECT_EQ(Copies(f.app).makeGrid(100, 100, 0), 9999) << "up to 10000 copies are made";
}

// The grid starts at the selection and grows to the right and to the front. From the left rear
// corner a pitch of 50 + 5 fits (400 + 5) / 55 = 7.36, so 7 columns, and likewise 7 rows. At the
// front edge there is no room for a second row. The original always counts as one cell, even if it
// reaches past the bed.
TEST(Copies, FillTheBedReachesTheRightAndFrontEdges)
{
    struct Case {
        const char* name;
        Rect selection;
        double spacing;
        std::size_t items;
        const char* line;
    };
    const Case cases[] = {
        {"left rear corner", Rect(0, 350, 50, 50), 5, 49, "Added 48 copies (7 × 7)."},
        {"left front corner", Rect(0, 0, 50, 50), 5, 7, "Added 6 copies (7 × 1)."},
        {"wider than the rest of the bed", Rect(300, 0, 150, 50), 5, 1, "Added 0 copies (1 × 1)."},
        // (400 − 1) / (50 − 1): overlapping copies, 8 a row.
        {"a negative gap", Rect(0, 350, 50, 50), -1, 64, "Added 63 copies (8 × 8)."},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.setWorkArea(400, 400);
        f.design({f.item(c.selection.x, c.selection.y, c.selection.width, c.selection.height)});
        f.app.setSelection(f.idAt(0));
        Copies(f.app).fillBed(c.spacing);
        EXPECT_EQ(f.app.document().items.size(), c.items) << c.name;
        EXPECT_EQ(f.app.console().back().text, QString::fromUtf8(c.line)) << c.name;
    }
}

// The pitch, size plus gap, is what the bed is divided by, so it has to be finite and above zero
// before cells are counted. A tiny pitch is valid but exceeds the limit and is explained to the
// user; the other inputs are ignored without a message.
TEST(Copies, FillTheBedRefusesRunawayGrids)
{
    struct Case {
        const char* name;
        double size;
        double spacing;
        std::optional<QString> error;
    };
    const Case cases[] = {
        // 0.5 + (−0.49) leaves 0.01 mm a cell: some 40 000 × 40 000 copies.
        {"a gap of almost the negative size", 0.5, -0.49,
         QStringLiteral("That would add more than 10000 copies at once. Use a larger gap.")},
        {"no size and no gap", 0, 0, std::nullopt},
        {"a gap that is not a number", 10, std::nan(""), std::nullopt},
        {"an infinite gap", 10, HUGE_VAL, std::nullopt},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(0, 250, c.size, c.size)});
        f.app.setSelection(f.idAt(0));
        const Document before = f.app.document();
        const std::size_t lines = f.app.console().size();
        Copies(f.app).fillBed(c.spacing);
        EXPECT_EQ(f.app.document(), before) << c.name;
        EXPECT_EQ(f.app.console().size(), lines) << c.name;
        EXPECT_EQ(f.app.lastError(), c.error) << c.name;
    }
}

// The copy is placed 10 mm to the right and 10 mm to the front, then held inside the work area. At
// (380, 5) there is no room to the right and 5 mm to the front, which gives (380, 0).
TEST(Copies, DuplicateItemStaysInsideTheWorkArea)
{
    struct Case {
        const char* name;
        Rect item;
        double x, y;
    };
    const Case cases[] = {
        {"room to move", Rect(50, 50, 20, 20), 60, 40},
        {"at the right and front edges", Rect(380, 5, 20, 20), 380, 0},
        {"larger than the work area", Rect(0, 0, 500, 400), 0, 0},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        const QUuid group = QUuid::createUuid();
        f.design({f.item(c.item.x, c.item.y, c.item.width, c.item.height, group, "Tag"), f.item(0, 0, 1, 1)});
        Copies(f.app).duplicateItem(f.idAt(0));
        const JobItem& copy = f.app.document().items.back();
        EXPECT_EQ(copy.name, QStringLiteral("Tag copy")) << c.name;
        EXPECT_NE(copy.id, f.idAt(0)) << c.name;
        // Unlike a grid, a duplicate joins the group of its original and becomes the selection.
        EXPECT_EQ(copy.groupID, group) << c.name;
        EXPECT_EQ(copy.x, c.x) << c.name;
        EXPECT_EQ(copy.y, c.y) << c.name;
        EXPECT_EQ(f.app.selection(), copy.id) << c.name;
    }
    EditingFixture f;
    f.design({f.item(0, 0, 1, 1)});
    const Document before = f.app.document();
    Copies(f.app).duplicateItem(QUuid::createUuid());
    EXPECT_EQ(f.app.document(), before);
}

// The new angle is the remainder after division by 360 and takes the sign of the sum: 350 + 90 =
// 440 gives 80, while 10 - 90 stays -80 and is not turned into 280. A sum of -360 leaves negative
// zero.
TEST(Copies, TurningTheSelectedItemKeepsTheSignOfTheRemainder)
{
    struct Case {
        double rotation, degrees, expected;
    };
    const Case cases[] = {{10, -90, -80}, {0, -90, -90}, {-270, -90, -0.0}, {350, 90, 80}, {0, 450, 90}};
    for (const Case& c : cases) {
        EditingFixture f;
        JobItem item = f.item(0, 0, 10, 10);
        item.rotation = c.rotation;
        f.design({item});
        f.app.setSelection(f.idAt(0));
        Copies(f.app).rotateSelectedItem(c.degrees);
        EXPECT_EQ(f.itemAt(0).rotation, c.expected);
        // 0.0 and -0.0 compare as equal, so the sign has to be checked separately.
        EXPECT_EQ(std::signbit(f.itemAt(0).rotation), std::signbit(c.expected));
    }
    EditingFixture f;
    f.design({f.item(0, 0, 10, 10)});
    const Document before = f.app.document();
    Copies(f.app).rotateSelectedItem(90);
    EXPECT_EQ(f.app.document(), before) << "nothing selected";
}

// Four quarter turns must add up to the start position, and the angle runs to -360, whose
// remainder is -0.0.
TEST(Copies, TurningTheDesignFourTimesBringsItBack)
{
    EditingFixture f;
    f.design({f.item(100, 100, 60, 20), f.item(200, 150, 30, 40)});
    const Document start = f.app.document();
    const std::size_t steps = f.undoSteps();
    const double readings[] = {-90, -180, -270, -0.0};
    for (const double reading : readings) {
        // A second passes before each turn so that the turns are not merged, which the step count
        // at the end depends on.
        f.clock.advance(std::chrono::seconds(1));
        Copies(f.app).rotateDesign(-90);
        EXPECT_EQ(f.itemAt(0).rotation, reading);
        EXPECT_EQ(std::signbit(f.itemAt(0).rotation), std::signbit(reading));
    }
    for (std::size_t index = 0; index < start.items.size(); ++index) {
        // Positions may differ by rounding after four turns, so they are compared with a
        // tolerance; the angles above are exact.
        EXPECT_NEAR(f.itemAt(index).x, start.items[index].x, 1e-9);
        EXPECT_NEAR(f.itemAt(index).y, start.items[index].y, 1e-9);
    }
    EXPECT_EQ(f.undoSteps(), steps + 4) << "one step each";
}

// The turn is made first and the result then shifted back inside. The bar at (390, 100) has its
// middle at x = 395, so lying down it would span 345 to 445, and a shift of 45 brings it to 300. A
// design too long for the bed keeps to the left and front edges: the 500 mm bar would start at y =
// -140 and is moved to 0.
TEST(Copies, TurningTheDesignTurnsAboutItsMiddleAndKeepsItInside)
{
    struct Case {
        const char* name;
        Rect item;
        double degrees;
        Rect bounds; // after the turn
    };
    const Case cases[] = {
        // Middle (150, 150): a 100 × 20 bar turned upright stays centred there.
        {"inside", Rect(100, 140, 100, 20), 90, Rect(140, 100, 20, 100)},
        // Middle (10, 150): lying down it would reach x = −40.
        {"past the left edge", Rect(0, 100, 20, 100), 90, Rect(0, 140, 100, 20)},
        {"past the front edge", Rect(100, 0, 100, 20), 90, Rect(140, 0, 20, 100)},
        {"past the right edge", Rect(390, 100, 10, 100), -90, Rect(300, 145, 100, 10)},
        // 500 mm long upright: aligned to the front edge, reaching past the rear.
        {"larger than the work area", Rect(0, 100, 500, 20), 90, Rect(240, 0, 20, 500)},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(c.item.x, c.item.y, c.item.width, c.item.height)});
        Copies(f.app).rotateDesign(c.degrees);
        // The box around the turned item is compared, since the expected sizes have width and
        // height swapped by the turn.
        const Rect bounds = f.itemAt(0).bounds();
        EXPECT_NEAR(bounds.x, c.bounds.x, 1e-9) << c.name;
        EXPECT_NEAR(bounds.y, c.bounds.y, 1e-9) << c.name;
        EXPECT_NEAR(bounds.width, c.bounds.width, 1e-9) << c.name;
        EXPECT_NEAR(bounds.height, c.bounds.height, 1e-9) << c.name;
    }
    EditingFixture f;
    f.design({});
    const std::size_t steps = f.undoSteps();
    Copies(f.app).rotateDesign(90);
    EXPECT_EQ(f.undoSteps(), steps) << "an empty design";
}

// The position follows from the unturned size: (400 - 40) / 2 = 180 and (300 - 20) / 2 = 140. The
// angle of 30 has no influence on it and is kept.
TEST(Copies, CentringTheSelectedItemOnTheBed)
{
    EditingFixture f;
    JobItem item = f.item(5, 5, 40, 20);
    item.rotation = 30;
    f.design({item});
    f.app.setSelection(f.idAt(0));
    Copies(f.app).centerSelectedItemOnBed();
    EXPECT_EQ(f.itemAt(0).x, 180);
    EXPECT_EQ(f.itemAt(0).y, 140);
    EXPECT_EQ(f.itemAt(0).rotation, 30);
}

} // namespace
} // namespace kc
