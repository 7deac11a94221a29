/*
 * Checks what happens between asking for a frame and the head moving: which alert, refusal or
 * question comes first, when a homing goes ahead of the frame, and what finally reaches the
 * machine. A test builds a FrameBench, puts the model in a certain state, calls frame or
 * frameWithFaintLine through model.machine(), and reads the model's flags and the calls kept by
 * the RecordingMachine. Questions are held in the model as runnable actions, and confirmGlasses
 * and allowLaserOn play the user who answers them. The state has to be set before the request,
 * because the outcome is read straight after it without waiting.
 */
#include "LaserCore/gcode/JobProblem.h"
#include "app/model/machine/MachineControl.h"
#include "tests/model/core/Designs.h"
#include "tests/model/core/LaserLink.h"
#include "tests/support/ModelFixture.h"
#include "tests/model/machine/RecordingMachine.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::RecordingMachine;

// consoleHas compares whole lines, so this has to match the console text to the last character,
// the single ellipsis character included.
const QString homingNote = QStringLiteral("Homing first, so the frame shows the right place…");

// What the window does when the user confirms.
void confirmGlasses(AppModel& model)
{
    // The action is copied out before the field is cleared and runs last, so it finds no question
    // pending and infrared already warned of. Run any earlier, it could meet the same question
    // again, or have a newly raised one wiped by the clearing.
    const Action waiting = model.confirmInfrared();
    model.setConfirmInfrared({});
    model.setInfraredWarned(true);
    if (waiting)
        waiting();
}

void allowLaserOn(AppModel& model)
{
    // Copied out and cleared before run(), so a question raised from inside run() would survive.
    const std::optional<LaserOnRequest> request = model.confirmLaserOn();
    model.setConfirmLaserOn(std::nullopt);
    if (request)
        request->run();
}

// A model with a square on the bed, homed, on the default machine (which offers module choices).
struct FrameBench {
    // Passing false leaves the model without a connection, which is how the tests reach the
    // not-connected alert.
    explicit FrameBench(bool linked = true)
    {
        model.setDocument(test::squares(1));
        model.setHomedThisSession(true);
        if (linked)
            model.setConnection(test::openInProcessLink(fake));
    }

    bool consoleHas(const QString& text) const
    {
        return std::any_of(model.console().begin(), model.console().end(),
                           [&](const ConsoleLine& line) { return line.text == text; });
    }

    // The order of these members matters: the fixture must exist before makeModel, and the model
    // before the recording machine is installed in it. Destruction runs backwards, so the fake
    // outlives the fixture that owns the model linked to it.
    test::FakeGrbl fake;
    test::ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    RecordingMachine& machine = RecordingMachine::installIn(model);
};

// The ways into a frame: laserOff is frame(false), faint is frame(true) and faintWithQuestions is
// frameWithFaintLine(). They differ in what they ask and in which order.
enum class Entry { laserOff, faint, faintWithQuestions };

