// A laser whose safety door opens while it is connected: at rest every operation that would send
// a line is refused with one sentence, and a running job is shown held, with nothing more written,
// until the door is closed and the job resumed. Against the fake controller over a pseudo-terminal
// and over loopback TCP.
#include "LaserCore/machine/GrblStreamer.h"
#include "app/model/editing/SheetFilter.h"
#include "app/model/machine/AimCalibration.h"
#include "app/model/machine/MachineProgress.h"
#include "tests/model/machine/MachineBench.h"
#include "tests/support/FakeLaserFileServer.h"

#include <functional>

namespace kc {
namespace {

using test::FakeGrbl;
using test::MachineBench;

// The expected sentence is put together from the verb phrase alone: "jog" gives "... it's holding
// and can't jog. Close the door ...". The tests compare the whole text, so rewording the refusal
// in the model means changing it here too.
QString doorRefusal(const QString& what)
{
    return QStringLiteral("The laser's door was opened, so it's holding and can't ") + what
        + QStringLiteral(". Close the door and click Resume, then try again.");
}

// Homing is a coroutine, while the operations table holds plain functions. Awaiting it inside a
// task gives startCommand() something it can run.
QCoro::Task<void> homeTask(QPointer<AppModel> model)
{
    co_await model->machine().home(true);
}

// The job's lines as the controller gets them.
QStringList preparedJob(AppModel& model)
{
    QStringList lines;
    // The expectation is generated afresh from the model's present document, sheet filter and
    // machine settings, so it follows the generator instead of a fixed listing. Call it before any
    // of those change, or it describes another job than the one that was sent.
    const GCodeLines job =
        GrblStreamer::prepared(model.machine().makeGenerator().generate(sheetFilteredDocument(model)).lines);
    // The lines are views, so the prepared job stays in a local for the whole loop and each line
    // is copied into its own QString before the function returns.
    for (const std::string_view line : job)
        lines.append(QString::fromUtf8(line.data(), qsizetype(line.size())));
    return lines;
}

// Each case gets a fresh bench, opens the door at rest, tries every operation in turn on the same
// held laser, and then counts what the controller received. The counts cover all the operations
// together, so one stray line from any of them fails the case.
TEST(Door, OpenedAtRestItShowsAndEveryLineIsRefusedUntilItIsResumed)
{
    // An operation must end by setting lastError, since the loop waits for that. The verb is the
    // phrase doorRefusal() puts after "can't"; operations that differ only in how they start, such
    // as the two burns and the two frames, share one.
    struct Operation {
        const char* name;
        std::function<void(AppModel&)> run;
        QString verb;
    };
    const Operation operations[] = {
        {"jog pad", [](AppModel& model) { model.machine().jog(0, 10, 1500); }, "jog"},
        {"burn", [](AppModel& model) { model.machine().startBurn(false); }, "burn"},
        {"burn button, homing first",
         [](AppModel& model) { model.tasks().startCommand(model.machine().startBurnHomingFirst()); }, "burn"},
        {"test run", [](AppModel& model) { model.machine().startBurn(true); }, "run the test"},
        {"frame", [](AppModel& model) { model.machine().frame(false); }, "frame"},
        {"faint frame", [](AppModel& model) { model.machine().frameWithFaintLine(); }, "frame"},
        {"home", [](AppModel& model) { model.tasks().startCommand(homeTask(&model)); }, "home"},
        {"focus", [](AppModel& model) { model.machine().moveFocus(1); }, "move the focus"},
        {"unlock", [](AppModel& model) { model.machine().unlock(); }, "unlock"},
        {"roller check", [](AppModel& model) { model.machine().checkRollerStraight(20); }, "check the roller"},
        {"aiming cross", [](AppModel& model) { AimCalibration(model).burnAimingCross(); }, "burn the aiming cross"},
        {"setup fix", [](AppModel& model) { model.tasks().fixSetupProblem(QStringLiteral("$32=1")); },
         "take the fix"},
    };
    struct Case {
        const char* name;
        bool wifi;
        bool closedAgain;
    };
    // A door still open reports Door:1; one opened and closed again (or the safety-door byte)
    // Door:0, holding until "~" all the same.
    const Case cases[] = {
        {"USB, door open", false, false},
        {"USB, door closed again", false, true},
        {"Wi-Fi, door open", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool closedAgain = c.closedAgain;
        MachineBench bench;
        if (c.wifi)
            bench.connectOverWiFi();
        else
            bench.connectPty();
        AppModel& model = bench.model;
        model.setDocument(test::squares(1));
        model.setZAxisMode(ZAxisMode::on);
        // Connecting may already have sent lines, so the later check compares with this count and
        // not with zero.
        const int linesBefore = int(bench.fake.snapshot().lines.size());

        bench.fake.openDoor();
        if (closedAgain)
            bench.fake.closeDoor();
        // The hold is learnt from the controller's reports, so the operations must wait until the
        // model shows it; started earlier, they could still go through.
        ASSERT_TRUE(test::pumpUntil([&] { return model.laserHold() == LaserHold::door; }));
        // Marks where the held part of the byte stream begins. Everything received after this
        // offset is examined below.
        const qsizetype receivedAtDoor = bench.fake.snapshot().received.size();
        // Exactly one console line per opening, although the controller may report the door many
        // times while it is held.
        EXPECT_EQ(bench.consoleTexts().count(MachineControl::doorOpened), 1);

        for (const Operation& operation : operations) {
            SCOPED_TRACE(operation.name);
            // Without clearing the last refusal, the wait below would be met at once by the
            // previous operation's sentence.
            model.setLastError(std::nullopt);
            operation.run(model);
            // Operations started through startCommand() run as tasks, so their refusal need not be
            // there when run() returns.
            ASSERT_TRUE(test::pumpUntil([&] { return model.lastError().has_value(); }));
            EXPECT_EQ(model.lastError(), doorRefusal(operation.verb));
            // A refused operation must leave nothing behind: no task still counted as busy, and no
            // question about switching the laser on.
            EXPECT_FALSE(model.isBusy());
            EXPECT_FALSE(model.confirmLaserOn());
        }
        // Nothing but status requests reached the held controller, however long it was held.
        bench.pass(30);
        ASSERT_TRUE(bench.pollsPass());
        const FakeGrbl::Snapshot held = bench.fake.snapshot();
        EXPECT_EQ(held.lines.size(), linesBefore) << held.lines.join(", ").toStdString();
        // Counts the status requests in the tail and compares with its length. If 6 bytes came in,
        // all 6 must be '?'; a single '~' or line character would leave 5 against 6.
        EXPECT_EQ(held.received.mid(receivedAtDoor).count('?'), held.received.size() - receivedAtDoor);

        // Closed and resumed, it takes lines again.
        bench.fake.closeDoor();
        model.machine().resume();
        ASSERT_TRUE(test::pumpUntil([&] { return model.laserHold() == LaserHold::none; }));
        model.setLastError(std::nullopt);
        // The same jog as the first entry of the table, which was refused a moment ago. That it
        // now arrives as a relative move of 10 mm in Y shows that the hold was what stopped it.
        model.machine().jog(0, 10, 1500);
        ASSERT_TRUE(bench.fakeSees(
            [](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$J=G91 G21 X0.0 Y10.0 F1500.0"); }));
        EXPECT_FALSE(model.lastError());
    }
}

// Follows one job through the door opening, a long hold, a resume refused because the door is
// still open, and a resume that works. The line count taken during the hold is the reference for
// the steps that must write nothing.
TEST(Door, OpenedMidBurnTheJobIsHeldWithItsTimeLeftStandingStillUntilResumed)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setHomedThisSession(true);
    model.setDocument(test::squares(2)); // a fill: more lines than the controller's buffer holds
    // Slows the fake's handling of each line, so that the job is still under way when the door
    // opens.
    bench.fake.setLineDelay(0.01);
    model.machine().startBurn(false);
    // Some of the job must already be sent, or the hold would not show that a half-finished stream
    // can go on.
    ASSERT_TRUE(test::pumpUntil([&] { return model.jobState().sent >= 10; }));
    bench.pass(30);

    bench.fake.openDoor();
    ASSERT_TRUE(test::pumpUntil([&] { return model.jobState() == JobState::paused(); }));
    ASSERT_TRUE(model.pausedProgress());
    // The paused state itself carries no progress. What the job was doing is kept beside it, with
    // its kind still running.
    EXPECT_EQ(model.pausedProgress()->kind, JobState::Kind::running);
    EXPECT_TRUE(bench.consoleHas(MachineControl::doorOpened));
    const std::optional<MachineProgress::Progress> atDoor = MachineProgress::ofJob(model);
    // Both optionals are checked here because the comparison further down dereferences them.
    ASSERT_TRUE(atDoor && atDoor->timeLeft);

    // Held: nothing more is written, and the time left stands still.
    ASSERT_TRUE(bench.pollsPass());
    // Counted only after polls have passed, so that lines already on their way when the door
    // opened are included and don't look like new writing.
    const qsizetype linesHeld = bench.fake.snapshot().lines.size();
    bench.pass(60);
    ASSERT_TRUE(bench.pollsPass(6));
    EXPECT_EQ(bench.fake.snapshot().lines.size(), linesHeld);
    // The bench clock moved on by 60 in between. A time left that still ran down with the clock
    // would now differ from the value taken at the door.
    EXPECT_EQ(MachineProgress::ofJob(model)->timeLeft, atDoor->timeLeft);
    EXPECT_EQ(model.jobState(), JobState::paused());

    // Resume with the door still open: the laser refuses it, the job stays held, and the console
    // says why nothing moved.
    model.machine().resume();
    // Read straight after resume(), with no event loop turn between, so the explanation has to be
    // written by the call itself.
    EXPECT_EQ(bench.consoleTexts().last(),
              QStringLiteral("Resume: the laser reports its door still open, and it doesn't resume until the door "
                             "is closed. Close the door, then click Resume again."));
    // The '~' is sent even though the door is open; it is the controller that declines it. The job
    // state must therefore follow the reports and not the sending of the byte.
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.received.contains('~'); }));
    ASSERT_TRUE(bench.pollsPass());
    EXPECT_EQ(model.jobState(), JobState::paused());
    EXPECT_EQ(bench.fake.snapshot().lines.size(), linesHeld);

    // Closed and resumed, the job goes on from where it stood and ends as every job does.
    bench.fake.closeDoor();
    // The model must have read Door:0 first. Resuming on the old Door:1 report could bring the
    // same refusal as above.
    ASSERT_TRUE(test::pumpUntil([&] { return model.status() && model.status()->stateText == "Door:0"; }));
    model.machine().resume();
    EXPECT_EQ(model.jobState().kind, JobState::Kind::running);
    ASSERT_TRUE(bench.waitUntilIdle());
    const FakeGrbl::Snapshot done = bench.fake.snapshot();
    // The whole list is compared, so a line lost at the hold, sent twice after it or moved out of
    // order shows up.
    EXPECT_EQ(bench.jobLines(), preparedJob(model)) << "every line once, in order";
    // The hold must not upset the accounting of unanswered bytes: at no time were more than 127 in
    // flight, and none overflowed. With no resets either, the job was continued and not restarted.
    EXPECT_LE(done.maxInFlight, 127);
    EXPECT_EQ(done.overflowBytes, 0);
    EXPECT_EQ(done.resets, 0);
    EXPECT_TRUE(bench.consoleTexts().last().startsWith("Job finished in "));
    EXPECT_FALSE(model.lastError());
}

// After a stop with the rotary on, a task sleeps, looks at the laser and sleeps again until the
// offset can be cleared. The test steps that task by hand through the bench's sleeper.
TEST(Door, AfterAStopWithTheRotaryOnTheOffsetClearWaitsForADoorStillOpen)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setRotaryOn(true);
    bench.fake.openDoor();
    ASSERT_TRUE(test::pumpUntil([&] { return model.laserHold() == LaserHold::door; }));

