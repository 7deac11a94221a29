// Character counting against the controller's receive buffer.
#include "StreamTesting.h"

#include "tests/support/FakeClock.h"

using namespace kc;
using namespace kc::test;

namespace {

class BufferedStream : public ::testing::Test {
protected:
    void open(LinkKind kind = LinkKind::pty, GrblConnection::Timing timing = {})
    {
        connection = connectionTo(fake, kind, 115200, timing);
        connection->setEventHandler(events.handler());
        connection->open();
    }

    std::unique_ptr<GrblStreamer> start(const GCodeLines& lines)
    {
        return std::make_unique<GrblStreamer>(*connection, lines, GrblStreamMode::buffered(), progress.callback());
    }

    // Whether the controller received a reset by the time a later command was answered.
    int resetsAfterARoundTrip()
    {
        EXPECT_TRUE(finishes(connection->send(QStringLiteral("G4 P0"), 10)));
        return fake.snapshot().resets;
    }

    FakeGrbl fake;
    EventRecorder events;
    ProgressRecorder progress;
    std::unique_ptr<GrblConnection> connection;
};

} // namespace

TEST_F(BufferedStream, KeepsAsManyLinesInFlightAsFitOneByteShortOfTheBuffer)
{
    open();
    fake.holdAnswers(true);
    GCodeLines lines;
    for (int i = 0; i < 10; ++i)
        lines.append("G1 X10.000 Y20.00 S" + std::to_string(i)); // 20 characters, 21 bytes with the line feed
    auto stream = start(lines);

    ASSERT_TRUE(fake.waitForLines(6));
    ASSERT_TRUE(eventually([&] { return progress.done() == 6; })) << "progress counts the lines written";
    // Six lines hold 126 bytes; a seventh would need 147. It must still be waiting a while later.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fake.snapshot().lines.size(), 6);
    EXPECT_EQ(progress.done(), 6);

    fake.holdAnswers(false);
    const StreamOutcome outcome = outcomeOf(stream->future());
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.error) << outcome.error->what();
    const auto record = fake.snapshot();
    EXPECT_EQ(record.lines, toStrings(lines));
    EXPECT_EQ(record.maxInFlight, 126);
    EXPECT_EQ(record.overflowBytes, 0);
    ASSERT_EQ(progress.calls().size(), 10u);
    for (qint64 i = 0; i < 10; ++i)
        EXPECT_EQ(progress.calls()[static_cast<std::size_t>(i)], std::make_pair(i + 1, qint64(10)));
}

TEST_F(BufferedStream, ALineLongerThanTheBufferGoesAloneWhenNothingIsInFlight)
{
    open();
    fake.setDropsOverflow(false);
    fake.holdAnswers(true);
    auto stream = start(GCodeLines{"(" + std::string(200, 'n') + ")", "M5"});

    ASSERT_TRUE(fake.waitForLines(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fake.snapshot().lines.size(), 1) << "nothing may follow a line that fills the buffer";
    fake.holdAnswers(false);
    const StreamOutcome outcome = outcomeOf(stream->future());
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(fake.snapshot().lines.size(), 2);
}

TEST_F(BufferedStream, AFailureEndsTheStreamWithItsErrorAndAResetUnlessTheControllerReset)
{
    struct Case {
        const char* name;
        FakeGrbl::Action action;
        GrblError error;
        int resets;
    };
    const Case cases[] = {
        {"error", FakeGrbl::Action::error(20), GrblError::machineError(20, "G1 X3"), 1},
        {"alarm", FakeGrbl::Action::alarm(1), GrblError::alarm(1), 1},
        {"reset banner", FakeGrbl::Action::reply("\r\nGrbl 1.1h ['$' for help]\r\n"), GrblError::cancelled(), 0},
    };
    for (const Case& c : cases) {
        FakeGrbl controller;
        auto link = connectionTo(controller, LinkKind::pty);
        link->open();
        // Answers are held until the whole job is in flight, so that the error comes for a line
        // written before the later ones.
        controller.holdAnswers(true);
        controller.script("G1 X3", c.action);
        GrblStreamer stream(*link, numberedLines(5), GrblStreamMode::buffered());
        ASSERT_TRUE(controller.waitForLines(5)) << c.name;
        controller.holdAnswers(false);
        const StreamOutcome outcome = outcomeOf(stream.future());
        ASSERT_TRUE(outcome.finished) << c.name;
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(*outcome.error, c.error) << c.name << ": " << outcome.error->what();
        if (c.resets > 0) {
            EXPECT_TRUE(controller.waitUntil([](const auto& s) { return s.resets > 0; })) << c.name;
        }
        // A round trip after the stream: a reset written before it would have arrived by now.
        controller.setAnswersStatus(true);
        (void)finishes(link->send(QStringLiteral("$X"), 10));
        EXPECT_EQ(controller.snapshot().resets, c.resets) << c.name;
    }
}

TEST_F(BufferedStream, ALostLinkEndsTheStreamAsDisconnected)
{
    open();
    fake.script("G1 X3", FakeGrbl::Action::closeLink());
    const StreamOutcome outcome = outcomeOf(start(numberedLines(50))->future());
    ASSERT_TRUE(outcome.finished);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, GrblError::disconnected());
}

