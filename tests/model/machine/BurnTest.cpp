/*
 * Drives burns, test runs and frames from the model to a fake controller and checks what reaches
 * the wire, the console and the model's state. The refusals come first in the flow: no link, a job
 * already running, nothing to burn, laser mode off, or a rotary design taller than one turn. Then
 * come the detours, which are the question about the glasses and homing before the job. Most
 * checks directly after startBurn() look at state it sets before returning, while those after
 * waitUntilIdle() look at the finished job.
 */
#include "LaserCore/gcode/Rotary.h"
#include "LaserCore/profiles/MachineCatalogue.h"
#include "app/model/core/FormatDuration.h"
#include "app/model/editing/DesignBounds.h"
#include "app/model/editing/SheetFilter.h"
#include "tests/model/machine/MachineBench.h"

#include <QRegularExpression>

namespace kc {
namespace {

using test::FakeGrbl;
using test::MachineBench;

const QString laserModeRefusal = QStringLiteral(
    "Laser mode is off on this laser, so it would burn while moving between shapes. Turn laser mode on with Fix, then "
    "burn again.");

// The square supplies the size and place, and its content is then replaced by a two-point line.
// The false marks the line as not closed, which is why a Fill layer has nothing to fill in it.
JobItem openLine(const Document& design, const QUuid& layer)
{
    JobItem item = test::square(design, 40, 40);
    item.name = QStringLiteral("Wiggle");
    item.layerID = layer;
    item.content = ShapeContent{{Polyline{{{0, 0}, {1, 1}}, false}}};
    return item;
}

TEST(Burn, TheConsoleSaysWhatIsAboutToBurnLayerByLayerFromTheWholeDesign)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setHomedThisSession(true);

    Document design = test::squares(1);
    // The fractions tell cutting off from rounding: the console has to say 60% and 3000 mm/min,
    // where rounding would give 61% and 3001.
    design.layers[0].powerPercent = 60.9;
    design.layers[0].speed = 3000.7;
    design.layers[1].passes = 2;
    // A copy needs its own id, or items could not be assigned to it apart from the layer it was
    // copied from. It has an item on the sheet being burned, yet must not appear in the summary
    // because it is switched off.
    Layer off = design.layers[1];
    off.id = QUuid::createUuid();
    off.name = QStringLiteral("Switched off");
    off.enabled = false;
    design.layers.push_back(off);
    design.items[0].sheet = 1;
    design.items.push_back(openLine(design, design.layers[0].id));
    design.items.back().sheet = 1;
    // The only item on the second layer lies on sheet 2, which the filter leaves out of the job.
    // The summary still lists that layer, since the layers come from the whole design and just the
    // lines and the time come from the filtered one.
    JobItem otherSheet = test::square(design, 60, 0);
    otherSheet.layerID = design.layers[1].id;
    otherSheet.sheet = 2;
    design.items.push_back(otherSheet);
    JobItem onOff = test::square(design, 80, 0);
    onOff.layerID = off.id;
    onOff.sheet = 1;
    design.items.push_back(onOff);
    model.setDocument(design);
    model.setSheetFilter(1);
    // Cleared so that the whole console can be compared below, without the messages from
    // connecting.
    model.setConsole({});

    // Generated from the same filtered design that the burn uses, so the line count and the
    // estimate are compared with the generator's own and not with fixed numbers.
    const GeneratedJob expected = model.machine().makeGenerator().generate(sheetFilteredDocument(model));
    model.machine().startBurn(false);
    const qint64 count = qint64(expected.lines.size());
    // No event loop runs between the start and this check, so no line has been counted as done
    // yet.
    EXPECT_EQ(model.jobState(), JobState::running(0, count));
    EXPECT_EQ(model.jobStarted(), bench.fixture.clock.now());
    EXPECT_EQ(model.jobEstimate(), expected.estimatedSeconds);

