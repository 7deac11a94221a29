// The fake controller itself: later features (streaming, detection, SD-card start) rely on its
// receive-buffer model and its pacing.
#include "ConnectionTesting.h"

using namespace kc;
using namespace kc::test;

TEST(FakeGrbl, AFullReceiveBufferLosesBytesAndRecordsThem)
{
    for (const bool drops : {true, false}) {
        FakeGrbl fake;
        fake.setDropsOverflow(drops);
        GrblConnection connection(fake.inProcessTransport(), QStringLiteral("in-process"), false);
        connection.open();
        fake.holdAnswers(true);
        // Six lines of 21 bytes fit the 128-byte buffer; the seventh does not: 19 of its bytes
        // arrive with the buffer full.
        for (int i = 0; i < 7; ++i)
            connection.sendWithoutWaiting(QStringLiteral("G1 X10.000 Y200.000%1").arg(i));
        ASSERT_TRUE(fake.waitUntil([](const auto& s) { return s.received.size() == 7 * 21; }));
        auto snapshot = fake.snapshot();
        EXPECT_EQ(snapshot.overflowBytes, 19) << "drops " << drops;
        EXPECT_EQ(snapshot.maxInFlight, drops ? 129 : 147) << "drops " << drops;
        EXPECT_EQ(snapshot.lines.size(), drops ? 6 : 7) << "a lost line end leaves the line unfinished";

        fake.holdAnswers(false);
        ASSERT_TRUE(fake.waitUntil([&](const auto& s) { return s.inFlight == (drops ? 2 : 0); }))
            << "the answered lines leave the buffer; the two bytes that got in stay";
    }
}

TEST(FakeGrbl, KeepsWithinItsBufferWhenTheSenderDoes)
{
    FakeGrbl fake;
    GrblConnection connection(fake.inProcessTransport(), QStringLiteral("in-process"), false);
    connection.open();
    fake.holdAnswers(true);
    for (int i = 0; i < 6; ++i)
        connection.sendWithoutWaiting(QStringLiteral("G1 X10.000 Y200.000%1").arg(i));
    ASSERT_TRUE(fake.waitForLines(6));
    EXPECT_EQ(fake.snapshot().maxInFlight, 126);
    EXPECT_EQ(fake.snapshot().overflowBytes, 0);
}

TEST(FakeGrbl, LineDelayKeepsLinesInTheBuffer)
{
    FakeGrbl fake;
    fake.setLineDelay(0.05);
    GrblConnection connection(fake.inProcessTransport(), QStringLiteral("in-process"), false);
    connection.open();
    auto first = connection.send(QStringLiteral("G1 X1 F100"), 5.0);
    auto second = connection.send(QStringLiteral("G1 X2"), 5.0);
    EXPECT_EQ(resultOf(second), QStringList());
    EXPECT_TRUE(first.isFinished()) << "answers come in order";
    EXPECT_EQ(fake.snapshot().maxInFlight, 11 + 6);
}

TEST(FakeGrbl, PacedReadingIsNoFasterThanTheLine)
{
    FakeGrbl fake;
    fake.setReadPace(FakeGrbl::bytesPerSecondAt115200);
    GrblConnection connection(GrblConnection::Serial{fake.openPty(), 115200});
    connection.open();
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < 100; ++i)
        connection.sendWithoutWaiting(QStringLiteral("G1 X%1 Y%1 F3000").arg(i, 5, 10, QChar(u'0')));
    // 2400 bytes at 11520 bytes a second take at least 0.2 s; a loaded machine only takes longer.
    ASSERT_TRUE(fake.waitForLines(100, 20.0));
    EXPECT_GE(elapsed.elapsed(), 150);
    EXPECT_EQ(fake.snapshot().lines.last(), "G1 X00099 Y00099 F3000");
}

TEST(FakeGrbl, ScriptedAnswersApplyToMatchingLinesOnly)
{
    FakeGrbl fake;
    GrblConnection connection(fake.inProcessTransport(), QStringLiteral("in-process"), false);
    connection.open();
    fake.script(QStringLiteral("G1 X2"), FakeGrbl::Action::error(1), 2);
    EXPECT_EQ(errorOf(connection.send(QStringLiteral("G1 X2"), 5.0))->code(), 1);
    EXPECT_FALSE(errorOf(connection.send(QStringLiteral("G1 X3"), 5.0)));
    EXPECT_EQ(errorOf(connection.send(QStringLiteral("G1 X2"), 5.0))->code(), 1);
    EXPECT_FALSE(errorOf(connection.send(QStringLiteral("G1 X2"), 5.0))) << "the script ran out after two";
}

TEST(FakeGrbl, AnswersOnlyAtTheSpeedItRuns)
{
    FakeGrbl fake;
    fake.setRequiredBaud(460800);
    const QString path = fake.openPty();
    {
        GrblConnection slow(GrblConnection::Serial{path, 115200});
        slow.open();
        EXPECT_FALSE(resultOf(slow.awaitStatus(0.3))) << "nothing must answer at the wrong speed";
        slow.close();
    }
    GrblConnection fast(GrblConnection::Serial{path, 460800});
    fast.open();
    EXPECT_TRUE(resultOf(fast.awaitStatus(4.0)));
}