TEST_F(BufferedStream, AJobOfCommentsWaitsOnlyForCommandsAlreadyPending)
{
    open();
    fake.holdAnswers(true);
    connection->sendWithoutWaiting(QStringLiteral("G4 P0"));
    ASSERT_TRUE(fake.waitForLines(1));
    auto stream = start(GCodeLines{"; only", "   ; comments"});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(stream->future().isFinished()) << "the pending command is not answered yet";
    fake.holdAnswers(false);
    const StreamOutcome outcome = outcomeOf(stream->future());
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(progress.calls().empty()) << "an empty job reports no progress";
    EXPECT_EQ(fake.snapshot().lines, QStringList{"G4 P0"});
}

TEST_F(BufferedStream, CancellingDuringTheFinalWaitSendsNothingAndLeavesThePendingLines)
{
    open();
    fake.holdAnswers(true);
    auto stream = start(numberedLines(3));
    ASSERT_TRUE(fake.waitForLines(3));
    ASSERT_TRUE(eventually([&] { return progress.done() == 3; }));
    stream->cancel();
    const StreamOutcome outcome = outcomeOf(stream->future());
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.cancelled);

    // The three lines still own the next three answers: "$I" gets its own reply, not theirs.
    auto info = connection->buildInfo(10);
    fake.holdAnswers(false);
    ASSERT_TRUE(finishes(info));
    EXPECT_TRUE(info.result().contains("VER:")) << info.result().toStdString();
    EXPECT_EQ(fake.snapshot().resets, 0);
}

TEST_F(BufferedStream, ALineThatIsNotOnePlainCommandRefusesTheJobBeforeAnythingIsSent)
{
    open();
    for (const char* bad : {"G1 X1 (caf\xc3\xa9)", "G1 X1 ?", "M3\x01"}) {
        EXPECT_THROW(GrblStreamer::stream(*connection, GCodeLines{"G21", bad}, GrblStreamMode::buffered()), GrblError)
            << bad;
    }
    EXPECT_EQ(resetsAfterARoundTrip(), 0);
    EXPECT_EQ(fake.snapshot().lines, QStringList{"G4 P0"});
}

// A controller that drops an "ok" would hold character counting for ever; once it reports Idle
// well after its last answer, what it was sent is taken as done.
TEST_F(BufferedStream, StallRecoveryCarriesOnWhenTheIdleMachineDroppedAnswers)
{
    struct Case {
        QStringList dropped;
        QString message;
    };
    const Case cases[] = {
        {{"G1 X5"}, "Kestrelcut: the laser finished 1 line without answering; carried on"},
        {{"G1 X4", "G1 X5"}, "Kestrelcut: the laser finished 2 lines without answering; carried on"},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        FakeGrbl controller;
        EventRecorder recorded;
        auto link = connectionTo(controller, LinkKind::tcp, 115200, {.clock = &clock});
        link->setEventHandler(recorded.handler());
        link->open();
        for (const QString& line : c.dropped)
            controller.script(line, FakeGrbl::Action::dropAnswer());
        GrblStreamer stream(*link, numberedLines(5), GrblStreamMode::buffered());

        const int answered = 5 - static_cast<int>(c.dropped.size());
        ASSERT_TRUE(eventually([&] {
            int oks = 0;
            for (const auto& line : recorded.all<GrblEvents::Console>())
                oks += !line.sent && line.text == "ok" ? 1 : 0;
            return oks == answered && controller.snapshot().lines.size() == 5;
        }));
        // Silent for 2.5 s: the stream asks for a status report, which says Idle.
        clock.advanceSeconds(2.5);
        ASSERT_TRUE(recorded.waitFor<GrblEvents::Status>(1));
        EXPECT_FALSE(stream.future().isFinished()) << "3 s of silence have not passed yet";
        clock.advanceSeconds(1.0);
        const StreamOutcome outcome = outcomeOf(stream.future());
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.error) << outcome.error->what();
        EXPECT_TRUE(recorded.messages().contains(c.message)) << recorded.messages().join(" | ").toStdString();
        EXPECT_EQ(controller.snapshot().resets, 0);
    }
}

