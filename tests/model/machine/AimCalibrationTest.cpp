/*
 * Checks how a small cross is burned around the laser head and how the distance between that cross
 * and the aimed head becomes a stored correction. The first tests call the pure functions for the
 * centre, the G-code and the wording. The later ones run the sequence against a fake controller: a
 * finished cross leaves a mark, saving turns mark and head position into an offset and clears the
 * mark, and resetting removes the stored values. A stopped or refused cross must leave mark and
 * settings as they were.
 */
#include "app/model/machine/AimCalibration.h"

#include "tests/model/machine/MachineBench.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::FakeGrbl;
using test::MachineBench;

// Turns the generator's raw bytes into strings, so that a failed comparison prints readable
// G-code.
QStringList texts(const GCodeLines& lines)
{
    QStringList all;
    for (std::size_t index = 0; index < lines.size(); ++index)
        all.append(QString::fromUtf8(lines[index].data(), qsizetype(lines[index].size())));
    return all;
}

MachineProfile machineOf(double width, double height, double maxSpindle)
{
    MachineProfile profile;
    profile.workWidth = width;
    profile.workHeight = height;
    profile.maxSpindle = maxSpindle;
    return profile;
}

// Changes what the fake reports and then waits until the model has seen it, because the model's
// calls work from the last report it received. The assertion returns from this helper only; the
// calling test goes on after a failure.
void headAt(MachineBench& bench, double x, double y)
{
    bench.fake.setStatusBody(QStringLiteral("Idle|MPos:%1,%2,0.000|FS:0,0").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3));
    ASSERT_TRUE(bench.waitForHeadAt(x, y));
}

// With the centre at 50, 40 the arms reach 3 mm each way, X 47 to 53 and Y 37 to 43. Thirty
// percent of a maximum of 1000 gives S300, and of 255 gives 76.5, sent as S77. The head ends at
// the centre with the beam off.
TEST(AimCalibration, TheCrossIsTenLinesAroundTheHeadAtThirtyPercent)
{
    const MachineProfile profile = machineOf(400, 400, 1000);
    const Point2 centre = AimCalibration::crossCentre({50, 40}, profile);
    EXPECT_EQ(texts(AimCalibration::crossLines(centre, profile)),
              (QStringList{"G21", "G90", "M5 S0", "G0 X47.00 Y40.00", "M4 S0", "G1 X53.00 F1000 S300",
                           "G0 X50.00 Y37.00", "G1 Y43.00 S300", "M5 S0", "G0 X50.00 Y40.00"}));
    // 76.5 rounds away from zero.
    EXPECT_EQ(texts(AimCalibration::crossLines(centre, machineOf(400, 400, 255)))[5],
              QStringLiteral("G1 X53.00 F1000 S77"));
}

// The centre is clamped so that the 3 mm arms stay on the 400 by 300 bed. A head at -20, 500 gives
// 3, 297, since 300 - 3 = 297, and 399 becomes 397. A head already on the inner edge, 200, 297,
// stays where it is.
TEST(AimCalibration, TheCentreIsHeldThreeMillimetresInside)
{
    const MachineProfile profile = machineOf(400, 300, 1000);
    struct Case {
        Point2 head;
        Point2 centre;
    };
    for (const Case& item : {Case{{1, 1}, {3, 3}}, Case{{-20, 500}, {3, 297}}, Case{{399, 150}, {397, 150}},
                             Case{{200, 297}, {200, 297}}}) {
        SCOPED_TRACE(testing::Message() << item.head.x << ", " << item.head.y);
        EXPECT_EQ(AimCalibration::crossCentre(item.head, profile), item.centre);
    }
}

// Parts of 0.2 and 0.24 mm go unmentioned, while 0.3 mm is named. A negative x reads as left and a
// positive y as toward the back, and a direction with no offset is left out of the sentence.
TEST(AimCalibration, TheOffsetIsDescribedInWords)
{
    struct Case {
        Point2 offset;
        const char* text;
    };
    for (const Case& item : {
             Case{{0.2, -0.24}, "The beam lands right where you aim."},
             Case{{-0.3, 0}, "The beam lands 0.3 mm left of where you aim."},
             Case{{0, 2}, "The beam lands 2.0 mm toward the back of where you aim."},
             Case{{1.5, -0.8}, "The beam lands 1.5 mm right and 0.8 mm toward the front of where you aim."},
         }) {
        EXPECT_EQ(AimCalibration::aimOffsetText(item.offset), QString::fromUtf8(item.text));
    }
}

