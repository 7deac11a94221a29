/*
 * Checks two moves towards the laser head: putting the selected item under it, and centring the
 * burning part of the design on the beam. The fixture supplies a small work area and reports a
 * head position through a status; a test then runs the placement and compares frames, the last
 * console line and, for centring, the undo steps. Moves that the work area cuts short must say so
 * in the console.
 */
#include "app/model/editing/LaserHeadPlacement.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;
using test::makeLayer;
using test::shapeAt;

const QString shortOfTheHead = QStringLiteral("Moved as close to the laser head as the work area allows.");

// A 150 × 200 mm work area with a Cut layer and a switched-off one.
struct HeadFixture : EditingFixture {
    Layer cut = makeLayer("Cut", LayerMode::line);
    Layer off = makeLayer("Off", LayerMode::line);

    HeadFixture()
    {
        setWorkArea(150, 200);
        off.enabled = false;
    }

    // Gives the app a head position. Tests that skip this call run without any status report,
    // which the last test relies on.
    void headAt(double x, double y)
    {
        GrblStatus status;
        status.machineX = x;
        status.machineY = y;
        app.setStatus(status);
    }

    // Looks at the last console line alone, and checks for an empty console first because back()
    // needs an element.
    bool saidShort() const { return !app.console().empty() && app.console().back().text == shortOfTheHead; }
};

TEST(LaserHeadPlacement, MovesTheSelectedItemUnderTheHead)
{
    struct Case {
        Point2 head;
        double x, y;
        bool farFromHead;
    };
    // The 40 × 20 frame is centred on the head and then held inside 150 × 200. For the head at
    // (75, 100) that is 75 − 20 = 55 and 100 − 10 = 90; for (150, 0) it is 130, held to 150 − 40 =
    // 110, and −10, held to 0.
    const Case cases[] = {
        {{75, 100}, 55, 90, false},
        {{10, 100}, 0, 90, true},   // the centre ends 10 mm from the head
        {{150, 0}, 110, 0, true},
    };
    for (const Case& c : cases) {
        HeadFixture f;
        JobItem item = shapeAt(f.cut.id, 30, 30, 40, 20);
        // Turned by 90° the outline is only 20 mm wide and could be centred at x = 10, but the
        // unrotated 40 mm frame stops at x = 0.
        item.rotation = 90; // the stored frame counts
        f.design({item}, std::vector<Layer>{f.cut});
        f.app.setSelection(f.idAt(0));
        f.headAt(c.head.x, c.head.y);

        LaserHeadPlacement(f.app).moveItemToLaserHead();

        EXPECT_EQ(f.itemAt(0).x, c.x);
        EXPECT_EQ(f.itemAt(0).y, c.y);
        EXPECT_EQ(f.saidShort(), c.farFromHead);
    }
}

TEST(LaserHeadPlacement, ItemLargerThanTheWorkAreaGoesToTheOrigin)
{
    HeadFixture f;
    f.design({shapeAt(f.cut.id, 30, 30, 200, 250)}, std::vector<Layer>{f.cut});
    f.app.setSelection(f.idAt(0));
    f.headAt(75, 100);
    LaserHeadPlacement(f.app).moveItemToLaserHead();
    // Centring would give x = 75 − 100 = −25 and y = 100 − 125 = −25. No position fits the item,
    // so it starts at 0 on both axes and keeps its size.
    EXPECT_EQ(f.itemAt(0).frame(), Rect(0, 0, 200, 250));
}

