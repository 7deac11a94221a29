// The laser's panels: pill, run buttons and their guard, checklist, focus guide, material test,
// infrared question and rotary sheet, on the real widgets.
#include "app/model/core/AppPreferences.h"
#include "app/model/core/FeatureHooks.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/machine/ConnectionPill.h"
#include "app/ui/machine/FocusGuide.h"
#include "app/ui/machine/MaterialTestSheet.h"
#include "app/ui/machine/NumberField.h"
#include "app/ui/machine/RotarySetupSheet.h"
#include "app/ui/machine/RunButtons.h"
#include "app/ui/machine/StartChecklist.h"
#include "app/ui/shell/PresentationHost.h"
#include "tests/model/core/Designs.h"
#include "tests/model/core/LaserLink.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeGrbl.h"
#include "tests/support/ModelFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kc::test {
namespace {

using Field = AppModel::Field;

// Runs queued work to the end, such as a dialog that opens or closes by a posted call. Each round
// may post more events, so there are three of them.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        // Outside a running event loop, processEvents leaves deleteLater deletions pending.
        // Sending them explicitly means a closed dialog is really gone before a test looks for the
        // next one by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Builds a report with just the state and its matching text set; every other field keeps its
// default.
GrblStatus statusIn(GrblStatus::State state)
{
    GrblStatus status;
    status.state = state;
    status.stateText = GrblStatus::rawValue(state);
    return status;
}

// The model and the test clock come from ModelFixture. Tests put the model into a state through
// its setters and read the widgets straight after, pumping events only where an answer comes
// later.
class PanelsTest : public ::testing::Test, protected ModelFixture {
protected:
    PanelsTest()
    {
        makeModel();
        // Long past any activation.
        clock.advanceSeconds(10);
    }

    // Selecting everything first makes the first key replace the old text. The field sees every
    // stage of the typing: 254 arrives as 2, 25, then 254, and each stage can change the settings.
    void type(NumberField& field, const QString& text)
    {
        field.selectAll();
        QTest::keyClicks(&field, text);
    }

    // The whole text at once, as a paste gives it.
    static void paste(NumberField& field, const QString& text)
    {
        field.setText(text);
        // QLineEdit sends textEdited for a user's edits but not for setText, so the signal is sent
        // by hand.
        emit field.textEdited(text);
    }

