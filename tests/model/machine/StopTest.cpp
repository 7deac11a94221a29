#include "tests/model/core/LaserLink.h"
#include "tests/model/machine/MachineBench.h"

#include <QRegularExpression>

namespace kc {
namespace {

using test::FakeGrbl;
using test::MachineBench;

const QString stopped = QStringLiteral("STOPPED — laser off. Home before the next job.");

GrblStatus statusIn(GrblStatus::State state)
{
    GrblStatus status;
    status.state = state;
    status.stateText = GrblStatus::rawValue(state);
    return status;
}

TEST(Stop, StoppingABurnResetsTheLaserAtOnceAndReportsNothing)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setHomedThisSession(true);
    model.setDocument(test::squares(2)); // a fill: more lines than the controller's buffer holds
    bench.fake.holdAnswers(true);
    model.machine().startBurn(false);
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.inFlight > 0; }));

    model.machine().stop();
    EXPECT_EQ(model.jobState(), JobState::idle());
    EXPECT_FALSE(model.homedThisSession());
    EXPECT_EQ(bench.consoleTexts().last(), MachineControl::stopSent);
    bench.fake.holdAnswers(false);
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
    ASSERT_TRUE(test::pumpUntil([&] { return bench.consoleHas(stopped); }));
    // Nothing of the job follows the reset, even once the controller is back.
    const QStringList linesAtReset = bench.fake.snapshot().lines;
    ASSERT_TRUE(test::pumpUntil([&] { return bench.consoleTexts().filter(QRegularExpression("^Grbl ")).size() == 1; }));
    EXPECT_EQ(test::linesReceived(bench.fake, *model.connection()), linesAtReset);
    EXPECT_TRUE(bench.consoleTexts().filter(QRegularExpression(" finished in ")).isEmpty());
    EXPECT_FALSE(model.lastError());
    EXPECT_EQ(bench.reports->events(), std::vector<LaserReport::Event>{LaserReport::Event::connected});
    EXPECT_EQ(bench.sound->shouts, 0);
}

TEST(Stop, WhatAStopSendsAndSays)
{
    struct Case {
        const char* name;
        bool linked;
        std::optional<GrblStatus> status;
        JobState job;
        bool homed;
        // expected
        QByteArray sent; // real-time bytes and lines, as the controller received them
        QString said;
        bool homedAfter;
        QString confirmed = {}; // said once the laser has shown that it took the reset
    };
    const auto idle = statusIn(GrblStatus::State::idle);
    const Case cases[] = {
        {"idle and homed", true, idle, JobState::idle(), true, "M5\n",
         "Stop: nothing is running. The laser is off and still homed.", true},
        {"idle, not homed", true, idle, JobState::idle(), false, "M5\n", "Stop: nothing is running. The laser is off.",
         false},
        {"idle in alarm", true, statusIn(GrblStatus::State::alarm), JobState::idle(), false, "M5\n",
         "Stop: nothing is running. The laser is off.", false},
        // After the reset's banner the connection asks for the state the laser restarted in.
        {"jogging, not busy", true, statusIn(GrblStatus::State::jog), JobState::idle(), true, "\x18?",
         MachineControl::stopSent, false, stopped},
        {"no status report yet", true, std::nullopt, JobState::idle(), true, "\x18?", MachineControl::stopSent, false,
         stopped},
        {"framing", true, idle, JobState::framing(), true, "\x18?", MachineControl::stopSent, false, stopped},
        {"not connected", false, std::nullopt, JobState::idle(), false, "",
         "Stop: the laser isn't connected, so nothing could be sent. If it's still running, switch it off.", false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        FakeGrbl fake;
        test::ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        std::shared_ptr<GrblConnection> connection;
        if (item.linked) {
            connection = test::openInProcessLink(fake);
            model.setConnection(connection);
        }
        model.setStatus(item.status);
        model.setJobState(item.job);
        model.setHomedThisSession(item.homed);

        model.machine().stop();

        EXPECT_EQ(model.console().back().text, item.said);
        EXPECT_EQ(model.homedThisSession(), item.homedAfter);
        EXPECT_EQ(model.jobState(), JobState::idle());
        if (!item.confirmed.isEmpty()) {
            EXPECT_TRUE(test::pumpUntil([&] { return model.console().back().text == item.confirmed; }));
        }
        if (connection) {
            ASSERT_TRUE(fake.waitUntil(
                [&](const FakeGrbl::Snapshot& seen) { return seen.received.size() >= item.sent.size(); }));
            EXPECT_EQ(fake.snapshot().received, item.sent);
        }
    }
}

TEST(Stop, WithTheRotaryOnTheOffsetIsClearedOneAndAHalfSecondsLater)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setRotaryOn(true);
    model.setJobState(JobState::framing());
    model.machine().stop();
    ASSERT_TRUE(test::pumpUntil([&] { return bench.sleeper->sleeping() == 1; }));
    bench.sleeper->advance(1.5);
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("G92.1"); }));
    EXPECT_EQ(bench.jobLines(), QStringList({"G92.1"}));
}

