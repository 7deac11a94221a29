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
    EXPECT_EQ(bench.consoleTexts().last(), stopped);
    bench.fake.holdAnswers(false);
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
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
    };
    const auto idle = statusIn(GrblStatus::State::idle);
    const Case cases[] = {
        {"idle and homed", true, idle, JobState::idle(), true, "M5\n",
         "Stop: nothing is running. The laser is off and still homed.", true},
        {"idle, not homed", true, idle, JobState::idle(), false, "M5\n", "Stop: nothing is running. The laser is off.",
         false},
        {"idle in alarm", true, statusIn(GrblStatus::State::alarm), JobState::idle(), false, "M5\n",
         "Stop: nothing is running. The laser is off.", false},
        {"jogging, not busy", true, statusIn(GrblStatus::State::jog), JobState::idle(), true, "\x18", stopped, false},
        {"no status report yet", true, std::nullopt, JobState::idle(), true, "\x18", stopped, false},
        {"framing", true, idle, JobState::framing(), true, "\x18", stopped, false},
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

} // namespace
} // namespace kc