    // The laser's end of the in-process link. Only tests that need a real connection open a link
    // to it; the others just set the connection state on the model.
    FakeGrbl fake;
};

// --- Connection pill ---

TEST_F(PanelsTest, PillStatusWords)
{
    // An empty status means that the laser has sent no report.
    struct Case {
        JobState job;
        std::optional<GrblStatus> status;
        const char* word;
    };
    GrblStatus jogging = statusIn(GrblStatus::State::jog);
    for (const Case& item : {
             // The percentage is cut, not rounded: 2 of 3 is 66.7 and shows as 66. A job with a
             // total of 0 shows no percentage at all. A door report is more telling than the job's
             // own "Paused", and at rest the word follows the report, as with "Jog".
             Case{JobState::running(0, 0), std::nullopt, "Burning"},
             Case{JobState::running(1, 3), std::nullopt, "Burning 33%"},
             Case{JobState::running(2, 3), std::nullopt, "Burning 66%"},
             Case{JobState::running(3, 3), std::nullopt, "Burning 100%"},
             Case{JobState::framing(), std::nullopt, "Framing"},
             Case{JobState::paused(), std::nullopt, "Paused"},
             Case{JobState::paused(), statusIn(GrblStatus::State::hold), "Paused"},
             Case{JobState::paused(), statusIn(GrblStatus::State::door), "Held by its door"},
             Case{JobState::idle(), std::nullopt, "Ready"},
             Case{JobState::idle(), jogging, "Jog"},
         }) {
        model->setJobState(item.job);
        model->setStatus(item.status);
        EXPECT_EQ(PillStatus::word(*model), QString::fromUtf8(item.word));
    }
    // The widget is built before the job changes, so its text proves that it follows the model.
    // The jog report of the last row is still set, and the running job outranks it.
    PillStatus status(*model);
    model->setJobState(JobState::running(1, 3));
    EXPECT_EQ(status.text(), QStringLiteral("· Burning 33%"));
}

TEST_F(PanelsTest, PillFollowsTheConnection)
{
    ConnectionPill pill(*model);
    // isVisible is true only when the parents are shown too, so without this every visibility
    // check below would fail or pass for the wrong reason.
    pill.show();
    EXPECT_TRUE(pill.connectButton()->isVisible());
    EXPECT_EQ(pill.connectButton()->text(), QStringLiteral("Connect laser"));

    model->setConnectionState(ConnectionState::searching());
    EXPECT_FALSE(pill.connectButton()->isVisible());
    EXPECT_TRUE(pill.findChild<QWidget*>(QStringLiteral("pillSearching"))->isVisible());

    model->setConnectionState(ConnectionState::connected());
    EXPECT_TRUE(pill.menuButton()->isVisible());

    // After a failure the connect button returns, so the user can try again.
    model->setConnectionState(ConnectionState::failed(QStringLiteral("No laser found")));
    EXPECT_TRUE(pill.connectButton()->isVisible());
}

TEST_F(PanelsTest, PillLabelAndModuleMenu)
{
    // The default machine offers module choices.
    MachineProfile profile = model->profile();
    // An ampersand in a button's text marks a shortcut key in Qt and vanishes. The label keeps the
    // name as it is, while the button must double the ampersand to show one.
    profile.displayName = QStringLiteral("Wood & Co Laser");
    model->setProfile(profile);
    model->setConnectionState(ConnectionState::connected());
    ConnectionPill pill(*model);
    // Taken from the model's current power, so the test holds whatever module the default machine
    // starts with.
    const QString module = MachineProfile::moduleLabel(model->laserWatts());
    EXPECT_EQ(ConnectionPill::label(*model), QStringLiteral("Wood & Co Laser  ") + module);
    EXPECT_EQ(pill.menuButton()->text(), QStringLiteral("Wood && Co Laser  ") + module);
    model->setRecognised(true);
    EXPECT_TRUE(ConnectionPill::label(*model).startsWith(QStringLiteral("Wood & Co Laser detected")));

    // The checkable actions are the module choices; Disconnect is not checkable and closes the
    // menu.
    QMenu* menu = pill.menuButton()->menu();
    QList<QAction*> choices;
    for (QAction* action : menu->actions())
        if (action->isCheckable())
            choices.append(action);
    ASSERT_GE(choices.size(), 2);
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Disconnect"));
    choices.last()->trigger();
    // The text is read from the action after its trigger, so the menu must not delete its actions
    // while one of them is being handled.
    EXPECT_EQ(MachineProfile::moduleLabel(model->laserWatts()), choices.last()->text());

    // A machine without module choices: no label, only Disconnect.
    model->setProfile(MachineProfile::genericGRBL());
    EXPECT_EQ(ConnectionPill::label(*model), MachineProfile::genericGRBL().displayName + QStringLiteral(" detected"));
    // The menu is fetched afresh because the profile change may have replaced it. The size is
    // asserted first, since front() on an empty list is undefined.
    ASSERT_EQ(pill.menuButton()->menu()->actions().size(), 1);
    EXPECT_EQ(pill.menuButton()->menu()->actions().front()->text(), QStringLiteral("Disconnect"));
}

TEST_F(PanelsTest, TheModuleQuestionClearsItselfHoweverItEnds)
{
    FeatureHooks::install(*model);
    QWidget window;
    window.show();
    PresentationHost host(*model, window);
    ConnectionPill::addModuleQuestion(host, *model);
    host.start();
    const double current = model->laserWatts();
    // The flag on the model is what raises the question. The host reacts to it, and the box exists
    // only once the events have run.
    model->setAskLaserWatts(true);
    settle();
    auto* box = window.findChild<QMessageBox*>(QStringLiteral("moduleQuestion"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Which ") + model->profile().displayName + QStringLiteral(" do you have?"));
    // Picks the button for the power already set. This is the hard case: the choice changes no
    // value, so nothing that waits for a change of power would clear the flag.
    QAbstractButton* same = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == MachineProfile::moduleLabel(current) + QStringLiteral(" laser"))
            same = button;
    ASSERT_TRUE(same);
    const std::size_t lines = model->console().size();
    same->click();
    settle();
    EXPECT_FALSE(model->askLaserWatts());
    EXPECT_GT(model->console().size(), lines); // the module message, even for the same power

    // The second round ends without a choice, as Escape would end it. The first box must be
    // deleted by now, or the search by name could return it again.
    model->setAskLaserWatts(true);
    settle();
    box = window.findChild<QMessageBox*>(QStringLiteral("moduleQuestion"));
    ASSERT_TRUE(box);
    box->reject();
    settle();
    EXPECT_FALSE(model->askLaserWatts());
}

// --- Run buttons ---

TEST_F(PanelsTest, RunButtonsByState)
{
    struct Case {
        const char* name;
        JobState job;
        std::optional<GrblStatus> status;
        bool homing;
        bool connected;
        // expected: stop, pause, resume, burn shown; burn enabled
        bool stop, pause, resume, burn, burnEnabled;
    };
    const GrblStatus idle = statusIn(GrblStatus::State::idle);
    const GrblStatus jog = statusIn(GrblStatus::State::jog);
    const GrblStatus hold = statusIn(GrblStatus::State::hold);
    const GrblStatus alarm = statusIn(GrblStatus::State::alarm);
    const GrblStatus door = statusIn(GrblStatus::State::door);
    // One widget goes through all the rows, so it has to follow the model's changes and not just
    // the state it was built in.
    RunButtons buttons(*model);
    buttons.show();
    // After the name, job and report, the flags are homing, connected, then the five expectations.
    // Burn is hidden while a job runs or is paused, and shown but disabled while framing, held or
    // disconnected. An alarm does not disable it. Stop shows for anything that moves or holds,
    // even with no job.
    for (const Case& item : {
             Case{"idle", JobState::idle(), idle, false, true, false, false, false, true, true},
             Case{"alarm", JobState::idle(), alarm, false, true, false, false, false, true, true},
             Case{"jogging", JobState::idle(), jog, false, true, true, false, false, true, true},
             Case{"framing", JobState::framing(), idle, false, true, true, false, false, true, false},
             Case{"homing", JobState::idle(), idle, true, true, true, false, false, true, true},
             Case{"running, no report", JobState::running(1, 9), std::nullopt, false, true, true, true, false, false,
                  false},
             Case{"hold", JobState::running(1, 9), hold, false, true, true, false, true, false, false},
             Case{"paused", JobState::paused(), hold, false, true, true, false, true, false, false},
             Case{"after a stop", JobState::idle(), idle, false, true, false, false, false, true, true},
             // A held laser takes no job: Burn waits for the resume (the banner's).
             Case{"door at rest", JobState::idle(), door, false, true, true, false, false, true, false},
             Case{"paused at rest", JobState::idle(), hold, false, true, true, false, false, true, false},
             Case{"door mid-job, before the job shows it", JobState::running(1, 9), door, false, true, true, false,
                  true, false, false},
             Case{"held by the door", JobState::paused(), door, false, true, true, false, true, false, false},
             Case{"disconnected", JobState::idle(), std::nullopt, false, false, false, false, false, true, false},
         }) {
        SCOPED_TRACE(item.name);
        // Every input is set in every row, so nothing is left from the row before. The widget
        // passes through mixed states on the way, which is why the checks wait for the last
        // setter.
        model->setConnectionState(item.connected ? ConnectionState::connected() : ConnectionState::disconnected());
        model->setJobState(item.job);
        // Framing, running and paused all count as busy here; only an idle job does not.
        model->setIsBusy(!item.job.isIdle());
        model->setStatus(item.status);
        model->setHoming(item.homing);
        EXPECT_EQ(buttons.stopButton()->isVisible(), item.stop);
        EXPECT_EQ(buttons.pauseButton()->isVisible(), item.pause);
        EXPECT_EQ(buttons.resumeButton()->isVisible(), item.resume);
        EXPECT_EQ(buttons.burnButton()->isVisible(), item.burn);
        // Rows that hide Burn also expect it disabled, so hiding alone is not enough.
        EXPECT_EQ(buttons.burnButton()->isEnabled(), item.burnEnabled);
    }
}

TEST_F(PanelsTest, BurnPressWithoutALinkRaisesTheAlert)
{
    RunButtons buttons(*model);
    // Called directly, without a click, so this tests the decision behind the button and not the
    // button's own state.
    RunButtons::burnPressed(*model);
    EXPECT_TRUE(model->showNotConnectedAlert());
    EXPECT_FALSE(model->showStartChecklist());
}

TEST_F(PanelsTest, BurnPressOnALaserItsDoorHoldsSaysWhatToDoInstead)
{
    // With an open link the press gets past the not-connected alert, and with homing marked as
    // done the door is the one thing left to stop it.
    model->setConnection(openInProcessLink(fake));
    model->setConnectionState(ConnectionState::connected());
    model->setHomedThisSession(true);
    model->setStatus(statusIn(GrblStatus::State::door));
    RunButtons::burnPressed(*model);
    EXPECT_EQ(model->lastError(), QStringLiteral("The laser's door was opened, so it's holding and can't burn. Close "
                                                 "the door and click Resume, then try again."));
    EXPECT_FALSE(model->showStartChecklist());
}

TEST_F(PanelsTest, BurnPressOpensTheChecklistUnlessSwitchedOffAndHomed)
{
    model->setConnection(openInProcessLink(fake));
    model->setConnectionState(ConnectionState::connected());
    model->setHomedThisSession(true);
    RunButtons::burnPressed(*model);
    EXPECT_TRUE(model->showStartChecklist());
    // The press only raises the flag. It is lowered by hand here, or the check after the next
    // press would see the old value.
    model->setShowStartChecklist(false);

    // Switched off and homed: straight to the burn (an empty design says so).
    AppPreferences::setSkipBurnChecklist(defaults, true);
    RunButtons::burnPressed(*model);
    // The burn reports back later, so events must run. The error is the proof that the press went
    // on to the burn instead of silently doing nothing.
    EXPECT_TRUE(pumpUntil([&] { return model->lastError().has_value(); }));
    EXPECT_FALSE(model->showStartChecklist());

    // Switched off but homing is needed: the checklist still comes.
    model->setLastError(std::nullopt);
    model->setHomedThisSession(false);
    // The last step rests on the default machine needing homing. If it did not, the press would go
    // straight to the burn.
    ASSERT_TRUE(model->machine().needsHomingFirst());
    RunButtons::burnPressed(*model);
    EXPECT_TRUE(model->showStartChecklist());
}

TEST_F(PanelsTest, TheGuardIgnoresPauseAndBurnRightAfterAnActivationButNeverStopOrResume)
{
    // A real link is needed because Stop waits for an answer from the laser further down.
    model->setConnection(openInProcessLink(fake));
    model->setConnectionState(ConnectionState::connected());
    model->setJobState(JobState::running(1, 9));
    model->setIsBusy(true);
    RunButtons buttons(*model);
    buttons.show();

    guard.noteActivation();
    // Tests both sides of the limit: 1 ms before the quiet time ends the click is dropped, and
    // exactly at its end the click counts.
    clock.advance(ActivationGuard::quietTime - std::chrono::milliseconds(1));
    buttons.pauseButton()->click();
    EXPECT_EQ(model->jobState(), JobState::running(1, 9));
    clock.advance(std::chrono::milliseconds(1));
    buttons.pauseButton()->click();
    EXPECT_EQ(model->jobState(), JobState::paused());

    // Resume acts at once.
    guard.noteActivation();
    // The clock has not moved since the activation, so this click falls at the very start of the
    // quiet time.
    buttons.resumeButton()->click();
    EXPECT_EQ(model->jobState().kind, JobState::Kind::running);

    // Stop acts at once, too: a click that raised the window must still stop the laser.
    guard.noteActivation();
    buttons.stopButton()->click();
    EXPECT_EQ(model->jobState(), JobState::idle());

    // Burn keeps the guard. Nothing new starts before the laser has confirmed the stop.
    ASSERT_TRUE(pumpUntil([&] { return !model->stopAwaitsLaser(); })) << "the laser never confirmed the stop";
    // The test set the busy flag by hand, so it also clears it by hand; Burn would otherwise be
    // blocked by that and not by the guard.
    model->setIsBusy(false);
    guard.noteActivation();
    buttons.burnButton()->click();
    EXPECT_FALSE(model->showStartChecklist());
    clock.advance(ActivationGuard::quietTime);
    buttons.burnButton()->click();
    EXPECT_TRUE(model->showStartChecklist());
}

TEST_F(PanelsTest, AWallClockStepChangesNothingForTheGuard)
{
    // Time synchronisation after a wake sets the calendar back or forward. Back, a guard that read
    // it would hold the button until the calendar caught up; forward, it would let a press through
    // at once. The guard counts only the monotonic time since the activation.
    using std::chrono::hours;
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        std::chrono::system_clock::duration step;
        bool pause; // otherwise Burn
    };
    // The link, the connection and the buttons serve all the rows; the loop resets only the job,
    // the busy flag and the checklist.
    model->setConnection(openInProcessLink(fake));
    model->setConnectionState(ConnectionState::connected());
    RunButtons buttons(*model);
    buttons.show();
    for (const Case& item : {Case{"Pause, calendar back an hour", -hours(1), true},
                             Case{"Pause, calendar forward an hour", hours(1), true},
                             Case{"Pause, calendar back a year", -hours(24 * 365), true},
                             Case{"Burn, calendar back an hour", -hours(1), false},
                             Case{"Burn, calendar forward an hour", hours(1), false}}) {
        SCOPED_TRACE(item.name);
        const bool busy = item.pause;
        // Each row starts where its button can be pressed: Pause needs a running job, Burn an idle
        // laser and a closed checklist.
        model->setJobState(busy ? JobState::running(1, 9) : JobState::idle());
        model->setIsBusy(busy);
        model->setShowStartChecklist(false);
        QPushButton* button = item.pause ? buttons.pauseButton() : buttons.burnButton();
        // Reads the model anew at each call, so the same check serves before and after the limit.
        const auto acted = [&] {
            return item.pause ? model->jobState() == JobState::paused() : model->showStartChecklist();
        };

        guard.noteActivation();
        const auto calendarBefore = clock.wallTime();
        // The step must come after the activation. With the calendar an hour back, a guard that
        // read it would count about -3599.5 s at the first press; an hour forward, about 3600.5 s.
        clock.stepWallTime(item.step);
        // Makes sure the calendar really moved, by exactly the step. Otherwise the row would pass
        // without testing anything.
        ASSERT_EQ(clock.wallTime() - calendarBefore, item.step);
        clock.advance(ActivationGuard::quietTime - milliseconds(1));
        button->click();
        EXPECT_FALSE(acted()) << "pressed 0.499 s after the activation";
        clock.advance(milliseconds(1));
        button->click();
        EXPECT_TRUE(acted()) << "pressed 0.5 s after the activation";
    }
}

// --- Start checklist ---

TEST_F(PanelsTest, ChecklistItemsFollowTheGapAndTheModule)
{
    MachineProfile profile = model->profile();
    // Entry 1 is the focus line. A whole gap shows no decimals, a fraction keeps them, and a gap
    // of 0 means that no figure is known, so the line points to the manual.
    for (const auto& [gap, text] : {std::pair{5.0, "The focus is set (5 mm gap)"},
                                    std::pair{2.5, "The focus is set (2.5 mm gap)"},
                                    std::pair{0.0, "The focus is set the way your laser's manual says"}}) {
        profile.focusGapMM = gap;
        model->setProfile(profile);
        EXPECT_EQ(StartChecklist::items(*model)[1], QString::fromUtf8(text));
    }
    // The gap is still 0 from the last round, yet the focus line names the rod: the infrared
    // module takes precedence over the gap.
    model->setLaserWatts(MachineProfile::infraredModule);
    ASSERT_TRUE(model->machine().isInfraredModule());
    EXPECT_EQ(StartChecklist::items(*model)[0], QStringLiteral("I'm wearing glasses rated for 1064 nm (infrared)"));
    EXPECT_EQ(StartChecklist::items(*model)[1],
              QStringLiteral("The focus is set with the module's focusing rod, and the rod is swung back up"));
}

TEST_F(PanelsTest, ChecklistTicksAndStart)
{
    model->setConnectionState(ConnectionState::connected());
    model->setHomedThisSession(true);
    model->setShowStartChecklist(true);
    StartChecklist sheet(*model);
    sheet.show();
    EXPECT_FALSE(sheet.homeBox()->isVisible());
    EXPECT_EQ(sheet.startButton()->text(), QStringLiteral("Start burning"));
    EXPECT_EQ(sheet.checkAllButton()->text(), QStringLiteral("Check all"));
    // Ticks four of the five items, so the start button is tested with just one missing.
    for (int index = 0; index < 4; ++index)
        QTest::mouseClick(sheet.itemButtons()[index], Qt::LeftButton);
    EXPECT_FALSE(sheet.startButton()->isEnabled());
    EXPECT_EQ(sheet.startButton()->toolTip(), QStringLiteral("Tick every item first"));
    QTest::mouseClick(sheet.itemButtons()[4], Qt::LeftButton);
    EXPECT_TRUE(sheet.startButton()->isEnabled());
    EXPECT_EQ(sheet.startButton()->toolTip(), QString());
    EXPECT_EQ(sheet.checkAllButton()->text(), QStringLiteral("Clear all"));
    // The button switches between two jobs: with everything ticked it clears all, and with nothing
    // ticked it ticks all.
    sheet.checkAllButton()->click();
    EXPECT_FALSE(sheet.startButton()->isEnabled());
    sheet.checkAllButton()->click();
    EXPECT_TRUE(sheet.startButton()->isEnabled());

    // Homing anywhere holds the start button.
    model->setHoming(true);
    EXPECT_FALSE(sheet.startButton()->isEnabled());
    model->setHoming(false);

    // A new sheet starts unticked.
    StartChecklist again(*model);
    // The first sheet is still open and fully ticked on the same model, so the ticks belong to the
    // sheet and not to the model.
    EXPECT_FALSE(again.startButton()->isEnabled());
    EXPECT_EQ(again.checkAllButton()->text(), QStringLiteral("Check all"));
}

TEST_F(PanelsTest, ChecklistHomeFirst)
{
    model->setConnectionState(ConnectionState::connected());
    StartChecklist sheet(*model);
    sheet.show();
    ASSERT_TRUE(model->machine().needsHomingFirst());
    EXPECT_TRUE(sheet.homeBox()->isVisible());
    // The doubled ampersand shows as a single one on the button.
    EXPECT_EQ(sheet.startButton()->text(), QStringLiteral("Home && start burning"));
    // The sheet follows the model's homing flag, so homing started elsewhere shows here as well.
    model->setHoming(true);
    EXPECT_EQ(sheet.homeButton()->text(), QStringLiteral("Homing…"));
    EXPECT_FALSE(sheet.homeButton()->isEnabled());
    model->setHoming(false);
    // The end of homing and a successful homing are separate facts in the model. The home box goes
    // by the second one.
    model->setHomedThisSession(true);
    EXPECT_FALSE(sheet.homeBox()->isVisible());
    EXPECT_EQ(sheet.startButton()->text(), QStringLiteral("Start burning"));
}

TEST_F(PanelsTest, ChecklistOptOutIsWrittenAtOnceEvenOnCancel)
{
    model->setShowStartChecklist(true);
    StartChecklist sheet(*model);
    sheet.show();
    sheet.skipBox()->click();
    EXPECT_TRUE(AppPreferences::skipBurnChecklist(defaults));
    // Cancel closes the checklist but does not take back the preference, which the click on the
    // box has already stored.
    sheet.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_FALSE(model->showStartChecklist());
    EXPECT_TRUE(AppPreferences::skipBurnChecklist(defaults));
}

TEST_F(PanelsTest, ChecklistEstimate)
{
    model->setDocument(squares(1));
    StartChecklist sheet(*model);
    sheet.show();
    // The estimate is worked out after the sheet opens, and its text stays empty until then.
    ASSERT_TRUE(pumpUntil([&] { return !sheet.estimateText().isEmpty(); }));
    EXPECT_TRUE(sheet.estimateText().startsWith(QStringLiteral("Estimated time: ")));

    // Nothing to burn: no line, and no complaint.
    model->setDocument(Document());
    StartChecklist empty(*model);
    empty.show();
    // The condition is never true, so this always waits out its time limit. Only waiting can show
    // that no estimate and no error turn up late.
    pumpUntil([] { return false; }, 0.3);
    EXPECT_TRUE(empty.estimateText().isEmpty());
    EXPECT_FALSE(model->lastError());
}

// --- Focus guide ---

TEST(FocusGuide, ThreeVersions)
{
    EXPECT_EQ(FocusGuide::content(2, false).steps[1],
              QStringLiteral("Lay the 2 mm focus block on it, right under the head. No block? Use a US nickel or 3 "
                             "stacked credit cards."));
    EXPECT_EQ(FocusGuide::content(5, false).steps[1],
              QStringLiteral("Lay the 5 mm focus block on it, right under the head."));
    EXPECT_EQ(FocusGuide::content(2.5, false).steps[1],
              QStringLiteral("Lay the 2 mm focus block on it, right under the head."));
    // The infrared flag decides before the gap does: the same 5 mm now leads to the rod.
    EXPECT_EQ(FocusGuide::content(5, true).steps[2],
              QStringLiteral("Swing the focusing rod on the side of the IR module down."));
    EXPECT_EQ(FocusGuide::content(5, true).steps.size(), 5);
    // A gap of 0 gives the shorter version, which sends the user to search for the manual.
    const FocusGuide::Content manual = FocusGuide::content(0, false);
    EXPECT_EQ(manual.steps.size(), 3);
    EXPECT_TRUE(manual.note.contains(QStringLiteral("plus \"focus\".")));
}

// --- Material test sheet ---

TEST(MaterialTestSettings, Steps)
{
    using S = MaterialTestSettings;
    // Values are evenly spaced with both ends included, then rounded. Four steps from 20 to 100
    // are 26.67 apart, so 46.67 becomes 47 and 73.33 becomes 73. One step gives just the start,
    // none gives an empty list, and a start above the end counts down.
    EXPECT_EQ(S::steps(5, 20, 100), (std::vector<double>{20, 40, 60, 80, 100}));
    EXPECT_EQ(S::steps(4, 20, 100), (std::vector<double>{20, 47, 73, 100}));
    EXPECT_EQ(S::steps(2, 20, 100), (std::vector<double>{20, 100}));
    EXPECT_EQ(S::steps(1, 20, 100), (std::vector<double>{20}));
    EXPECT_EQ(S::steps(0, 20, 100), (std::vector<double>{}));
    EXPECT_EQ(S::steps(3, 100, 20), (std::vector<double>{100, 60, 20}));
    const MaterialTest defaults = S().test();
    EXPECT_EQ(defaults.powers, (std::vector<double>{20, 40, 60, 80, 100}));
    EXPECT_EQ(defaults.speeds, (std::vector<double>{3000, 2000, 1000}));
    S custom;
    custom.customLPI = 254;
    // An inch is 25.4 mm, so 254 lines per inch are 25.4 / 254 = 0.1 mm apart. The result comes
    // from a division, hence the tolerance.
    EXPECT_NEAR(custom.lineInterval(), 0.1, 1e-12);
    // 20 lines per inch would be 1.27 mm apart. That is not taken as the interval, and the Detail
    // setting decides instead: 0.07 for fine.
    custom.customLPI = 20;
    custom.detail = Layer::Detail::fine;
    EXPECT_EQ(custom.lineInterval(), 0.07);
    // 1e19 is finite but larger than a signed 64-bit integer can hold, about 9.22e18. Negative
    // numbers such as -5000 do pass, so this check is not about sensible laser values.
    for (const double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e19})
        EXPECT_FALSE(S::acceptable(bad));
    EXPECT_TRUE(S::acceptable(-5000));
}

