// A soft reset over a real pseudo-terminal: GRBL still sends the answers that were on their way
// and the alarm the reset raised, then its banner; only then does it read commands again.
#include "ConnectionTesting.h"

#include "LaserCore/machine/GrblStreamer.h"
#include "tests/support/FakeClock.h"

using namespace kc;
using namespace kc::test;

namespace {

constexpr const char* modalState = "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]";

GCodeLines jobOf(int lines)
{
    GCodeLines job;
    for (int i = 1; i <= lines; ++i)
        job.append("G1 X" + std::to_string(i) + " F600");
    return job;
}

} // namespace

TEST(GrblConnectionReset, CommandsAfterAStopWaitForTheBannerAndGetTheirOwnAnswers)
{
    FakeGrbl fake;
    FakeClock clock;
    EventRecorder events;
    fake.setLineDelay(0.02); // the machine works on each line a while, so the stop catches it moving
    fake.script(QStringLiteral("$G"), FakeGrbl::Action::reply(QByteArray(modalState) + "\r\nok\r\n"));
    GrblConnection connection(GrblConnection::Serial{fake.openPty(), 115200}, {.clock = &clock});
    connection.setEventHandler(events.handler());
    connection.open();
    auto stream = std::make_unique<GrblStreamer>(connection, jobOf(200), GrblStreamMode::buffered());
    ASSERT_TRUE(fake.waitForLines(10));

    // The stop button, then the unlock the user presses next.
    stream->cancel();
    connection.softReset();
    auto unlock = connection.send(QStringLiteral("$X"), 10.0);
    auto modes = connection.send(QStringLiteral("$G"), 10.0);

    EXPECT_TRUE(resultOf(unlock).contains("[MSG:Caution: Unlocked]")) << "the $X was credited with another answer";
    EXPECT_EQ(resultOf(modes), QStringList{modalState});
    EXPECT_TRUE(finishes(stream->future()));
    const auto record = fake.snapshot();
    EXPECT_EQ(record.discardedLines, QStringList()) << "a command went out before the reset banner";
    EXPECT_EQ(record.resets, 1);
    EXPECT_EQ(events.all<GrblEvents::Alarm>(), std::vector<GrblEvents::Alarm>{{3}}) << "the reset's alarm, once";
    EXPECT_EQ(resultOf(connection.send(QStringLiteral("G0 X0"), 10.0)), QStringList())
        << "the late alarm failed a later command";
}

TEST(GrblConnectionReset, WithoutABannerTheHeldCommandTimesOutUnsent)
{
    FakeGrbl fake;
    FakeClock clock;
    fake.setResetBanner(QString());
    GrblConnection connection(GrblConnection::Serial{fake.openPty(), 115200}, {.clock = &clock});
    connection.open();
    const QFuture<GrblStatus::State> shown = connection.softReset();
    auto unlock = connection.send(QStringLiteral("$X"), 10.0);
    ASSERT_TRUE(fake.waitUntil([](const auto& s) { return s.resets == 1; }));
    // The reset on the wire says nothing of the $X still on its way to the connection's queue: a
    // clock moved before the queue takes it ends the wait for the banner first, and the $X then
    // goes out into the restarting controller. A waiting call returns once the queue has run
    // every call made before it.
    (void)connection.lastStatus();

    clock.advanceSeconds(2.1);
    const auto error = errorOf(unlock);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "The laser didn't answer $X.");
    EXPECT_FALSE(fake.snapshot().received.contains("$X")) << "the command was sent into the unknown";
    // Nothing new starts until the controller shows that it took the reset: here by a report
    // answering a "?" written after it.
    EXPECT_EQ(errorOf(connection.send(QStringLiteral("G0 X1"), 10.0)), GrblError::stopUnconfirmed());
    connection.requestStatus();
    EXPECT_EQ(resultOf(shown), GrblStatus::State::idle);
    EXPECT_EQ(resultOf(connection.send(QStringLiteral("G0 X1"), 10.0)), QStringList())
        << "once the controller has shown it took the reset, commands go out again";
}