    // The reset restarts the controller into Door: the door is still open.
    model.machine().stop();
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
    // The first look comes after 1.5, the other eleven 0.25 apart, so the wait is followed for 1.5
    // + 11 × 0.25 = 4.25 of bench time.
    for (int look = 0; look < 12; ++look) {
        // The clock may only move once the task is asleep; time passed before that would not count
        // towards its sleep, and the loop would fall out of step.
        ASSERT_TRUE(test::pumpUntil([&] { return bench.sleeper->sleeping() == 1; }));
        bench.pass(look == 0 ? 1.5 : 0.25);
        // Lets a fresh status report in, so that each look judges the door as it is now.
        ASSERT_TRUE(bench.pollsPass(1));
    }
    EXPECT_EQ(model.laserHold(), LaserHold::door);
    EXPECT_EQ(bench.jobLines(), QStringList());

    // Once it runs again, the offset is cleared.
    bench.fake.closeDoor();
    model.machine().resume();
    ASSERT_TRUE(test::pumpUntil([&] { return model.laserHold() == LaserHold::none; }));
    // The task is still in its cycle after the resume, so one more step of 0.25 is needed before
    // it sees the laser running.
    ASSERT_TRUE(test::pumpUntil([&] { return bench.sleeper->sleeping() == 1; }));
    bench.pass(0.25);
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("G92.1"); }));
    // Exactly one clear, however many looks went before it.
    EXPECT_EQ(bench.jobLines(), QStringList({"G92.1"}));
}