TEST_F(PanelsTest, MaterialTestSheetFieldsAndRows)
{
    bool done = false;
    MaterialTestSheet sheet(*model, [&] { done = true; });
    sheet.show();
    EXPECT_EQ(sheet.hintLabel()->text(), QStringLiteral("Leave empty to use Detail"));
    type(*sheet.customField(), QStringLiteral("254"));
    EXPECT_EQ(sheet.hintLabel()->text(), QStringLiteral("= 0.1 mm apart"));
    EXPECT_NEAR(sheet.settings().test().lineInterval, 0.1, 1e-12);
    // A custom value replaces Detail, so the Detail row is disabled while the field holds one.
    EXPECT_FALSE(sheet.detailRow()->isEnabled());
    type(*sheet.customField(), QStringLiteral("20"));
    EXPECT_EQ(sheet.hintLabel()->text(), QStringLiteral("= 1.27 mm apart"));
    EXPECT_EQ(sheet.settings().test().lineInterval, 0.1);
    // Emptying the field removes the custom value altogether, which gives the choice back to
    // Detail.
    sheet.customField()->selectAll();
    QTest::keyClick(sheet.customField(), Qt::Key_Backspace);
    EXPECT_FALSE(sheet.settings().customLPI);
    EXPECT_TRUE(sheet.detailRow()->isEnabled());

    // A line test fills no area, so the rows about line spacing have no use and are hidden.
    sheet.modeButton(LayerMode::line)->click();
    EXPECT_FALSE(sheet.detailRow()->isVisible());
    EXPECT_FALSE(sheet.customRow()->isVisible());
    sheet.modeButton(LayerMode::fill)->click();
    EXPECT_TRUE(sheet.detailRow()->isVisible());

    // What is not a finite number leaves the last good value.
    for (const char* bad : {"inf", "nan", "1e30", "-9.3e18"}) {
        // Pasted whole, because typing 1e30 key by key would pass through 1, a good value that
        // would replace the 100.
        paste(*sheet.powerHighField(), QString::fromLatin1(bad));
        EXPECT_EQ(sheet.settings().powerHigh, 100) << bad;
    }
    // Editing ends with the last good value shown again.
    emit sheet.powerHighField()->editingFinished();
    EXPECT_EQ(sheet.powerHighField()->text(), QStringLiteral("100"));
    type(*sheet.powerHighField(), QStringLiteral("90"));
    EXPECT_EQ(sheet.settings().powerHigh, 90);
    EXPECT_FALSE(done);
}

