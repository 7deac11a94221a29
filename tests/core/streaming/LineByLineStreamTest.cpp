// One line at a time over loopback TCP, as on a network link.
#include "StreamTesting.h"

#include "tests/support/FakeClock.h"

using namespace kc;
using namespace kc::test;

namespace {

class LineByLineStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = connectionTo(fake, LinkKind::tcp);
        connection->setEventHandler(events.handler());
        connection->open();
    }

    StreamOutcome streamed(const GCodeLines& lines, GrblStreamer::Timing timing = {})
    {
        GrblStreamer stream(*connection, lines, std::nullopt, progress.callback(), timing);
        return outcomeOf(stream.future());
    }

    QStringList resendNotes() const
    {
        return events.messages().filter(QStringLiteral("resent"));
    }

    FakeGrbl fake;
    EventRecorder events;
    ProgressRecorder progress;
    std::unique_ptr<GrblConnection> connection;
};

} // namespace

TEST_F(LineByLineStream, IsTheDefaultOnANetworkLink)
{
    EXPECT_EQ(GrblStreamer::defaultMode(*connection), GrblStreamMode::lineByLine(3));
    FakeGrbl serial;
    EXPECT_EQ(GrblStreamer::defaultMode(*connectionTo(serial, LinkKind::pty)), GrblStreamMode::buffered());
}

TEST_F(LineByLineStream, AGarbledLineIsResentThreeTimesThenTheMachineErrorStands)
{
    fake.script("G1 X2", FakeGrbl::Action::error(2), 4);
    const StreamOutcome outcome = streamed(numberedLines(3));
    ASSERT_TRUE(outcome.finished);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, GrblError::machineError(2, "G1 X2"));
    EXPECT_EQ(resendNotes(), (QStringList{"Kestrelcut: resent a garbled line (G1 X2, try 2)",
                                          "Kestrelcut: resent a garbled line (G1 X2, try 3)",
                                          "Kestrelcut: resent a garbled line (G1 X2, try 4)"}));
    EXPECT_TRUE(fake.waitUntil([](const auto& s) { return s.resets == 1; })) << "a soft reset stops the machine";
    EXPECT_EQ(fake.snapshot().lines, (QStringList{"G1 X1", "G1 X2", "G1 X2", "G1 X2", "G1 X2"}));
    EXPECT_EQ(progress.calls(), (std::vector<std::pair<qint64, qint64>>{{1, 3}}));
}

TEST_F(LineByLineStream, AResentLineThatArrivesWholeCarriesOn)
{
    fake.script("G1 X2", FakeGrbl::Action::error(1));
    const StreamOutcome outcome = streamed(numberedLines(3));
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.error) << outcome.error->what();
    EXPECT_EQ(resendNotes(), QStringList{"Kestrelcut: resent a garbled line (G1 X2, try 2)"});
    EXPECT_EQ(progress.calls(), (std::vector<std::pair<qint64, qint64>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(fake.snapshot().lines, (QStringList{"G1 X1", "G1 X2", "G1 X2", "G1 X3"}));
}

TEST_F(LineByLineStream, OtherErrorsAreNotResent)
{
    fake.script("G1 X2", FakeGrbl::Action::error(20));
    const StreamOutcome outcome = streamed(numberedLines(3));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, GrblError::machineError(20, "G1 X2"));
    EXPECT_TRUE(resendNotes().isEmpty());
    EXPECT_TRUE(fake.waitUntil([](const auto& s) { return s.resets == 1; }));
}

TEST_F(LineByLineStream, AnUnansweredLineTimesOutAfterItsMotionAndTheMargin)
{
    fake.script("G1 X2", FakeGrbl::Action::dropAnswer());
    const StreamOutcome outcome = streamed(numberedLines(3), {.lineMarginSeconds = 0.3});
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, GrblError::timeout("G1 X2"));
    EXPECT_TRUE(fake.waitUntil([](const auto& s) { return s.resets == 1; }));
    EXPECT_EQ(progress.done(), 1);
}

TEST_F(LineByLineStream, CancellationStopsAfterTheLineInFlightWithoutAReset)
{
    fake.setLineDelay(0.01);
    GrblStreamer stream(*connection, numberedLines(500), GrblStreamMode::lineByLine(3), progress.callback());
    ASSERT_TRUE(eventually([&] { return progress.done() >= 5; }));
    stream.cancel();
    const StreamOutcome outcome = outcomeOf(stream.future());
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.error);

    const qint64 done = progress.done();
    EXPECT_LT(done, 500);
    // The line in flight was waited for: every line sent was answered before the stream ended.
    ASSERT_TRUE(finishes(connection->send(QStringLiteral("G4 P0"), 10)));
    const auto record = fake.snapshot();
    EXPECT_EQ(record.resets, 0);
    EXPECT_EQ(record.lines.size(), done + 1) << "only the answered lines and the later command";
}

TEST_F(LineByLineStream, AnEmptyJobReturnsAtOnce)
{
    const StreamOutcome outcome = streamed(GCodeLines{"; nothing", " "});
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(progress.calls().empty());
    EXPECT_TRUE(fake.snapshot().lines.isEmpty());
}