// A frame with the laser off, slow enough that it is still moving when the stop comes.
void frameSlowly(MachineBench& bench)
{
    bench.model.setHomedThisSession(true);
    bench.model.setDocument(test::squares(1));
    bench.fake.setLineDelay(5); // the reset ends the line being worked on
    bench.machine().frame(false);
    ASSERT_EQ(bench.model.jobState(), JobState::framing());
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.inFlight > 0; }));
}

TEST(Stop, LaserOffIsSaidOnlyOnceTheLaserConfirmsTheReset)
{
    struct Case {
        const char* name;
        bool wifi;
        bool stalled; // the link takes nothing for a while, as a fading Wi-Fi does
    };
    const Case cases[] = {
        {"USB", false, false},
        {"USB, stalled", false, true},
        {"Wi-Fi", true, false},
        {"Wi-Fi, stalled", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineBench bench;
        if (c.wifi)
            bench.connectOverWiFi();
        else
            bench.connectPty();
        frameSlowly(bench);
        AppModel& model = bench.model;
        if (c.stalled)
            bench.fake.pauseReading(true);

        model.machine().stop();
        {
            // "Stop sent" comes first; an answer quick enough may already follow it, never precede it.
            const QStringList said = bench.consoleTexts();
            const qsizetype sent = said.lastIndexOf(MachineControl::stopSent);
            ASSERT_GE(sent, 0);
            EXPECT_TRUE(said.mid(0, sent).filter("STOPPED").isEmpty());
        }
        EXPECT_EQ(model.jobState(), JobState::idle());
        if (c.stalled) {
            ASSERT_TRUE(test::pumpUntil([&] { return bench.sleeper->sleeping() == 1; }));
            EXPECT_EQ(bench.fake.snapshot().resets, 0);
            bench.sleeper->advance(MachineControl::stopConfirmWait);
            ASSERT_TRUE(test::pumpUntil([&] { return bench.consoleHas(MachineControl::stopUnconfirmed); }));
            EXPECT_TRUE(bench.consoleTexts().filter("STOPPED").isEmpty()) << "laser off said without the laser's word";
            // The link comes back: the reset arrives, and the laser's answer is told after all.
            bench.fake.pauseReading(false);
        }
        ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
        ASSERT_TRUE(test::pumpUntil([&] { return bench.consoleHas(stopped); }));
        const QStringList console = bench.consoleTexts();
        EXPECT_LT(console.indexOf(MachineControl::stopSent), console.indexOf(stopped));
        // Once confirmed, the wait for it ends without another word.
        bench.sleeper->advance(MachineControl::stopConfirmWait);
        test::pumpUntil([] { return false; }, 0.05);
        EXPECT_EQ(bench.consoleTexts().count(MachineControl::stopUnconfirmed), c.stalled ? 1 : 0);
        EXPECT_EQ(bench.fake.snapshot().resets, 1);
    }
}

TEST(Stop, TheWaitsAStopLeavesEndWithTheModel)
{
    struct Case {
        const char* name;
        bool rotary;  // a stop with the roller in also waits to clear the offset
        int sleeping; // the waits under way when the model goes
    };
    const Case cases[] = {
        {"the wait for the laser's word", false, 1},
        {"and the offset clear after a stop with the rotary on", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGrbl fake;
        fake.setSilent(true); // the reset arrives; no answer comes back
        test::ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        auto sleeper = std::make_shared<test::FakeSleeper>();
        model.tasks().setSleeper(sleeper);
        model.setConnection(test::openPtyLink(fake));
        model.setRotaryOn(c.rotary);
        model.setStatus(statusIn(GrblStatus::State::jog));
        model.machine().stop();
        ASSERT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
        ASSERT_TRUE(test::pumpUntil([&] { return sleeper->sleeping() == c.sleeping; }));

        // No turn of the event loop follows (the application quitting): the waits end here, and
        // nothing of them is left holding the sleeper.
        fixture.model.reset();
        EXPECT_EQ(sleeper->sleeping(), 0);
        EXPECT_EQ(sleeper.use_count(), 1);
        // Whatever comes later finds nothing to call.
        sleeper->advance(MachineControl::stopConfirmWait + ModelTasks::offsetClearDelay);
        test::pumpPosted();
        EXPECT_EQ(fake.snapshot().lines.count(QStringLiteral("G92.1")), 0);
    }
}

TEST(Stop, DisconnectingWhileTheWindowStreamsResetsTheLaserFirst)
{
    struct Case {
        const char* name;
        bool wifi;
    };
    for (const Case& c : {Case{"USB", false}, Case{"Wi-Fi", true}}) {
        SCOPED_TRACE(c.name);
        MachineBench bench;
        if (c.wifi)
            bench.connectOverWiFi();
        else
            bench.connectPty();
        frameSlowly(bench);
        const std::shared_ptr<GrblConnection> link = bench.model.connection();

        bench.machine().disconnect();
        EXPECT_FALSE(link->isConnected());
        EXPECT_EQ(bench.model.connectionState(), ConnectionState::disconnected());
        EXPECT_EQ(bench.consoleTexts().last(), MachineControl::resetBeforeDisconnect);
        ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
        EXPECT_TRUE(bench.waitUntilIdle());
        EXPECT_FALSE(bench.model.lastError());
    }
}

// Over Wi-Fi the console says the reset was sent once the laser acknowledged it, and then the laser
// has it, even when it speaks after the close.
TEST(Stop, DisconnectingOverWiFiSaysTheResetWasSentOnceTheLaserHadIt)
{
    MachineBench bench;
    // A small controller: about 2 KB of unread input fills it.
    bench.fake.setTcpReceiveLimit(256);
    bench.connectOverWiFi();
    frameSlowly(bench);
    const std::shared_ptr<GrblConnection> link = bench.model.connection();

    bench.machine().disconnect();
    EXPECT_FALSE(link->isConnected());
    EXPECT_EQ(bench.consoleTexts().last(), MachineControl::resetBeforeDisconnect);
    // It speaks after the close.
    bench.fake.sendRaw("ok\r\n<Run|MPos:0.000,0.000,0.000|FS:600,0>\r\n");
    EXPECT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }))
        << "said sent, but the laser never had the reset";
    EXPECT_TRUE(bench.waitUntilIdle());
}