TEST_F(PanelsTest, MaterialTestSizeAndCreate)
{
    // A design is already open, so that Cancel can be seen to leave it alone.
    model->setDocument(squares(1));
    bool done = false;
    MaterialTestSheet sheet(*model, [&] { done = true; });
    sheet.show();
    EXPECT_EQ(sheet.sizeLabel()->text(), MaterialTestSheet::sizeText(MaterialTest()));
    sheet.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_TRUE(done);
    EXPECT_EQ(model->document().items.size(), squares(1).items.size());

    done = false;
    // This sheet is never shown; click() works on a hidden button as long as it is enabled.
    MaterialTestSheet create(*model, [&] { done = true; });
    create.findChild<QPushButton*>(QStringLiteral("createButton"))->click();
    EXPECT_TRUE(done);
    EXPECT_TRUE(model->holdsMaterialTest());
    // A single undo must take the whole material test back, so creating it has to be one undo
    // step.
    model->undo();
    EXPECT_FALSE(model->holdsMaterialTest());
}

// --- Rotary sheet ---

TEST_F(PanelsTest, RotaryTooTallOnlyWithTheRotaryOn)
{
    Document design = squares(1);
    // Once around a 75 mm object is 75 × π = 235.6 mm, so a 240 mm design is just too tall.
    design.items.front().height = 240;
    model->setDocument(design);
    model->setRotaryDiameter(75);
    RotarySetupSheet sheet(*model, [] {});
    sheet.show();
    EXPECT_EQ(sheet.aroundLabel()->text(), QStringLiteral("Once around: 236 mm"));
    EXPECT_FALSE(sheet.tooTallLabel()->isVisible());
    model->setRotaryOn(true);
    EXPECT_TRUE(sheet.tooTallLabel()->isVisible());
    // Takes the last label in the box as the warning text. A label added after it would make this
    // test read the wrong one.
    const QLabel* text = sheet.tooTallLabel()->findChildren<QLabel*>().last();
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Your design is ")));
    EXPECT_TRUE(text->text().endsWith(QStringLiteral("taller than once around (236 mm), so it would burn over itself.")));
    model->setRotaryDiameter(0);
    EXPECT_EQ(sheet.aroundLabel()->text(), QStringLiteral("Once around: 0 mm"));
}