TEST_F(LineByLineStream, AStreamerDroppedWhileALineIsInFlightResetsAndSendsNoMore)
{
    fake.script("G1 X2", FakeGrbl::Action::dropAnswer());
    auto stream = std::make_unique<GrblStreamer>(*connection, numberedLines(5), GrblStreamMode::lineByLine(3),
                                                 progress.callback(), GrblStreamer::Timing{.lineMarginSeconds = 5});
    const QFuture<void> ended = stream->future();
    ASSERT_TRUE(fake.waitForLines(2));
    stream.reset();
    const StreamOutcome outcome = outcomeOf(ended);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, GrblError::cancelled()) << "the reset, not the line's time-out, ended the wait";
    EXPECT_TRUE(fake.waitUntil([](const auto& s) { return s.resets == 1; }));
    ASSERT_TRUE(events.waitFor<GrblEvents::Message>(1)) << "the reset banner";
    ASSERT_TRUE(finishes(connection->send(QStringLiteral("G4 P0"), 10)));
    EXPECT_EQ(fake.snapshot().lines, (QStringList{"G1 X1", "G1 X2", "G4 P0"}));
}

namespace {

// A link whose time-outs follow a clock the test moves, with the controller polled as the
// application polls it.
class LineByLineOnTheModelsClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = connectionTo(fake, LinkKind::tcp, 115200, {.clock = &clock, .clockCheckInterval = 0.01});
        connection->setEventHandler(events.handler());
        connection->open();
        connection->startPolling(0.01);
    }

    std::unique_ptr<GrblStreamer> start(const GCodeLines& lines)
    {
        return std::make_unique<GrblStreamer>(*connection, lines, std::nullopt, progress.callback());
    }

    bool reportsHold() const
    {
        const auto reports = events.all<GrblEvents::Status>();
        return !reports.empty() && reports.back().report.state == GrblStatus::State::hold;
    }

    // Gives the time-outs a few looks at the clock: they look as often as the polls ask.
    void letTimeOutsLook()
    {
        const int seen = events.count<GrblEvents::Status>();
        ASSERT_TRUE(events.waitFor<GrblEvents::Status>(seen + 5));
    }

    FakeGrbl fake;
    FakeClock clock;
    EventRecorder events;
    ProgressRecorder progress;
    std::unique_ptr<GrblConnection> connection;
};

enum class Pause { afterLayer, byTheUser };

class PausedLineByLineJob : public LineByLineOnTheModelsClock, public ::testing::WithParamInterface<Pause> {};

} // namespace

// GRBL answers no line during a feed hold and answers "M0" only when resumed: however long the
// pause lasts, the job carries on afterwards.
TEST_P(PausedLineByLineJob, CompletesAfterHalfAMinuteAndTheResume)
{
    GCodeLines job;
    if (GetParam() == Pause::afterLayer) {
        job = GCodeLines{"G1 X1 F600", "G1 X2", "M5 S0", "; Paused after Cut — resume to continue", "M0",
                         "G1 X3", "G1 X4"};
    } else {
        fake.setLineDelay(0.01);
        job = numberedLines(40);
    }
    const auto total = static_cast<qint64>(GrblStreamer::prepared(job).size());
    auto stream = start(job);
    if (GetParam() == Pause::afterLayer) {
        ASSERT_TRUE(fake.waitUntil([](const auto& s) { return s.lines.contains("M0"); }));
    } else {
        ASSERT_TRUE(eventually([&] { return progress.done() >= 5; }));
        connection->feedHold();
    }
    ASSERT_TRUE(eventually([&] { return reportsHold(); }));

    clock.advanceSeconds(30);
    letTimeOutsLook();
    EXPECT_FALSE(stream->future().isFinished()) << "the job ended during the pause";
    EXPECT_LT(progress.done(), total);

    connection->resume();
    const StreamOutcome outcome = outcomeOf(stream->future());
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.error) << outcome.error->what();
    EXPECT_EQ(progress.done(), total);
    EXPECT_EQ(fake.snapshot().resets, 0);
}

INSTANTIATE_TEST_SUITE_P(Pauses, PausedLineByLineJob, ::testing::Values(Pause::afterLayer, Pause::byTheUser),
                         [](const auto& info) { return info.param == Pause::afterLayer ? "afterLayer" : "byTheUser"; });

TEST_F(LineByLineOnTheModelsClock, ALineUnansweredWhileTheMachineRunsStillTimesOut)
{
    fake.script("G1 X2", FakeGrbl::Action::dropAnswer());
    auto stream = start(numberedLines(3));
    ASSERT_TRUE(fake.waitForLines(2));
    letTimeOutsLook();
    EXPECT_FALSE(stream->future().isFinished()) << "no time has passed on the model's clock";

    clock.advanceSeconds(21); // the 20 s margin and the line's own move
    const StreamOutcome outcome = outcomeOf(stream->future());
    ASSERT_TRUE(outcome.finished);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, GrblError::timeout("G1 X2"));
    EXPECT_TRUE(fake.waitUntil([](const auto& s) { return s.resets == 1; }));
}