// Handing the reset byte to the link proves nothing: only what the controller sends after it does.
TEST(GrblConnectionReset, OnlyTheControllersOwnWordConfirmsAReset)
{
    struct Case {
        const char* name;
        LinkKind link;
        bool moving;  // a line is being worked on when the reset comes
        bool stalled; // the controller takes nothing for a while
        GrblStatus::State shown;
    };
    using State = GrblStatus::State;
    const Case cases[] = {
        {"moving: the reset's alarm", LinkKind::pty, true, false, State::alarm},
        {"at rest: the banner, then the report asked for", LinkKind::pty, false, false, State::idle},
        {"Wi-Fi, moving", LinkKind::tcp, true, false, State::alarm},
        {"Wi-Fi, stalled while moving", LinkKind::tcp, true, true, State::alarm},
        {"Wi-Fi, stalled at rest", LinkKind::tcp, false, true, State::idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGrbl fake;
        FakeClock clock;
        auto connection = connectionTo(fake, c.link, 115200, {.clock = &clock});
        connection->open();
        if (c.moving) {
            fake.setLineDelay(5);
            connection->sendWithoutWaiting(QStringLiteral("G1 X10 F600"));
            ASSERT_TRUE(fake.waitForLines(1));
        }
        if (c.stalled)
            fake.pauseReading(true);

        const QFuture<GrblStatus::State> shown = connection->softReset();
        if (c.stalled) {
            // Nothing can have reached the controller, so nothing can have come back.
            connection->requestStatus();
            EXPECT_EQ(fake.snapshot().resets, 0);
            EXPECT_FALSE(shown.isFinished()) << "confirmed before the controller had the reset";
            fake.pauseReading(false);
        }
        EXPECT_EQ(resultOf(shown), c.shown);
        EXPECT_EQ(fake.snapshot().resets, 1);
    }
}

TEST(GrblConnectionReset, AResetTheLinkEndsBeforeIsNeverConfirmed)
{
    FakeGrbl fake;
    FakeClock clock;
    auto connection = connectionTo(fake, LinkKind::tcp, 115200, {.clock = &clock});
    connection->open();
    fake.pauseReading(true);
    const QFuture<GrblStatus::State> shown = connection->softReset();
    fake.closeLink();
    const auto error = errorOf(shown);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, GrblError::disconnected());
    // On a closed link there is nothing to wait for.
    EXPECT_EQ(errorOf(connection->softReset()), GrblError::notConnected());
}

// The last word before a link is let go (Quit, Disconnect): the reset is written and handed to the
// system, which delivers it after the close, even when the controller takes nothing until then.
TEST(GrblConnectionReset, ResetAndCloseLeavesTheResetOnItsWayEvenOverAStalledLink)
{
    for (const LinkKind kind : {LinkKind::pty, LinkKind::tcp}) {
        SCOPED_TRACE(linkName(kind));
        FakeGrbl fake;
        auto connection = connectionTo(fake, kind);
        connection->open();
        fake.setLineDelay(5);
        connection->sendWithoutWaiting(QStringLiteral("G1 X10 F600"));
        ASSERT_TRUE(fake.waitForLines(1));
        fake.pauseReading(true);
        // Bytes the controller sent and nobody read must not make the system drop the reset.
        fake.sendRaw("<Run|MPos:0.000,0.000,0.000|FS:600,0>\r\n");

        EXPECT_TRUE(connection->resetAndClose(250));
        EXPECT_FALSE(connection->isConnected());
        fake.pauseReading(false);
        EXPECT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
    }
}

// A last word is delivered once the laser has acknowledged it: it then reaches the laser even when
// the laser speaks after the close (a socket closed with the reset unacknowledged would be reset by
// the system, and the reset thrown away).
TEST(GrblConnectionReset, ResetAndCloseSaysDeliveredOnceTheLaserHasTheReset)
{
    FakeGrbl fake;
    // A small controller, busy with what it was sent: about 2 KB of unread input fills it.
    fake.setTcpReceiveLimit(256);
    fake.setDropsOverflow(false);
    auto connection = connectionTo(fake, LinkKind::tcp);
    connection->open();
    for (int line = 0; line < 1000; ++line)
        connection->sendWithoutWaiting(QStringLiteral("G1 X10 Y10 F600"));
    ASSERT_TRUE(fake.waitForLines(1000, 30));

    const bool delivered = connection->resetAndClose(250);
    EXPECT_FALSE(connection->isConnected());
    // It speaks after the close.
    fake.sendRaw("ok\r\n<Run|MPos:0.000,0.000,0.000|FS:600,0>\r\n");

    EXPECT_TRUE(delivered);
    EXPECT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }))
        << "called delivered, but the laser never had the reset";
}

