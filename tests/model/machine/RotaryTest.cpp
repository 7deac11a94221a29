/*
 * Checks how the rotary settings are kept for each laser, how a job is placed around the spot
 * where the head is parked, and what the roller check sends. The settings tests use a bench that
 * never connects, and the placing tests need only a model with a made-up status. The roller tests
 * talk to the fake controller over a pseudo-terminal and answer the model's confirmations as the
 * window would.
 */
#include "LaserCore/profiles/MachineCatalogue.h"
#include "tests/model/machine/MachineBench.h"

namespace kc {
namespace {

using test::FakeGrbl;
using test::MachineBench;

const QString rotaryOnNote = QStringLiteral(
    "Rotary on: the laser won't home, and park the head over the middle of the item; designs burn where they sit on "
    "its surface.");
const QString rotaryOffNote =
    QStringLiteral("Rotary off: plug the Y motor back in (laser off), then Home before the next burn.");

TEST(Rotary, SwitchingIsSavedForTheLaserAndSaidOncePerChange)
{
    MachineBench bench;
    AppModel& model = bench.model;
    const QString id = model.profile().id;
    // Set beforehand so that the check below proves that switching the rotary on clears an alarm.
    model.setAlarmMessage(QStringLiteral("locked"));
    model.setRotaryOn(true);
    // The repeat changes nothing, so the note must still be counted once.
    model.setRotaryOn(true);
    EXPECT_EQ(bench.consoleTexts().count(rotaryOnNote), 1);
    EXPECT_FALSE(model.alarmMessage());
    EXPECT_TRUE(bench.fixture.defaults.boolValue("rotary." + id));

    // Marked homed only now, so that the loss of homing checked below can come from nothing but
    // switching off.
    model.setHomedThisSession(true);
    model.setRotaryOn(false);
    EXPECT_FALSE(model.homedThisSession());
    EXPECT_EQ(bench.consoleTexts().count(rotaryOffNote), 1);
    EXPECT_FALSE(bench.fixture.defaults.boolValue("rotary." + id));

    model.setRotaryDiameter(60);
    model.setRotaryLength(120);
    model.setRotaryScanAround(true);
    EXPECT_EQ(bench.fixture.defaults.numberObject("rotaryDiameter." + id), 60);
    EXPECT_EQ(bench.fixture.defaults.numberObject("rotaryLength." + id), 120);
    EXPECT_TRUE(bench.fixture.defaults.boolValue("rotaryScanAround." + id));
}

TEST(Rotary, EachLaserLoadsItsOwnValuesQuietly)
{
    MachineBench bench;
    const MachineProfile& stored = MachineCatalogue::acmerS2();
    const MachineProfile& fresh = MachineCatalogue::quorvaneW2();
    // The keys end in the profile's id, and the values are stored before the profile is applied
    // because applying it is what loads them. They differ from the 75 and 200 expected of the
    // other laser, so a value carried over would show.
    bench.fixture.defaults.setBool("rotary." + stored.id, true);
    bench.fixture.defaults.setDouble("rotaryDiameter." + stored.id, 50);
    bench.fixture.defaults.setDouble("rotaryLength." + stored.id, 90);
    bench.fixture.defaults.setBool("rotaryScanAround." + stored.id, true);
    AppModel& model = bench.model;

    bench.hooks->laserChoice().applyProfile(stored);
    EXPECT_TRUE(model.rotaryOn());
    EXPECT_EQ(model.rotaryDiameter(), 50);
    EXPECT_EQ(model.rotaryLength(), 90);
    EXPECT_TRUE(model.rotaryScanAround());
    EXPECT_FALSE(bench.consoleTexts().contains(rotaryOnNote));

    model.setHomedThisSession(true);
    bench.hooks->laserChoice().applyProfile(fresh);
    EXPECT_FALSE(model.rotaryOn());
    EXPECT_EQ(model.rotaryDiameter(), 75);
    EXPECT_EQ(model.rotaryLength(), 200);
    EXPECT_FALSE(model.rotaryScanAround());
    // Loading said nothing and wrote nothing back for the laser that had nothing stored.
    EXPECT_FALSE(bench.consoleTexts().contains(rotaryOffNote));
    // Loading "off" for another laser is not a switch by the user: setRotaryOn(false) would have
    // cleared the homing.
    EXPECT_TRUE(model.homedThisSession());
    // Asks whether a value exists at all, since a stored false would pass a plain boolean check.
    EXPECT_FALSE(bench.fixture.defaults.value("rotary." + fresh.id));
    EXPECT_FALSE(bench.fixture.defaults.value("rotaryDiameter." + fresh.id));
}

// A 200 × 150 mm work area: the rotary surface's middle is (100, 75).
struct Placing {
    Placing()
    {
        model.setProfile(MachineCatalogue::quorvaneW2());
        model.setRotaryLength(200);
        model.setRotaryDiameter(40);
    }
    void headAt(double x, double y)
    {
        GrblStatus status;
        status.state = GrblStatus::State::idle;
        status.machineX = x;
        status.machineY = y;
        model.setStatus(status);
    }