TEST(RotarySetupSheet, Texts)
{
    EXPECT_EQ(RotarySetupSheet::aroundText(0), QStringLiteral("Once around: 0 mm"));
    // A negative diameter counts as 0 and never shows a negative length.
    EXPECT_EQ(RotarySetupSheet::aroundText(-3), QStringLiteral("Once around: 0 mm"));
    EXPECT_EQ(RotarySetupSheet::aroundText(75), QStringLiteral("Once around: 236 mm"));
    // The 235.6 is rounded for display only, to 236.
    EXPECT_EQ(RotarySetupSheet::tooTallText(240, 235.6),
              QStringLiteral("Your design is 240 mm tall: taller than once around (236 mm), so it would burn over "
                             "itself."));
}

TEST_F(PanelsTest, RotaryCheckButtonRulesAndDelayedCheck)
{
    bool closed = false;
    RotarySetupSheet sheet(*model, [&] { closed = true; });
    sheet.show();
    EXPECT_FALSE(sheet.checkButton()->isEnabled());
    EXPECT_FALSE(sheet.tooTallLabel()->isVisible());
    model->setConnectionState(ConnectionState::connected());
    // A connection alone is not enough. The check needs a connected laser, the rotary switched on
    // and no job under way, and these steps add or remove one condition at a time.
    EXPECT_FALSE(sheet.checkButton()->isEnabled());
    sheet.rotarySwitch()->click();
    EXPECT_TRUE(model->rotaryOn());
    EXPECT_TRUE(sheet.checkButton()->isEnabled());
    model->setIsBusy(true);
    EXPECT_FALSE(sheet.checkButton()->isEnabled());
    model->setIsBusy(false);

    // The link goes during the 0.3 s: the check then says so.
    sheet.checkButton()->click();
    // The sheet closes at once, before the check has run.
    EXPECT_TRUE(closed);
    model->setConnectionState(ConnectionState::disconnected());
    // No events have run yet, so the delayed check cannot have fired. When it does, it looks at
    // the connection as it is then, not as it was at the click.
    EXPECT_FALSE(model->showNotConnectedAlert());
    EXPECT_TRUE(pumpUntil([&] { return model->showNotConnectedAlert(); }));
}

} // namespace
} // namespace kc::test