// A laser that speaks after the close makes this computer reset the link, and what the laser had
// not acknowledged is thrown away, the reset with it. A laser that has read its input has the reset
// and it is called delivered; one whose input is full (it has not read it) has not acknowledged it,
// and it is not. Either way, what is called delivered is what the laser reads, even though it speaks
// first and reads afterwards.
TEST(GrblConnectionReset, ALaserThatSpeaksAfterTheCloseHasTheResetWhenItWasCalledDelivered)
{
    struct Case {
        const char* name;
        bool laserReads;
    };
    for (const Case c : {Case{"it has read its input", true}, Case{"its input is full", false}}) {
        SCOPED_TRACE(c.name);
        FakeGrbl fake;
        // A small controller: set before the link is made, its system holds about 2 KB unread.
        fake.setTcpReceiveLimit(256);
        auto connection = connectionTo(fake, LinkKind::tcp);
        connection->open();
        fake.pauseReading(!c.laserReads);
        // Status requests are real-time bytes, handed to the system as they are asked for: far more
        // than the laser holds unread, so that without reading the rest waits on this side.
        constexpr int requests = 4000;
        for (int request = 0; request < requests; ++request)
            connection->requestStatus();
        if (c.laserReads) {
            ASSERT_TRUE(fake.waitUntil(
                [](const FakeGrbl::Snapshot& seen) { return seen.statusRequests == requests; }, 30));
        }

        const bool delivered = connection->resetAndClose(250);
        EXPECT_FALSE(connection->isConnected());
        // It speaks, then reads what its system acknowledged, up to the end of the link.
        fake.sendRaw("ok\r\n<Run|MPos:0.000,0.000,0.000|FS:600,0>\r\n");
        fake.pauseReading(false);
        ASSERT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.readToEnd; }, 30));

        EXPECT_EQ(delivered, c.laserReads);
        if (delivered) {
            EXPECT_EQ(fake.snapshot().resets, 1) << "called delivered, but the laser never had the reset";
        }
    }
}

// "$$" is a question: a controller that holds (a pause, an open door) is not asked it, and one
// that comes to hold while asked answers no line, so the question fails at its time instead of
// waiting for ever.
TEST(GrblConnectionReset, SettingsKeepTheirTimeWhileTheControllerIsHeld)
{
    FakeGrbl fake;
    FakeClock clock;
    auto connection = connectionTo(fake, LinkKind::pty, 115200, {.clock = &clock});
    connection->open();
    fake.feedHold();
    connection->requestStatus();
    ASSERT_TRUE(eventually([&] {
        const auto report = connection->lastStatus();
        return report && report->state == GrblStatus::State::hold;
    }));
    EXPECT_EQ(errorOf(connection->settings(6)), GrblError::notReady(GrblStatus::State::hold));
    EXPECT_FALSE(fake.snapshot().lines.contains("$$")) << "a question was written into the hold";

    // Asked at rest, and the controller holds before it answers.
    connection->resume();
    fake.setLineDelay(1);
    ASSERT_TRUE(eventually([&] {
        connection->requestStatus();
        const auto report = connection->lastStatus();
        return report && report->state == GrblStatus::State::idle;
    }));
    const QFuture<GrblSettings> settings = connection->settings(6);
    ASSERT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$$"); }));
    fake.feedHold();
    connection->requestStatus();
    ASSERT_TRUE(eventually([&] {
        const auto report = connection->lastStatus();
        return report && report->state == GrblStatus::State::hold;
    }));
    clock.advanceSeconds(6.1);
    const auto error = errorOf(settings);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, GrblError::timeout(QStringLiteral("$$")));
}