    // Must stay declared before the model, whose initializer calls it.
    test::ModelFixture fixture;
    AppModel& model = fixture.makeModel();
};

// The jog advice goes between this text and roomEnd.
const QString roomStart = QStringLiteral(
    "The middle of the item's surface is where the laser head is parked, and the laser won't go left of or below "
    "where it was switched on. First ");
const QString roomEnd = QStringLiteral(", then move the item so its middle is under the head again.");

TEST(Rotary, APlacementThatDoesNotFitSaysHowToMoveTheHead)
{
    struct Case {
        const char* name;
        std::optional<Point2> head;
        GCodeLines extent;
        QString error;
    };
    // The parked head stands for (100, 75). In "right and up" the job's left edge, 40, lies 60 mm
    // left of that and its bottom, 30, lies 45 mm below; with the head at (10, 20) that leaves 50
    // and 25 mm missing. At 59.96 only 0.04 mm is missing, which is rounded up to 1. For the right
    // end, 252 lies 152 mm right of the middle, and 60 + 152 = 212 is 12 past the 200 mm travel.
    const Case cases[] = {
        {"no status yet", std::nullopt, {"G0 X40 Y30", "G1 X60 Y50"},
         "Waiting for the laser to say where the head is. Try again in a second."},
        {"right and up", Point2{10, 20}, {"G0 X40 Y30", "G1 X60 Y50"},
         roomStart + "jog the head right 50 mm and press Up 25 mm (the item just turns; it doesn't matter yet)"
             + roomEnd},
        {"a hair to the right asks for a whole millimetre", Point2{59.96, 45}, {"G0 X40 Y30", "G1 X60 Y50"},
         roomStart + "jog the head right 1 mm" + roomEnd},
        {"past the right end", Point2{60, 45}, {"G0 X40 Y30", "G1 X252 Y50"},
         "The design reaches 12 mm past the right end of the laser's travel. Jog the head left that much (or make the "
         "design narrower)."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Placing placing;
        if (item.head)
            placing.headAt(item.head->x, item.head->y);
        EXPECT_EQ(placing.model.machine().placeOnRotary(item.extent, item.extent, true), std::nullopt);
        EXPECT_EQ(placing.model.lastError(), item.error);
        // A refused placement must not leave a parked position behind.
        EXPECT_FALSE(placing.model.rotaryParkedAt());
    }
}

TEST(Rotary, APlacedBurnDropsItsReturnAndAPlacedFrameKeepsIt)
{
    const GCodeLines job{"G0 X40 Y30", "G1 X60 Y50 S500", "G0 X0 Y0"};
    for (bool burn : {true, false}) {
        SCOPED_TRACE(burn ? "burn" : "frame");
        Placing placing;
        placing.headAt(80, 60);
        const std::optional<GCodeLines> placed = placing.model.machine().placeOnRotary(job, job, burn);
        ASSERT_TRUE(placed);
        // G92 declares the parked spot to be (100, 75), so the job's own coordinates go out
        // unchanged.
        std::vector<std::string> expected{"G92 X100 Y75", "G0 X40 Y30", "G1 X60 Y50 S500"};
        if (!burn)
            expected.push_back("G0 X0 Y0");
        // The order matters: X100 Y75 means the parked spot only while the G92 offset stands, so
        // the head returns before G92.1 clears it.
        for (const char* end : {"M5 S0", "G0 X100 Y75", "G92.1"})
            expected.push_back(end);
        EXPECT_EQ(placed->toVector(), expected);
        // The position kept is the one the status reported, not the (100, 75) that G92 gives it.
        EXPECT_EQ(placing.model.rotaryParkedAt(), Point2(80, 60));
        EXPECT_FALSE(placing.model.lastError());
    }
}

TEST(Rotary, TheRollerCheckIsConfirmedEveryTimeAndDrawsAFaintLineOutAndBack)
{
    MachineBench bench;
    AppModel& model = bench.model;
    // Without a connection the alert takes the place of the confirmation, so no request is left
    // waiting.
    model.machine().checkRollerStraight(150.7);
    EXPECT_TRUE(model.showNotConnectedAlert());
    EXPECT_FALSE(model.confirmLaserOn());

    bench.connectPty();
    // With both faint-laser warnings already dealt with, the confirmation must still come up on
    // each pass.
    model.setSkipFaintWarning(true);
    model.setFaintFrameWarned(true);
    model.setFaintPower(0.25);
    for (int time = 0; time < 2; ++time) {
        model.machine().checkRollerStraight(150.7);
        ASSERT_TRUE(model.confirmLaserOn());
        EXPECT_EQ(model.confirmLaserOn()->title, QStringLiteral("Check the roller is straight (faint laser line)"));
        // This clears the request before running it, so the one found on the second pass is newly
        // raised.
        test::allowLaserOn(model);
        EXPECT_EQ(model.jobState(), JobState::framing());
        ASSERT_TRUE(bench.waitUntilIdle());
    }
    // 0.25 % of 1000 is 2.5, rounded to 3; the fraction of the distance is dropped.
    const QStringList check{"G21", "G91", "M3 S3", "G1 X150 F1500 S3", "G1 X-150 F1500 S3", "M5 S0", "G90"};
    // The moves are relative under G91, so 150 out and 150 back end where they began, and G90
    // restores absolute positioning. Finding the whole sequence twice shows that the second check
    // starts from the same state as the first.
    EXPECT_EQ(bench.jobLines(), check + check);
    EXPECT_FALSE(model.lastError());
}

TEST(Rotary, TheRollerCheckWithTheInfraredModuleAsksForTheGlassesFirst)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setProfile(MachineCatalogue::quorvaneV3());
    model.setLaserWatts(MachineProfile::infraredModule);
    model.machine().checkRollerStraight(100);
    // The two questions come one after the other: the laser-on request appears only once the
    // action held by the glasses warning has run.
    EXPECT_FALSE(model.confirmLaserOn());
    ASSERT_TRUE(model.confirmInfrared());
    test::confirmGlasses(model);
    ASSERT_TRUE(model.confirmLaserOn());
}

} // namespace
} // namespace kc