TEST(Frame, WhatAFrameRequestDoesFirst)
{
    // The defaults describe a linked, homed, idle 7 W machine on which nothing is expected to
    // happen, so a row names only what it changes and what it expects.
    struct Case {
        const char* name;
        Entry entry;
        bool linked = true;
        double watts = 7;
        bool needsHoming = false;
        bool homingFails = false;
        bool busy = false;
        bool skipQuestion = false;
        bool rotary = false;
        // expected
        bool alert = false;
        bool asksGlasses = false;
        bool asksLaserOn = false;
        // One entry for each homing recorded, so {false} is a single homing and an empty list is
        // none.
        std::vector<bool> homes = {};
        // One entry for each frame that ran, true when it was faint; {true} is one faint frame.
        std::vector<bool> frames = {};
    };
    const Case cases[] = {
        {.name = "no link", .entry = Entry::laserOff, .linked = false, .alert = true},
        {.name = "no link, faint, infrared not warned: the alert comes first",
         .entry = Entry::faint, .linked = false, .watts = 1064, .alert = true},
        {.name = "no link, faint frame with its questions: the glasses first",
         .entry = Entry::faintWithQuestions, .linked = false, .watts = 1064, .asksGlasses = true},
        {.name = "faint, infrared not warned", .entry = Entry::faint, .watts = 1064, .asksGlasses = true},
        {.name = "laser off never asks", .entry = Entry::laserOff, .watts = 1064, .frames = {false}},
        {.name = "faint frame on a 7 W module asks", .entry = Entry::faintWithQuestions, .asksLaserOn = true},
        {.name = "faint frame, question skipped", .entry = Entry::faintWithQuestions, .skipQuestion = true,
         .frames = {true}},
        {.name = "needs homing: homes, then frames", .entry = Entry::faint, .needsHoming = true,
         .homes = {false}, .frames = {true}},
        {.name = "homing fails: no frame", .entry = Entry::laserOff, .needsHoming = true, .homingFails = true,
         .homes = {false}},
        {.name = "rotary on: no homing", .entry = Entry::laserOff, .needsHoming = true, .rotary = true,
         .frames = {false}},
        {.name = "busy", .entry = Entry::laserOff, .busy = true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A fresh bench for each row, since warnings already given would change what the next row
        // is asked.
        FrameBench bench(item.linked);
        AppModel& model = bench.model;
        model.setLaserWatts(item.watts);
        model.setHomedThisSession(!item.needsHoming);
        model.setRotaryOn(item.rotary);
        model.setSkipFaintWarning(item.skipQuestion);
        bench.machine.homingSucceeds = !item.homingFails;
        // A running job swallows the request: no alert, question, homing, frame or error follows.
        if (item.busy)
            model.setJobState(JobState::running(3, 10));

        switch (item.entry) {
        case Entry::laserOff: model.machine().frame(false); break;
        case Entry::faint: model.machine().frame(true); break;
        case Entry::faintWithQuestions: model.machine().frameWithFaintLine(); break;
        }

        EXPECT_EQ(model.showNotConnectedAlert(), item.alert);
        EXPECT_EQ(bool(model.confirmInfrared()), item.asksGlasses);
        EXPECT_EQ(model.confirmLaserOn().has_value(), item.asksLaserOn);
        EXPECT_EQ(bench.machine.homes, item.homes);
        // The note goes with the attempt to home, so it is expected in the row where homing fails
        // as well.
        EXPECT_EQ(bench.consoleHas(homingNote), !item.homes.empty());
        std::vector<bool> framed;
        for (const RecordingMachine::Frame& frame : bench.machine.frames)
            framed.push_back(frame.faint);
        EXPECT_EQ(framed, item.frames);
        // Holds for each row, the failed homing on the recording machine included.
        EXPECT_FALSE(model.lastError());
    }
}

// The refusal has to come before the glasses and laser-on questions, or the user would answer them
// for a frame that can't run.
TEST(Frame, ALockedLaserThatCannotHomeSaysSoBeforeAnyQuestion)
{
    const QString refusal = QStringLiteral(
        "The laser is locked (alarm), so it can't frame. Check where the head is, click Unlock, then try again.");
    struct Case {
        const char* name;
        Entry entry;
        double watts;
        bool rotary = false;
    };
    const Case cases[] = {
        {"faint frame with its questions, 7 W", Entry::faintWithQuestions, 7},
        {"faint frame with its questions, infrared", Entry::faintWithQuestions, 1064},
        {"faint frame, infrared", Entry::faint, 1064},
        {"faint frame with the rotary on", Entry::faintWithQuestions, 7, true},
        {"laser-off frame", Entry::laserOff, 7},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        FrameBench bench;
        AppModel& model = bench.model;
        MachineProfile profile = model.profile();
        // Gives each row one reason for not homing. With the rotary off the profile lacks homing;
        // in the rotary row the profile can home, and only the rotary rules it out.
        profile.supportsHoming = item.rotary;
        model.setProfile(profile);
        model.setLaserWatts(item.watts);
        model.setRotaryOn(item.rotary);
        model.setHomedThisSession(false);
        // The lock is set both in the status and as an alarm message, so these rows don't tell
        // which of the two the refusal reads.
        model.setStatus(GrblStatus::parse(QStringLiteral("<Alarm|MPos:0.000,0.000,0.000|FS:0,0>")));
        model.setAlarmMessage(QStringLiteral("The laser is locked."));

        switch (item.entry) {
        case Entry::laserOff: model.machine().frame(false); break;
        case Entry::faint: model.machine().frame(true); break;
        case Entry::faintWithQuestions: model.machine().frameWithFaintLine(); break;
        }

        EXPECT_EQ(model.lastError(), refusal);
        EXPECT_FALSE(model.confirmInfrared());
        EXPECT_FALSE(model.confirmLaserOn());
        EXPECT_TRUE(bench.machine.homes.empty());
        EXPECT_TRUE(bench.machine.frames.empty());
        EXPECT_EQ(model.jobState(), JobState::idle());
    }
}

TEST(Frame, TheFrameRunsAsTheModelsJobWithTheFramingGenerator)
{
    FrameBench bench;
    bench.model.machine().frame(false);
    ASSERT_EQ(bench.machine.frames.size(), 1u);
    const RecordingMachine::Frame& frame = bench.machine.frames.front();
    // Noted by the recording machine while the frame ran. The model can't be asked afterwards, as
    // it is idle again once frame() returns.
    EXPECT_EQ(frame.stateSeen, JobState::framing());
    EXPECT_TRUE(frame.wasCurrentJob);
    EXPECT_EQ(frame.overscan, 2.5);
    EXPECT_FALSE(frame.imageScanAlongY);
    EXPECT_EQ(frame.rapidFeed, 6000);
    EXPECT_EQ(bench.model.jobState(), JobState::idle());
}

TEST(Frame, ADesignThatCannotBurnGivesItsFirstProblemAndNothingMoves)
{
    struct Case {
        const char* name;
        Document design;
        std::optional<int> sheetFilter;
    };
    // Both squares sit on sheet 1 while the filter shows sheet 2, so the document has items but
    // none are left to frame. The check for an empty design must therefore look at the filtered
    // design.
    Document onSheetOne = test::squares(2);
    for (JobItem& item : onSheetOne.items)
        item.sheet = 1;
    const Case cases[] = {
        {"empty bed", test::squares(0), std::nullopt},
        {"the shown sheet is empty", onSheetOne, 2},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        FrameBench bench;
        bench.model.setDocument(item.design);
        bench.model.setSheetFilter(item.sheetFilter);
        bench.model.machine().frame(false);
        EXPECT_EQ(bench.model.lastError(), JobProblem::emptyDesign().description());
        EXPECT_TRUE(bench.machine.frames.empty());
        EXPECT_EQ(bench.model.jobState(), JobState::idle());
        // A refused design must not leave a job task behind, or the model would seem to have a
        // job.
        EXPECT_FALSE(bench.model.jobTask());
    }
}

TEST(Frame, ConfirmingTheGlassesWithoutALinkRaisesTheAlertAfterwards)
{
    FrameBench bench(false);
    bench.model.setLaserWatts(1064);
    bench.model.machine().frameWithFaintLine();
    EXPECT_FALSE(bench.model.showNotConnectedAlert());
    confirmGlasses(bench.model);
    EXPECT_TRUE(bench.model.showNotConnectedAlert());
    // Confirming the glasses counts as the faint-frame warning too, even though no frame could run
    // without a link.
    EXPECT_TRUE(bench.model.faintFrameWarned());
}

TEST(Frame, ConfirmingTheGlassesFramesFaintlyWithoutTheLaserOnQuestion)
{
    FrameBench bench;
    bench.model.setLaserWatts(1064);
    bench.model.machine().frameWithFaintLine();
    EXPECT_TRUE(bench.machine.frames.empty());
    confirmGlasses(bench.model);
    ASSERT_EQ(bench.machine.frames.size(), 1u);
    EXPECT_TRUE(bench.machine.frames.front().faint);
    EXPECT_FALSE(bench.model.confirmLaserOn());
}

TEST(Frame, TheFaintLaserQuestionIsAskedOncePerRun)
{
    FrameBench bench;
    bench.model.machine().frameWithFaintLine();
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(bench.model.confirmLaserOn());
    EXPECT_EQ(bench.model.confirmLaserOn()->title, QStringLiteral("Frame with a faint laser line"));
    allowLaserOn(bench.model);
    bench.model.machine().frameWithFaintLine();

    EXPECT_FALSE(bench.model.confirmLaserOn());
    // The first frame came from allowLaserOn and the second straight from the request, with no
    // question between them.
    ASSERT_EQ(bench.machine.frames.size(), 2u);
    EXPECT_TRUE(bench.machine.frames[0].faint);
    EXPECT_TRUE(bench.machine.frames[1].faint);
}

TEST(Frame, AConfirmationAnsweredAfterTheModelWentDoesNothing)
{
    FrameBench bench;
    bench.model.setLaserWatts(1064);
    bench.model.machine().frameWithFaintLine();
    const Action waiting = bench.model.confirmInfrared();
    // Asks again through frame(true), so that the waiting actions of both entry points are tried.
    bench.model.machine().frame(true);
    const Action retry = bench.model.confirmInfrared();
    // bench.model refers to a destroyed object from here on, so nothing below may use it. The
    // copied actions have to notice by themselves that the model has gone.
    bench.fixture.model.reset();
    waiting();
    retry();
    // Getting this far is the result; an action that used the dead model could crash or trip a
    // memory checker.
    SUCCEED();
}

} // namespace
} // namespace kc