TEST(LaserHeadPlacement, CentresWhatBurnsOnTheBeam)
{
    struct Case {
        const char* name;
        Point2 aimOffset;
        bool rotary;
        Point2 head;
        Point2 centre; // of the burning item afterwards
        bool farFromHead;
    };
    // The aim offset is added to the head position: 60 + 1.5 = 61.5 and 80 − 0.8 = 79.2. With the
    // rotary on, neither head nor offset counts, and the target is the middle of the surface. In
    // the last case the burning item itself stops at the left edge, so its centre ends at x = 20
    // instead of 5, and the other item allows 200 − 55 = 145 mm in y, from 20 to 165.
    const Case cases[] = {
        {"on the head", {0, 0}, false, {60, 80}, {60, 80}, false},
        {"with the aim offset", {1.5, -0.8}, false, {60, 80}, {61.5, 79.2}, false},
        // Length 300 and π × 80 ≈ 251 are both clamped: the surface is the whole work area.
        {"on the rotary's surface", {1.5, -0.8}, true, {10, 10}, {75, 100}, false},
        // The switched-off item, 40 mm further back, stops the design at the rear edge.
        {"held inside the work area", {0, 0}, false, {5, 195}, {20, 165}, true},
    };
    for (const Case& c : cases) {
        HeadFixture f;
        f.app.setAimOffset(c.aimOffset);
        f.app.setRotaryOn(c.rotary);
        f.app.setRotaryLength(300);
        f.app.setRotaryDiameter(80);
        // The switched-off item burns nothing, so it is not centred, but it moves along.
        f.design({shapeAt(f.cut.id, 10, 10, 40, 20), shapeAt(f.off.id, 60, 50, 5, 5)},
                 std::vector<Layer>{f.cut, f.off});
        f.headAt(c.head.x, c.head.y);
        const std::size_t steps = f.undoSteps();

        LaserHeadPlacement(f.app).centerDesignOnLaser();

        const Rect burning = f.itemAt(0).frame();
        EXPECT_NEAR(burning.midX(), c.centre.x, 1e-9) << c.name;
        EXPECT_NEAR(burning.midY(), c.centre.y, 1e-9) << c.name;
        // Both items must move by the same amount, which keeps their starting distances of 60 − 10
        // = 50 and 50 − 10 = 40.
        EXPECT_NEAR(f.itemAt(1).x - burning.x, 50, 1e-9) << c.name;
        EXPECT_NEAR(f.itemAt(1).y - burning.y, 40, 1e-9) << c.name;
        EXPECT_EQ(f.saidShort(), c.farFromHead) << c.name;
        EXPECT_EQ(f.undoSteps(), steps + 1) << c.name;
    }
}

TEST(LaserHeadPlacement, KeepsTheWholeDesignInsideWhileCentring)
{
    HeadFixture f;
    // The switched-off item reaches to x = 140: the burning one cannot go further right than 10 mm.
    f.design({shapeAt(f.cut.id, 10, 10, 40, 20), shapeAt(f.off.id, 130, 10, 10, 10)},
             std::vector<Layer>{f.cut, f.off});
    // The burning centre is at x = 30, so reaching the head would take 70 mm, but the other item's
    // right edge at 140 leaves 10 mm.
    f.headAt(100, 100);
    LaserHeadPlacement(f.app).centerDesignOnLaser();
    EXPECT_NEAR(f.itemAt(0).x, 20, 1e-9);
    EXPECT_NEAR(f.itemAt(1).x, 140, 1e-9);
    EXPECT_TRUE(f.saidShort());

    HeadFixture large;
    large.design({shapeAt(large.cut.id, 30, 30, 200, 20)}, std::vector<Layer>{large.cut});
    large.headAt(100, 100);
    LaserHeadPlacement(large.app).centerDesignOnLaser();
    EXPECT_NEAR(large.itemAt(0).x, 0, 1e-9) << "a design larger than the work area starts at 0";
}

TEST(LaserHeadPlacement, WithoutAStatusReportOrADesignNothingMoves)
{
    // No head position is reported in this loop, so both moves must do nothing, even with the
    // rotary on, where centring does not aim at the head.
    for (const bool rotary : {false, true}) {
        HeadFixture f;
        f.app.setRotaryOn(rotary);
        f.design({shapeAt(f.cut.id, 10, 10, 40, 20)}, std::vector<Layer>{f.cut});
        f.app.setSelection(f.idAt(0));
        const Document before = f.app.document();
        LaserHeadPlacement(f.app).moveItemToLaserHead();
        LaserHeadPlacement(f.app).centerDesignOnLaser();
        EXPECT_EQ(f.app.document(), before);
        EXPECT_FALSE(f.saidShort());
    }
    HeadFixture f;
    f.design({}, std::vector<Layer>{f.cut});
    f.headAt(50, 50);
    // With a head position but no items, centring must also stay silent, so the number of console
    // lines is compared.
    const std::size_t lines = f.app.console().size();
    LaserHeadPlacement(f.app).centerDesignOnLaser();
    EXPECT_TRUE(f.app.document().items.empty());
    EXPECT_EQ(f.app.console().size(), lines);
}

} // namespace
} // namespace kc
