// The one gate to the laser: new work starts only while the controller's latest report says it can
// take it and no soft reset awaits its word; a reset is confirmed only by what the controller can
// say after taking it. Over a real pseudo-terminal and loopback TCP.
#include "ConnectionTesting.h"

#include "LaserCore/machine/GrblStreamer.h"
#include "tests/support/FakeClock.h"

using namespace kc;
using namespace kc::test;

namespace {

using State = GrblStatus::State;

GCodeLines smallJob()
{
    GCodeLines job;
    job.append("G21");
    job.append("G0 X1 Y1");
    job.append("G1 X2 F600");
    return job;
}

// The new work a window starts, each as its first command goes to the connection; gives how it
// ended: nothing when it went out, else the failure.
std::optional<GrblError> startWork(GrblConnection& connection, const QString& kind)
{
    if (kind == u"job") {
        GrblStreamer job(connection, smallJob(), GrblStreamMode::buffered());
        QFuture<void> ended = job.future();
        EXPECT_TRUE(finishes(ended)) << "the job never ended";
        try {
            ended.waitForFinished();
        } catch (const GrblError& error) {
            return error;
        }
        return std::nullopt;
    }
    const QString command = kind == u"jog" ? QStringLiteral("$J=G91 X1 F600")
        : kind == u"home"                  ? QStringLiteral("$H")
        : kind == u"settings"              ? QStringLiteral("$$")
                                           : QStringLiteral("G21");
    return errorOf(connection.send(command, 5.0));
}

const QStringList workKinds{"job", "jog", "home", "settings", "frame line"};

// Only "?" and real-time bytes: no line of the window's reached the controller.
bool onlyRealtime(const QByteArray& received)
{
    return std::ranges::all_of(received, [](char c) {
        return c == '?' || c == '\x18' || c == '!' || c == '~' || static_cast<unsigned char>(c) >= 0x80;
    });
}

} // namespace