TEST(AimCalibration, BurningSavingAndResettingAgainstTheController)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    MachineProfile profile = model.profile();
    profile.workWidth = 400;
    profile.workHeight = 400;
    profile.maxSpindle = 1000;
    // Set after connecting, because connecting puts the adopted laser's profile into the model.
    model.setProfile(profile);
    headAt(bench, 50, 40);

    AimCalibration(model).burnAimingCross();
    // Checked before any waiting, so the busy state has to be in place when burnAimingCross()
    // returns.
    EXPECT_EQ(model.jobState(), JobState::framing());
    ASSERT_TRUE(bench.waitUntilIdle());
    // The cross is looked up by its first move, so lines sent ahead of it don't matter to the
    // comparison.
    const QStringList sent = bench.jobLines();
    const qsizetype start = sent.indexOf("G0 X47.00 Y40.00");
    ASSERT_GE(start, 0) << sent.join('\n').toStdString();
    EXPECT_EQ(sent.mid(start, 5), (QStringList{"G0 X47.00 Y40.00", "M4 S0", "G1 X53.00 F1000 S300",
                                               "G0 X50.00 Y37.00", "G1 Y43.00 S300"}));
    EXPECT_EQ(model.aimMarkAt(), Point2(50, 40));
    EXPECT_TRUE(bench.consoleHas(
        "Burned the aiming cross at X 50.0 Y 40.0. Now move the head to where you'd aim at it."));

    // Saving without moving stores no correction, and still writes both keys.
    AimCalibration(model).saveAimOffset();
    EXPECT_EQ(model.aimOffset(), Point2(0, 0));
    EXPECT_FALSE(model.aimMarkAt());
    EXPECT_TRUE(bench.fixture.defaults.value("aimOffsetX").has_value());
    EXPECT_TRUE(bench.fixture.defaults.value("aimOffsetY").has_value());
    EXPECT_TRUE(bench.consoleHas(
        "Saved: The beam lands right where you aim. Center design here now corrects for it."));

    // A second cross, then the head lined up 1.5 mm left and 0.8 mm behind it.
    AimCalibration(model).burnAimingCross();
    ASSERT_TRUE(bench.waitUntilIdle());
    headAt(bench, 48.5, 40.8);
    AimCalibration(model).saveAimOffset();
    // The offset is the mark minus the head: 50 - 48.5 = 1.5 and 40 - 40.8 = -0.8. The tolerance
    // allows for the rounding of binary fractions.
    EXPECT_NEAR(model.aimOffset().x, 1.5, 1e-9);
    EXPECT_NEAR(model.aimOffset().y, -0.8, 1e-9);
    EXPECT_NEAR(bench.fixture.defaults.doubleValue("aimOffsetX"), 1.5, 1e-9);

    // Resetting removes both keys instead of storing zeros, unlike saving without a move, which
    // writes them.
    AimCalibration(model).resetAimOffset();
    EXPECT_EQ(model.aimOffset(), Point2(0, 0));
    EXPECT_FALSE(bench.fixture.defaults.value("aimOffsetX").has_value());
    EXPECT_FALSE(bench.fixture.defaults.value("aimOffsetY").has_value());
}

TEST(AimCalibration, StoppingTheCrossLeavesTheOldMarkAndShowsNothing)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    headAt(bench, 50, 40);
    // An older mark that differs from the head's position shows whether the stopped cross replaced
    // it.
    model.setAimMarkAt(Point2(10, 10));
    // With the answers held back the cross can't finish, so the stop below is sure to meet a line
    // still in flight.
    bench.fake.holdAnswers(true);
    AimCalibration(model).burnAimingCross();
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.inFlight > 0; }));
    model.machine().stop();
    bench.fake.holdAnswers(false);
    ASSERT_TRUE(bench.waitUntilIdle());
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
    // The condition is never true, so this simply runs the event loop for 0.2 s. It gives a late
    // end of the stopped job time to set a mark or an error.
    test::pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(model.aimMarkAt(), Point2(10, 10));
    EXPECT_FALSE(model.lastError());
}

TEST(AimCalibration, RefusesWithoutAReportOrWhileBusy)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setJobState(JobState::framing());
    // Counted before both refused calls: one made while busy, the other with no status to tell
    // where the head is.
    const qsizetype before = bench.fake.snapshot().lines.size();
    AimCalibration(model).burnAimingCross();
    model.setJobState(JobState::idle());
    model.setStatus(std::nullopt);
    AimCalibration(model).burnAimingCross();
    EXPECT_FALSE(model.jobTask());
    EXPECT_EQ(bench.fake.snapshot().lines.size(), before);
    // Saving without a mark changes nothing.
    AimCalibration(model).saveAimOffset();
    EXPECT_FALSE(bench.fixture.defaults.value("aimOffsetX").has_value());
}

TEST(AimCalibration, TheInfraredModuleWaitsForTheGlasses)
{
    MachineBench bench;
    // Read before connecting, because the profile adopted from the fake would otherwise take its
    // place.
    const MachineProfile offering = bench.model.profile(); // the default machine offers modules
    bench.connectPty();
    AppModel& model = bench.model;
    model.setProfile(offering);
    model.setLaserWatts(MachineProfile::infraredModule);
    ASSERT_TRUE(model.machine().isInfraredModule());
    headAt(bench, 50, 40);

    // The cross uses the beam, so it has to wait for the glasses like a burn does. Until they are
    // confirmed there is a pending question but no task, and the state stays idle.
    AimCalibration(model).burnAimingCross();
    ASSERT_TRUE(model.confirmInfrared());
    EXPECT_EQ(model.jobState(), JobState::idle());
    EXPECT_FALSE(model.jobTask());

    test::confirmGlasses(model);
    EXPECT_EQ(model.jobState(), JobState::framing());
    ASSERT_TRUE(bench.waitUntilIdle());
    EXPECT_TRUE(model.aimMarkAt());
}

} // namespace
} // namespace kc