// Quit and Disconnect over Wi-Fi to a laser that speaks after the close: the console says the reset
// was sent only when the laser has it. One whose input is full has not acknowledged it, and the
// console says that it may not have arrived.
TEST(Stop, QuittingOverWiFiSaysTheResetWasSentOnlyWhenTheLaserHasIt)
{
    struct Case {
        const char* name;
        bool quit; // else Disconnect
        bool laserReads;
    };
    const Case cases[] = {
        {"Quit, the laser has read its input", true, true},
        {"Quit, its input is full", true, false},
        {"Disconnect, its input is full", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineBench bench;
        // A small controller: set before the link is made, its system holds about 2 KB unread.
        bench.fake.setTcpReceiveLimit(256);
        bench.connectOverWiFi();
        frameSlowly(bench);
        const std::shared_ptr<GrblConnection> link = bench.model.connection();
        bench.fake.pauseReading(!c.laserReads);
        // Real-time bytes go to the system at once: far more than the laser holds unread.
        constexpr int requests = 4000;
        const int before = bench.fake.snapshot().statusRequests;
        for (int request = 0; request < requests; ++request)
            link->requestStatus();
        if (c.laserReads) {
            ASSERT_TRUE(bench.fakeSees(
                [&](const FakeGrbl::Snapshot& seen) { return seen.statusRequests >= before + requests; }, 30));
        }

        if (c.quit) {
            // What the window does as it quits.
            bench.machine().sayLastReset(bench.machine().stopStreamedWork());
        } else {
            bench.machine().disconnect();
        }
        EXPECT_FALSE(link->isConnected());
        const QString said = bench.consoleTexts().last();
        // It speaks, then reads what its system acknowledged, up to the end of the link.
        bench.fake.sendRaw("ok\r\n<Run|MPos:0.000,0.000,0.000|FS:600,0>\r\n");
        bench.fake.pauseReading(false);
        ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.readToEnd; }, 30));

        EXPECT_EQ(said, c.laserReads ? MachineControl::resetBeforeDisconnect
                                     : MachineControl::resetBeforeDisconnectUnconfirmed);
        if (said == MachineControl::resetBeforeDisconnect) {
            EXPECT_EQ(bench.fake.snapshot().resets, 1) << "said sent, but the laser never had the reset";
        }
        // The frame's stream has ended before the bench goes.
        EXPECT_TRUE(bench.waitUntilIdle());
    }
}