// A stop the controller has not confirmed (the link stalled towards it, or a reset that never
// shows) lets no new work through, however long it lasts; its word opens the gate again.
TEST(GrblConnectionGate, NoNewWorkWhileAStopAwaitsTheControllersWord)
{
    struct Case {
        const char* name;
        LinkKind link;
        bool stalled; // the controller takes nothing; else it takes the reset and says nothing of it
    };
    const Case cases[] = {
        {"USB, stalled towards the laser", LinkKind::pty, true},
        {"Wi-Fi, stalled towards the laser", LinkKind::tcp, true},
        {"USB, a reset that never shows", LinkKind::pty, false},
        {"Wi-Fi, a reset that never shows", LinkKind::tcp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGrbl fake;
        FakeClock clock;
        auto connection = connectionTo(fake, c.link, 115200, {.clock = &clock});
        connection->open();
        connection->requestStatus();
        ASSERT_TRUE(eventually([&] { return connection->lastStatus().has_value(); }));
        if (c.stalled) {
            fake.pauseReading(true);
        } else {
            fake.setResetBanner(QString());
            fake.setResetBannerDelay(0);
            fake.setAnswersStatus(false);
        }
        const QFuture<State> shown = connection->softReset();
        if (!c.stalled)
            ASSERT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
        // Past the wait for the banner, once the queue has taken the reset.
        (void)connection->lastStatus();
        clock.advanceSeconds(2.1);
        (void)connection->lastStatus();

        for (const QString& kind : workKinds) {
            SCOPED_TRACE(kind.toStdString());
            const std::optional<GrblError> refused = startWork(*connection, kind);
            ASSERT_TRUE(refused) << "new work went out while the stop was unconfirmed";
            EXPECT_EQ(*refused, GrblError::stopUnconfirmed());
            EXPECT_STREQ(refused->what(), "Waiting for the laser to confirm the stop…");
        }
        connection->sendWithoutWaiting(QStringLiteral("$X"));
        EXPECT_FALSE(shown.isFinished()) << "confirmed without the controller's word";

        // The controller speaks: the stalled link delivers the reset and its banner comes back, or
        // the silent one finally restarts with its banner.
        fake.setAnswersStatus(true);
        if (c.stalled)
            fake.pauseReading(false);
        else
            fake.sendRaw("Grbl 1.1h ['$' for help]\r\n");
        EXPECT_EQ(resultOf(shown), State::idle);
        const FakeGrbl::Snapshot seen = fake.snapshot();
        EXPECT_TRUE(onlyRealtime(seen.received)) << "received: " << seen.received.toStdString();
        EXPECT_EQ(seen.resets, 1) << "a refused job reset the laser";
        EXPECT_EQ(errorOf(connection->send(QStringLiteral("G21"), 5.0)), std::nullopt)
            << "the gate stayed shut after the controller's word";
    }
}

// A job the controller runs that the window did not start (its SD card, its own panel) is written
// nothing new, and nothing refused resets it.
TEST(GrblConnectionGate, AControllerRunningItsOwnJobIsWrittenNothingNew)
{
    for (const LinkKind link : {LinkKind::pty, LinkKind::tcp}) {
        SCOPED_TRACE(linkName(link));
        FakeGrbl fake;
        FakeClock clock;
        auto connection = connectionTo(fake, link, 115200, {.clock = &clock});
        connection->open();
        connection->requestStatus();
        ASSERT_TRUE(eventually([&] { return connection->lastStatus().has_value(); }));
        fake.startLeftoverJob(3, 0.3);
        connection->requestStatus();
        ASSERT_TRUE(eventually([&] {
            const auto report = connection->lastStatus();
            return report && report->state == State::run;
        }));

        for (const QString& kind : workKinds) {
            SCOPED_TRACE(kind.toStdString());
            const std::optional<GrblError> refused = startWork(*connection, kind);
            ASSERT_TRUE(refused);
            EXPECT_EQ(*refused, GrblError::notReady(State::run));
            EXPECT_STREQ(refused->what(), "The laser is running a job…");
        }
        const FakeGrbl::Snapshot seen = fake.snapshot();
        EXPECT_TRUE(onlyRealtime(seen.received)) << "received: " << seen.received.toStdString();
        EXPECT_EQ(seen.resets, 0) << "the window reset a job it did not start";

        // Once it is idle again, work starts.
        ASSERT_TRUE(eventually([&] {
            connection->requestStatus();
            const auto report = connection->lastStatus();
            return report && report->state == State::idle;
        }));
        EXPECT_EQ(startWork(*connection, "job"), std::nullopt);
    }
}

// Which states let which work start.
TEST(GrblConnectionGate, WhatEachStateAdmits)
{
    using Needs = GrblConnection::Needs;
    struct Case {
        State state;
        bool idle, jog, locked;
    };
    const Case cases[] = {
        {State::idle, true, true, true},     {State::run, false, false, false},  {State::hold, false, false, false},
        {State::jog, false, true, false},    {State::alarm, false, false, true}, {State::door, false, false, false},
        {State::home, false, false, false},  {State::check, false, false, false}, {State::sleep, false, false, false},
        {State::unknown, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GrblStatus::rawValue(c.state).toStdString());
        EXPECT_EQ(GrblConnection::admits(Needs::idle, c.state), c.idle);
        EXPECT_EQ(GrblConnection::admits(Needs::idleOrJog, c.state), c.jog);
        EXPECT_EQ(GrblConnection::admits(Needs::idleOrAlarm, c.state), c.locked);
    }
    EXPECT_EQ(GrblConnection::needsOf(u"$J=G91 X1 F600"), Needs::idleOrJog);
    EXPECT_EQ(GrblConnection::needsOf(u"$H"), Needs::idleOrAlarm);
    EXPECT_EQ(GrblConnection::needsOf(u"$$"), Needs::idleOrAlarm);
    EXPECT_EQ(GrblConnection::needsOf(u""), Needs::idleOrAlarm);
    EXPECT_EQ(GrblConnection::needsOf(u"$SD/Run=/kestrelcut.gcode"), Needs::idle);
    EXPECT_EQ(GrblConnection::needsOf(u"G10 L2 P1 X0 Y0"), Needs::idle);
}

// Reports and alarms already on their way when the reset went out were made before the controller
// read it: only its banner, "ALARM:3", or a report answering a later "?" confirm the stop.
TEST(GrblConnectionGate, AReportMadeBeforeTheResetConfirmsNothing)
{
    for (const LinkKind link : {LinkKind::pty, LinkKind::tcp}) {
        SCOPED_TRACE(linkName(link));
        FakeGrbl fake;
        FakeClock clock;
        EventRecorder events;
        auto connection = connectionTo(fake, link, 115200, {.clock = &clock});
        connection->setEventHandler(events.handler());
        connection->open();
        fake.setResetBanner(QString());
        // The way back is slow: the report answering a "?" is made at once and arrives after the
        // reset behind the "?" was read.
        fake.setStatusReplyDelay(0.3);
        connection->requestStatus();
        ASSERT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.statusRequests == 1; }));
        const QFuture<State> shown = connection->softReset();
        ASSERT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
        // An alarm raised before the reset, still on its way.
        fake.sendRaw("ALARM:1\r\n");
        ASSERT_TRUE(eventually([&] { return !events.all<GrblEvents::Status>().empty(); }));
        (void)connection->lastStatus(); // the queue has handled the report
        EXPECT_EQ(events.all<GrblEvents::Status>().front().report.state, State::idle);
        EXPECT_FALSE(shown.isFinished()) << "a report made before the reset confirmed it";

        fake.sendRaw("Grbl 1.1h ['$' for help]\r\n");
        EXPECT_EQ(resultOf(shown), State::idle);
    }
}