// A laser on its own access point (the fake over loopback TCP, with scripted reports) with its
// file server.
struct CardBench : MachineBench {
    CardBench()
    {
        findOverWiFi();
        LaserAccess access = machine().access();
        // Takes what follows the first colon of the server's host text, so "host:8080" gives 8080.
        // The server is a member and so is already constructed when this body runs.
        access.fileServerPort = quint16(server.host().section(u':', 1).toUInt());
        machine().setAccess(access);
        fake.setStatusBody(QStringLiteral("Idle|MPos:0.000,0.000,0.000|FS:0,0"));
    }

    // Waits until the model has the new state, which is the part before the first '|':
    // "Door:1|MPos:..." gives "Door:1". Only that part is compared, so a body with an unchanged
    // state would pass without waiting; the test below changes the state at each call.
    void reportState(const QString& body)
    {
        fake.setStatusBody(body);
        ASSERT_TRUE(test::pumpUntil([&] { return model.status() && model.status()->stateText == body.section(u'|', 0, 0); }));
    }

    test::FakeLaserFileServer server;
};

// The job runs from the card, so no lines are streamed and the model learns its progress from the
// SD field of the reports. The test plays those reports one by one and checks which of them may
// change the job state.
TEST(Door, OverWiFiACardJobItsDoorStopsIsShownHeldUntilResumed)
{
    CardBench bench;
    bench.connect();
    AppModel& model = bench.model;
    model.setHomedThisSession(true);
    model.setDocument(test::squares(1));
    model.machine().startBurn(false);
    ASSERT_TRUE(test::pumpUntil([&] { return bench.consoleHas("Running from the laser's SD card."); }));
    bench.reportState(QStringLiteral("Run|MPos:1.000,2.000,0.000|FS:1500,300|SD:20.0,/kestrelcut.gcode"));
    bench.pass(1);
    // The card's percentage is shown in thousandths: SD:20.0 becomes 200 of 1000. It is taken over
    // as the clock moves, hence the pass(1) before it, whereas the hold below shows with the
    // report itself.
    EXPECT_EQ(model.jobState(), JobState::running(200, 1000));

    bench.reportState(QStringLiteral("Door:1|MPos:1.000,2.000,0.000|FS:0,0|SD:25.0,/kestrelcut.gcode"));
    EXPECT_EQ(model.jobState(), JobState::paused());
    EXPECT_TRUE(bench.consoleHas(MachineControl::doorOpened));
    bench.pass(1);
    EXPECT_EQ(model.jobState(), JobState::paused()) << "the card's progress must not show it running";
    // Progress still moves on behind the hold, from 200 to the 250 of SD:25.0, so the resume
    // starts from the latest figure.
    EXPECT_EQ(model.pausedProgress(), JobState::running(250, 1000));

    bench.reportState(QStringLiteral("Door:0|MPos:1.000,2.000,0.000|FS:0,0|SD:25.0,/kestrelcut.gcode"));
    model.machine().resume();
    EXPECT_EQ(model.jobState(), JobState::running(250, 1000));
    bench.pass(1);
    EXPECT_EQ(model.jobState(), JobState::running(250, 1000)) << "a Door report crossing the resume holds nothing";
    bench.reportState(QStringLiteral("Run|MPos:1.000,2.000,0.000|FS:1500,300|SD:30.0,/kestrelcut.gcode"));
    bench.pass(1);
    EXPECT_EQ(model.jobState(), JobState::running(300, 1000));

    // An idle report without an SD field is what ends a card job here.
    bench.reportState(QStringLiteral("Idle|MPos:0.000,0.000,0.000|FS:0,0"));
    bench.pass(1);
    ASSERT_TRUE(bench.waitUntilIdle());
    EXPECT_TRUE(bench.consoleTexts().last().startsWith("Job finished in "));
    EXPECT_FALSE(model.lastError());
}

} // namespace
} // namespace kc