TEST(PauseResume, PauseHoldsOnlyAMovingJobAndResumeReturnsToIt)
{
    struct Case {
        const char* name;
        JobState before;
        std::optional<JobState> kept;
        int pauses;
        JobState paused;
        JobState resumed;
    };
    const Case cases[] = {
        {"a burn", JobState::running(4, 10), std::nullopt, 1, JobState::paused(), JobState::running(4, 10)},
        {"a frame", JobState::framing(), std::nullopt, 1, JobState::paused(), JobState::framing()},
        {"paused twice: the first state is kept", JobState::running(4, 10), std::nullopt, 2, JobState::paused(),
         JobState::running(4, 10)},
        {"nothing running: stays idle", JobState::idle(), std::nullopt, 1, JobState::idle(), JobState::idle()},
        {"paused with nothing kept: running 0 of 0", JobState::paused(), std::nullopt, 0, JobState::paused(),
         JobState::running(0, 0)},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        FakeGrbl fake;
        test::ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        model.setConnection(test::openInProcessLink(fake));
        model.setJobState(item.before);
        model.setPausedProgress(item.kept);

        for (int pause = 0; pause < item.pauses; ++pause)
            model.machine().pause();
        EXPECT_EQ(model.jobState(), item.paused);
        model.machine().resume();
        EXPECT_EQ(model.jobState(), item.resumed);

        // The bytes go out whatever the state: the controller may be holding by itself.
        const QByteArray bytes = QByteArray(item.pauses, '!') + '~';
        ASSERT_TRUE(fake.waitUntil([&](const FakeGrbl::Snapshot& seen) { return seen.received.size() >= bytes.size(); }));
        EXPECT_EQ(fake.snapshot().received, bytes);
    }
}


QCoro::Task<void> homeOnce(QPointer<AppModel> model)
{
    co_await model->machine().home(false);
}

// Until the laser shows that it took the stop, nothing new starts: each try says why, and the laser
// receives nothing but status requests and real-time bytes.
TEST(Stop, NothingNewStartsBeforeTheLaserConfirmsTheStop)
{
    for (const bool wifi : {false, true}) {
        SCOPED_TRACE(wifi ? "Wi-Fi" : "USB");
        MachineBench bench;
        bench.connectOver(wifi);
        frameSlowly(bench);
        AppModel& model = bench.model;
        bench.fake.pauseReading(true);
        model.machine().stop();
        // Every line the window writes shows in the console as sent; the frame's, written before
        // the stop, are shown once the connection has handed on what it did before it.
        (void)model.connection()->lastStatus();
        test::pumpUntil([] { return false; }, 0.05);
        const std::size_t linesAtStop = model.console().size();
        ASSERT_TRUE(model.stopAwaitsLaser());
        bench.fake.setLineDelay(0);

        const QString waiting = QStringLiteral("Waiting for the laser to confirm the stop…");
        const std::function<void()> tries[] = {
            [&] { model.machine().startBurn(false); },
            [&] { model.machine().frame(false); },
            [&] { model.machine().jog(1, 0, 600); },
            [&] { model.tasks().startCommand(homeOnce(&model)); },
        };
        for (const auto& attempt : tries) {
            model.setLastError(std::nullopt);
            attempt();
            ASSERT_TRUE(test::pumpUntil([&] { return model.lastError().has_value(); }));
            EXPECT_EQ(*model.lastError(), waiting);
            EXPECT_TRUE(model.jobState().isIdle());
        }

        bench.fake.pauseReading(false);
        ASSERT_TRUE(test::pumpUntil([&] { return bench.consoleHas(stopped); }));
        EXPECT_FALSE(model.stopAwaitsLaser());
        QStringList written;
        for (std::size_t index = linesAtStop; index < model.console().size(); ++index) {
            if (model.console()[index].sent)
                written.append(model.console()[index].text);
        }
        EXPECT_EQ(written, QStringList()) << "a line was written before the laser confirmed the stop";
    }
}

} // namespace
} // namespace kc