TEST_F(BufferedStream, ABusyMachineThatStaysSilentIsWaitedFor)
{
    FakeClock clock;
    open(LinkKind::tcp, {.clock = &clock});
    fake.script("G1 X2", FakeGrbl::Action::dropAnswer());
    fake.setStatusBody(QStringLiteral("Run|MPos:0.000,0.000,0.000|FS:500,0"));
    auto stream = start(numberedLines(2));
    // The silence counts from the last answer read: wait until the first line's answer has been
    // read before moving the clock, or it would restart the silence at the new time.
    ASSERT_TRUE(eventually([&] {
        int oks = 0;
        for (const auto& line : events.all<GrblEvents::Console>())
            oks += !line.sent && line.text == "ok" ? 1 : 0;
        return oks == 1 && fake.snapshot().lines.size() == 2;
    }));
    clock.advanceSeconds(2.5);
    ASSERT_TRUE(events.waitFor<GrblEvents::Status>(1));
    clock.advanceSeconds(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(stream->future().isFinished()) << "a running machine is not taken as finished";
    stream->cancel();
    EXPECT_TRUE(outcomeOf(stream->future()).cancelled);
}

// A streamer dropped while its job runs leaves nobody to stop the machine: the lines already in
// the controller's buffer would go on burning. Only an owner that cancelled sends the reset itself.
TEST_F(BufferedStream, AStreamerDroppedMidJobResetsTheControllerUnlessItsOwnerStoppedIt)
{
    enum class End { abandoned, cancelledByOwner, finished };
    struct Case {
        End end;
        int resets;
    };
    for (const Case c : {Case{End::abandoned, 1}, Case{End::cancelledByOwner, 0}, Case{End::finished, 0}}) {
        FakeGrbl controller;
        EventRecorder recorded;
        auto link = connectionTo(controller, LinkKind::pty);
        link->setEventHandler(recorded.handler());
        link->open();
        controller.holdAnswers(c.end != End::finished);
        auto stream = std::make_unique<GrblStreamer>(*link, numberedLines(40), GrblStreamMode::buffered());
        ASSERT_TRUE(controller.waitForLines(c.end == End::finished ? 40 : 3));
        if (c.end == End::finished) {
            ASSERT_TRUE(outcomeOf(stream->future()).finished);
        }
        if (c.end == End::cancelledByOwner)
            stream->cancel();
        stream.reset();
        // The reset banner fails whatever is pending, so the round trip below waits for it.
        if (c.resets > 0) {
            ASSERT_TRUE(recorded.waitFor<GrblEvents::Message>(1));
        }

        controller.holdAnswers(false);
        ASSERT_TRUE(finishes(link->send(QStringLiteral("G4 P0"), 10)));
        const auto record = controller.snapshot();
        EXPECT_EQ(record.resets, c.resets) << "case " << static_cast<int>(c.end);
        if (c.resets > 0) {
            // The status requests the connection makes of a controller that has just restarted are
            // not lines; only the job's lines must not follow the reset.
            QByteArray after = record.received.mid(record.received.lastIndexOf('\x18') + 1);
            after.replace('?', QByteArray());
            EXPECT_EQ(after, QByteArray("G4 P0\n")) << "no job line follows the reset";
        }
    }
}

// GRBL takes lines into its buffer while it holds but runs none of them; a stream writes it none
// until it is resumed, in either mode, however the hold came (its door, or the owner's pause).
TEST(HeldStream, WritesNothingWhileTheControllerIsHeldAndGoesOnAfterTheResume)
{
    enum class Hold { door, pause };
    struct Case {
        const char* name;
        GrblStreamMode mode;
        Hold hold;
    };
    const Case cases[] = {
        {"buffered, door", GrblStreamMode::buffered(), Hold::door},
        {"buffered, pause", GrblStreamMode::buffered(), Hold::pause},
        {"line by line, door", GrblStreamMode::lineByLine(3), Hold::door},
        {"line by line, pause", GrblStreamMode::lineByLine(3), Hold::pause},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        FakeGrbl fake;
        fake.setLineDelay(0.005);
        const std::unique_ptr<GrblConnection> connection = connectionTo(fake, LinkKind::pty, 115200);
        connection->open();
        connection->startPolling(0.02);
        ProgressRecorder progress;
        const GCodeLines job = numberedLines(80);
        GrblStreamer stream(*connection, job, item.mode, progress.callback());
        ASSERT_TRUE(eventually([&] { return progress.done() >= 5; }));

        if (item.hold == Hold::door)
            fake.openDoor();
        else
            connection->feedHold();
        const auto reportsHeld = [&] {
            const std::optional<GrblStatus> report = connection->lastStatus();
            return report && GrblConnection::isHeld(report->state);
        };
        ASSERT_TRUE(eventually(reportsHeld));
        // Whatever was written before the hold has arrived once a few more polls have.
        const int asked = fake.snapshot().statusRequests;
        ASSERT_TRUE(fake.waitUntil([&](const FakeGrbl::Snapshot& seen) { return seen.statusRequests >= asked + 3; }));
        const qsizetype linesHeld = fake.snapshot().lines.size();
        ASSERT_TRUE(fake.waitUntil([&](const FakeGrbl::Snapshot& seen) { return seen.statusRequests >= asked + 10; }));
        EXPECT_EQ(fake.snapshot().lines.size(), linesHeld) << "a line was written to a held controller";
        EXPECT_LT(linesHeld, 80);

        if (item.hold == Hold::door) {
            fake.closeDoor();
            ASSERT_TRUE(eventually([&] { return connection->lastStatus()->stateText == "Door:0"; }));
        }
        connection->resume();
        const StreamOutcome outcome = outcomeOf(stream.future());
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.error) << outcome.error->what();
        const FakeGrbl::Snapshot done = fake.snapshot();
        EXPECT_EQ(done.lines, toStrings(job));
        EXPECT_EQ(done.overflowBytes, 0);
        EXPECT_EQ(done.resets, 0);
    }
}
