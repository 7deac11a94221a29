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
    connection.softReset();
    auto unlock = connection.send(QStringLiteral("$X"), 10.0);
    ASSERT_TRUE(fake.waitUntil([](const auto& s) { return s.resets == 1; }));

    clock.advanceSeconds(2.1);
    const auto error = errorOf(unlock);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "The laser didn't answer $X.");
    EXPECT_FALSE(fake.snapshot().received.contains("$X")) << "the command was sent into the unknown";
    EXPECT_EQ(resultOf(connection.send(QStringLiteral("G0 X1"), 10.0)), QStringList())
        << "after the wait, commands go out again";
}