    // Said at once, before the stream's own lines.
    EXPECT_EQ(bench.consoleTexts().join('\n').toStdString(),
              QStringList({"Note: “Wiggle” has open lines that a Fill layer can't fill — put it on a Line layer to "
                           "trace them.",
                           "Job: " + QString::number(count) + " lines, about " + formatDuration(expected.estimatedSeconds),
                           "  Engrave: 60% at 3000 mm/min, 1 pass", "  Cut / score: 80% at 1500 mm/min, 2 passes"})
                  .join('\n')
                  .toStdString());
    ASSERT_TRUE(bench.waitUntilIdle());
    EXPECT_EQ(bench.consoleTexts().last(), "Job finished in 0 s.");
    EXPECT_FALSE(model.lastError());
}

TEST(Burn, NothingStartsWithoutALinkOrWhileBusyOrForADesignThatCannotBurn)
{
    MachineBench bench;
    AppModel& model = bench.model;
    // The design itself can be burned, so the missing link is what stops this first attempt.
    model.setDocument(test::squares(1));
    model.machine().startBurn(false);
    EXPECT_TRUE(model.showNotConnectedAlert());

    bench.connectPty();
    // The state is set by hand, with no job behind it. A start that ignored it would replace
    // framing with running.
    model.setJobState(JobState::framing());
    model.machine().startBurn(false);
    EXPECT_EQ(model.jobState(), JobState::framing());
    model.setJobState(JobState::idle());

    // A design without squares leaves nothing to burn. This refusal gives an error, and the model
    // stays idle.
    model.setDocument(test::squares(0));
    model.machine().startBurn(false);
    EXPECT_EQ(model.jobState(), JobState::idle());
    EXPECT_TRUE(model.lastError());
    // Covers the attempts made over the link: neither the busy one nor the empty design sent a job
    // line.
    EXPECT_TRUE(bench.jobLines().isEmpty());
}

TEST(Burn, ATestRunGoesWithTheLaserOffAndWithoutTheGlassesWarning)
{
    MachineBench bench;
    bench.fake.setBuildName(QStringLiteral("DX V3")); // a machine that offers the infrared module
    bench.connectPty();
    AppModel& model = bench.model;
    model.setLaserWatts(MachineProfile::infraredModule);
    model.setHomedThisSession(true);
    model.setDocument(test::squares(2));

    // A real burn with the infrared module stops at the question about the glasses before the
    // state changes.
    model.machine().startBurn(false);
    EXPECT_TRUE(model.confirmInfrared());
    EXPECT_TRUE(model.jobState().isIdle());
    // Takes back the question without confirming it, so that the check after the test run shows
    // whether the test run asks again.
    model.setConfirmInfrared({});

    model.machine().startBurn(true);
    EXPECT_FALSE(model.confirmInfrared());
    ASSERT_TRUE(bench.waitUntilIdle());
    const QStringList lines = bench.jobLines();
    EXPECT_FALSE(lines.isEmpty());
    // Catches lines that begin with M3 or M4 and power words such as S300. M5 and S0 pass, since
    // they leave the beam off.
    EXPECT_TRUE(lines.filter(QRegularExpression("^M[34]|S[1-9]")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_TRUE(bench.consoleTexts().last() == "Test run (laser off) finished in 0 s.");
    // The connect event is still the only one, so a test run is neither reported nor announced by
    // sound, and it doesn't count as a finished burn.
    EXPECT_TRUE(bench.reports->events() == std::vector<LaserReport::Event>{LaserReport::Event::connected});
    EXPECT_EQ(bench.sound->shouts, 0);
    EXPECT_EQ(bench.hooks->burnsFinished, 0);

    // Confirming the glasses runs the real burn.
    model.machine().startBurn(false);
    // The burn held back by the question starts from the confirmation itself; startBurn() isn't
    // called a second time.
    test::confirmGlasses(model);
    EXPECT_EQ(model.jobState().kind, JobState::Kind::running);
    ASSERT_TRUE(bench.waitUntilIdle());
    EXPECT_EQ(bench.consoleTexts().last(), "Job finished in 0 s.");
}

TEST(Burn, TheBurnButtonHomesFirstWhenNeededAndBurnsOnlyOnceHomed)
{
    for (bool homingFails : {false, true}) {
        SCOPED_TRACE(homingFails ? "homing fails" : "homing succeeds");
        MachineBench bench;
        // In Grbl, setting 22 switches the homing cycle on, which is what makes the model ask for
        // homing first.
        bench.fake.setSettings({{"22", "1"}});
        bench.connectPty();
        AppModel& model = bench.model;
        ASSERT_TRUE(model.machine().needsHomingFirst());
        Document design = test::squares(1);
        design.items[0].layerID = design.layers[1].id; // a few lines, so the console keeps them all
        model.setDocument(design);
        if (homingFails)
            bench.fake.script("$H", FakeGrbl::Action::error(9));

        model.tasks().startCommand(model.machine().startBurnHomingFirst());
        // The check for "$H" is needed because the model is neither homing nor busy before the
        // command has begun, so the first two conditions alone could be met at once.
        ASSERT_TRUE(test::pumpUntil([&] { return !model.homing() && !model.isBusy() && bench.jobLines().contains("$H"); }));
        ASSERT_TRUE(bench.waitUntilIdle());

        const QStringList console = bench.consoleTexts();
        const qsizetype homingNote = console.indexOf("Homing first, so the burn lands where you placed it…");
        EXPECT_GE(homingNote, 0);
        const QStringList jobSummary = console.filter(QRegularExpression("^Job: "));
        // A summary appears exactly when homing worked. After a failed "$H" the job must not be
        // announced, let alone sent.
        ASSERT_EQ(jobSummary.isEmpty(), homingFails);
        if (!homingFails) {
            // The note must precede the job summary, so that the console tells the steps in the
            // order they happen.
            EXPECT_LT(homingNote, console.indexOf(jobSummary.front()));
        }
        EXPECT_EQ(model.lastError().has_value(), homingFails);
        EXPECT_EQ(bench.jobLines().first(), "$H");
        EXPECT_FALSE(model.showFocusGuide());
    }
}

TEST(Burn, TheBurnAfterHomingFirstStartsThoughTheLastReportWasMadeDuringTheCycle)
{
    for (bool frame : {false, true}) {
        SCOPED_TRACE(frame ? "frame" : "burn");
        MachineBench bench;
        bench.fake.setSettings({{"22", "1"}});
        bench.connectPty();
        AppModel& model = bench.model;
        Document design = test::squares(1);
        design.items[0].layerID = design.layers[1].id;
        model.setDocument(design);
        // Makes the cycle last 0.8 s, long enough for a status poll to be answered while the head
        // is still homing.
        bench.fake.setHomingDelay(0.8);

        // Framing takes the same route through homing, so it must cope with the same stale report.
        if (frame)
            model.machine().frame(false);
        else
            model.tasks().startCommand(model.machine().startBurnHomingFirst());
        // A poll during the cycle says Home; none comes after it, so the last report the window
        // holds when "$H" is answered is the one made during the cycle, as on a laser whose
        // homing outlasts a poll period and whose next poll is not answered yet.
        ASSERT_TRUE(test::pumpUntil([&] { return model.status() && model.status()->state == GrblStatus::State::home; }));
        bench.fake.setAnswersStatus(false);
        // Ends on either outcome. More than two job lines means that something beyond "$H" went
        // out, and an error means that the old Home report blocked the start.
        ASSERT_TRUE(test::pumpUntil([&] { return model.lastError() || bench.jobLines().size() > 2; }));
        EXPECT_FALSE(model.lastError()) << model.lastError()->toStdString();
        EXPECT_EQ(bench.jobLines().first(), "$H");
        bench.fake.setAnswersStatus(true);
        ASSERT_TRUE(bench.waitUntilIdle());
    }
}

TEST(Burn, WithLaserModeOffABurnIsRefusedAndATestRunGoesAhead)
{
    MachineBench bench;
    // Laser mode is off and homing is on, so both reasons to hold back a burn apply at once and
    // the test can tell which is checked first.
    bench.fake.setSettings({{"32", "0"}, {"22", "1"}});
    bench.connectPty();
    AppModel& model = bench.model;
    model.setDocument(test::squares(1));

    // Refused before homing first: nothing moves at all.
    model.tasks().startCommand(model.machine().startBurnHomingFirst());
    // Lets the posted command run until it is refused. The model is then marked as homed, so that
    // the direct burn is refused for laser mode alone.
    test::pumpPosted();
    model.setHomedThisSession(true);
    model.machine().startBurn(false);
    EXPECT_EQ(model.lastError(), laserModeRefusal);
    EXPECT_TRUE(model.jobState().isIdle());
    // Covers both refusals. Had homing come before the laser mode check, "$H" would be in this
    // list.
    EXPECT_TRUE(bench.jobLines().isEmpty());

    // Clears the refusal, so that the last check speaks for the test run only.
    model.setLastError(std::nullopt);
    model.machine().startBurn(true);
    ASSERT_TRUE(bench.waitUntilIdle());
    EXPECT_FALSE(bench.jobLines().isEmpty());
    EXPECT_FALSE(model.lastError());
}

TEST(Burn, WithTheRotaryOnADesignTallerThanOneTurnIsRefused)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setRotaryOn(true);
    model.setRotaryDiameter(20);
    // For a diameter of 20 mm this is about 62.83 mm. The refused design is 1 mm taller, 63.83 mm,
    // and the message shows the two as 64 and 63.
    const double oneTurn = Rotary::circumference(20);
    const Point2 middle = rotarySurfaceRect(model).center();
    // The head is parked in the middle of the rotary's surface first, since the job is placed
    // around the point where the head stands.
    bench.fake.setStatusBody(QStringLiteral("Idle|MPos:%1,%2,0.000|FS:0,0").arg(middle.x).arg(middle.y));
    ASSERT_TRUE(bench.waitForHeadAt(middle.x, middle.y));

    // The refused height comes first and sends nothing, so the second round starts from the same
    // parked head. A height of exactly one turn is still accepted.
    for (double extra : {1.0, 0.0}) {
        SCOPED_TRACE(extra);
        Document design = test::squares(1);
        design.items[0].layerID = design.layers[1].id; // a line burns exactly its outline
        design.items[0].height = oneTurn + extra;
        model.setDocument(design);
        model.setLastError(std::nullopt);
        model.machine().startBurn(false);
        if (extra > 0) {
            EXPECT_EQ(model.lastError(),
                      QStringLiteral("The design is 64 mm tall, but one turn of a 20 mm item is only 63 mm: it would "
                                     "burn over itself. Make it shorter, or check the diameter in Rotary setup."));
            EXPECT_TRUE(model.jobState().isIdle());
            continue;
        }
        EXPECT_FALSE(model.lastError());
        EXPECT_EQ(model.rotaryParkedAt(), middle);
        ASSERT_TRUE(bench.waitUntilIdle());
        EXPECT_TRUE(bench.consoleHas("Rotary: burning with the middle of the item where the head is parked."));
        const QStringList lines = bench.jobLines();
        // G92 gives the parked position the coordinates of the surface's middle without moving the
        // head.
        EXPECT_TRUE(lines.contains(QStringLiteral("G92 X%1 Y%2").arg(middle.x).arg(middle.y)));
        // G92.1 cancels that offset. Left in place, it would shift the coordinates of whatever is
        // sent next.
        EXPECT_EQ(lines.last(), "G92.1");
    }
}

} // namespace
} // namespace kc
