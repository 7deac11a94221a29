// The command side of the protocol against the fake controller, over every kind of link.
#include "ConnectionTesting.h"
#include "tests/support/FakeClock.h"

using namespace kc;
using namespace kc::test;
using Kind = GrblError::Kind;

namespace {

// Sends lines and questions through a GrblConnection to a scripted fake controller, then checks
// what came back in three places: the returned future, the recorded events and the lines the fake
// received. The connection is opened before the test body runs, so a body starts by scripting the
// fake or by sending. Answers carry no identity in this protocol, so much of what is checked is
// that an "ok" goes to the oldest line still owed one. The link kind is the test parameter, and
// the same expectations hold over the three kinds except for the receive buffer size.
class GrblConnectionReplies : public ::testing::TestWithParam<LinkKind> {
protected:
    void SetUp() override
    {
        connection = connectionTo(fake, GetParam(), 115200, timing());
        // Installed before open(), so that events raised while the link opens are recorded too.
        connection->setEventHandler(events.handler());
        connection->open();
    }

    // Virtual, and called from SetUp rather than a constructor, so an override in a derived
    // fixture takes effect. The door test also starts from it.
    virtual GrblConnection::Timing timing() const
    {
        GrblConnection::Timing shortened;
        shortened.statusAskInterval = 0.05;
        return shortened;
    }

    // Members are destroyed in reverse order: the connection goes first, while the fake and the
    // recorder are still alive.
    FakeGrbl fake;
    EventRecorder events;
    std::unique_ptr<GrblConnection> connection;
};

} // namespace

TEST_P(GrblConnectionReplies, AwaitStatusIsTrueOnceAReportArrives)
{
    EXPECT_TRUE(resultOf(connection->awaitStatus(4.0)));
    const int asked = fake.snapshot().statusRequests;
    EXPECT_GE(asked, 1);
    EXPECT_TRUE(resultOf(connection->awaitStatus(4.0))) << "a connection that heard a report says so at once";
    EXPECT_EQ(fake.snapshot().statusRequests, asked) << "the second wait must not ask again";
    EXPECT_GE(events.count<GrblEvents::Status>(), 1);
}

TEST_P(GrblConnectionReplies, AwaitStatusIsFalseAtTheDeadlineWhenNothingAnswers)
{
    fake.setAnswersStatus(false);
    EXPECT_FALSE(resultOf(connection->awaitStatus(0.4)));
    const int asked = fake.snapshot().statusRequests;
    // One "?" at once, then one every 0.05 s until 0.4 s: at most 8 (fewer when timers run late).
    EXPECT_GE(asked, 1);
    // Questions at 0, 0.05 and so on up to 0.35 s make 8; a ninth would fall on the deadline
    // itself.
    EXPECT_LE(asked, 8);
    // Still false, because no report has ever been heard on this connection; an earlier one would
    // make even this wait true.
    EXPECT_FALSE(resultOf(connection->awaitStatus(0))) << "a zero wait answers at once";
}

TEST_P(GrblConnectionReplies, AWaitForAWorkingControllerEndsWhenItStopsAtItsDeadlineOrWithTheLink)
{
    using WorkWait = GrblConnection::WorkWait;
    fake.startLeftoverJob(2000, 0.05);
    fake.feedHold();
    ASSERT_TRUE(resultOf(connection->awaitStatus(4.0)));
    // A held job keeps reporting Hold: only the deadline ends the wait.
    EXPECT_EQ(resultOf(connection->awaitNotWorking(10, 0.3)), WorkWait::stillWorking);
    // A deadline of 0 ends the wait at once. Leaving the argument out, as further down, means no
    // deadline at all.
    EXPECT_EQ(resultOf(connection->awaitNotWorking(10, 0)), WorkWait::stillWorking);
    // Stopped: the next report says so.
    connection->softReset();
    // The result tells which way the wait ended: reaching the 5 s deadline would give
    // stillWorking, so notWorking must come from a report.
    EXPECT_EQ(resultOf(connection->awaitNotWorking(10, 5)), WorkWait::notWorking);
    EXPECT_TRUE(fake.snapshot().lines.isEmpty()) << "a wait asks with \"?\" only";

    // Working again (once its reset is over), without a deadline: the end of the link ends the
    // wait.
    ASSERT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
    // The snapshot counts the reset as soon as it is seen. The pause lets it finish, so that it
    // can't wipe out the job started next.
    QThread::msleep(200);
    fake.startLeftoverJob(2000, 0.05);
    bool running = false;
    // The last known report may still be the one from after the reset, so this asks until a run
    // state shows, for about 2 s at most.
    for (int tries = 0; tries < 200 && !running; ++tries) {
        connection->requestStatus();
        QThread::msleep(10);
        const std::optional<GrblStatus> report = connection->lastStatus();
        running = report && report->state == GrblStatus::State::run;
    }
    // Without a running job the wait below could end at once with notWorking, before the link is
    // closed.
    ASSERT_TRUE(running);
    const QFuture<WorkWait> wait = connection->awaitNotWorking(10);
    fake.closeLink();
    EXPECT_EQ(resultOf(wait), WorkWait::linkLost);
}

TEST_P(GrblConnectionReplies, BehindAnOpenDoorQuestionsEndAtOnceWhileAJobsLineWaits)
{
    using WhileHeld = GrblConnection::WhileHeld;
    // A separate fake and connection are needed because the clock is part of the timing given at
    // creation, and the fixture's connection is already open.
    FakeGrbl door;
    FakeClock clock;
    // The local variable hides the method of the same name, hence the explicit this.
    GrblConnection::Timing timing = this->timing();
    timing.clock = &clock;
    const std::unique_ptr<GrblConnection> held = connectionTo(door, GetParam(), 115200, timing);
    held->open();
    // Written at rest, and the door opens before they are answered.
    door.holdAnswers(true);
    // Three entries now wait in order: a job's line with the default behaviour, a ping marked
    // keepsTime and a build info question. Only the first may outlast the door.
    const QFuture<QStringList> line = held->send(QStringLiteral("G1 X1 F600"), 1.0);
    const QFuture<QStringList> ping = held->send(QString(), 1.0, WhileHeld::keepsTime);
    const QFuture<QString> info = held->buildInfo(4.0);
    // All three must have reached the controller before the door opens; a line sent later is
    // refused instead, as the G1 X3 below is.
    ASSERT_TRUE(door.waitForLines(3));
    door.openDoor();
    door.holdAnswers(false);
    ASSERT_TRUE(resultOf(held->awaitStatus(4.0)));
    ASSERT_EQ(held->lastStatus()->stateText, "Door:1");
    EXPECT_TRUE(GrblConnection::isWorking(GrblStatus::State::door)) << "nothing may be asked of it";
    EXPECT_EQ(errorOf(held->send(QStringLiteral("G1 X3 F600"), 1.0)), GrblError::notReady(GrblStatus::State::door))
        << "a new line was written behind the open door";
    // Its "[MSG:Check Door]" says it answers no line until it is resumed: the questions end at once
    // with the door's sentence; the job's line waits for the door, however long.
    EXPECT_EQ(errorOf(ping), GrblError::notReady(GrblStatus::State::door));
    // The fake clock has not been advanced yet, so neither question can have ended by running out
    // of time.
    EXPECT_EQ(errorOf(info), GrblError::notReady(GrblStatus::State::door));
    // Sixty seconds is far past the line's own limit of 1 s. The real pause after it gives the
    // connection time to act on the moved clock, so an expiry would show.
    clock.advanceSeconds(60);
    QThread::msleep(300);
    EXPECT_FALSE(line.isFinished());

    // Closed, the door still holds the controller until it is resumed; then every line is answered
    // in order, the questions' late answers absorbed by their own entries.
    door.closeDoor();
    // lastStatus() can be dereferenced here because a report was already checked above. Polling is
    // needed since the new state only shows once another report arrives.
    ASSERT_TRUE(eventually([&] {
        held->requestStatus();
        QThread::msleep(5);
        return held->lastStatus()->stateText == "Door:0";
    }));
    held->resume();
    // The door's message came while the line waited, so its reply keeps it.
    EXPECT_EQ(resultOf(line), QStringList{"[MSG:Check Door]"});
    ASSERT_TRUE(eventually([&] {
        held->requestStatus();
        QThread::msleep(5);
        return held->lastStatus()->state == GrblStatus::State::idle;
    }));
    EXPECT_EQ(resultOf(held->send(QStringLiteral("G1 X2 F600"), 5.0)), QStringList());
    EXPECT_EQ(door.snapshot().lines, (QStringList{"G1 X1 F600", "", "$I", "G1 X2 F600"}));
}

TEST_P(GrblConnectionReplies, PingAndMotionLinesAreAnsweredInOrder)
{
    // Both are sent before either result is read, so two answers are owed at once and must be
    // matched by order.
    auto ping = connection->send(QString(), 1.0);
    auto move = connection->send(QStringLiteral("G0 X10 Y10"), 5.0);
    EXPECT_EQ(resultOf(ping), QStringList());
    EXPECT_EQ(resultOf(move), QStringList());
    EXPECT_EQ(fake.snapshot().lines, (QStringList{"", "G0 X10 Y10"}));
    const auto console = events.all<GrblEvents::Console>();
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(console.front(), (GrblEvents::Console{QString(), true}));
}

TEST_P(GrblConnectionReplies, BuildInformationSetsTheReceiveBuffer)
{
    fake.setBuildName(QStringLiteral("Falcon 2"));
    fake.setOptions(QStringLiteral("VL,35,256"));
    const QString info = resultOf(connection->buildInfo(4.0));
    EXPECT_EQ(info, "[VER:1.1h.20190825:Falcon 2]\n[OPT:VL,35,256]");
    // The buffer size is the last field of the options, 256 here. Over TCP the smaller limit of 64
    // wins.
    EXPECT_EQ(connection->rxBufferSize(), GetParam() == LinkKind::tcp ? 64 : 256)
        << "a network link is capped at its window";
}

TEST_P(GrblConnectionReplies, SettingsAreParsedWithTheirSetupProblems)
{
    fake.setSettings({{"30", "0"}, {"32", "0"}, {"130", "410.000"}, {"131", "400.000"}});
    const GrblSettings settings = resultOf(connection->settings(6.0));
    EXPECT_EQ(settings.maxTravelX(), 410.0);
    const auto problems = settings.setupProblems();
    ASSERT_EQ(problems.size(), 2);
    // The $32 problem comes first although $30 is listed before it, so the order is that of the
    // checks and not of the settings.
    EXPECT_EQ(problems[0].fix, "$32=1");
    EXPECT_EQ(problems[1].message, "Max power ($30) is 0, so the laser can't fire.");

    // Sending the fixes cures them.
    for (const auto& problem : problems)
        resultOf(connection->send(*problem.fix, 5.0));
    // An empty list needs values read back after the fixes, not those parsed the first time.
    EXPECT_TRUE(resultOf(connection->settings(6.0)).setupProblems().isEmpty());
}

TEST_P(GrblConnectionReplies, AChatteringControllerCannotGrowAnAnswerWithoutBound)
{
    // Lines are sent with the given length, not counting the line ending, and kept is how many the
    // reply should hold. The first case runs into the line limit, the second into the character
    // limit: at 1000 characters a line, the limit divided by 1000 remain.
    struct Case {
        const char* name;
        int lines;
        int lineLength;
        int kept;
    };
    const Case cases[] = {
        {"many short lines", 2000, 20, GrblConnection::mostReplyLines},
        {"long lines", 400, 1000, int(GrblConnection::mostReplyCharacters / 1000)},
        {"within bounds", 300, 100, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder gathers messages over all the cases, so only those after this point belong
        // to the current one.
        const int messagesBefore = int(events.messages().size());
        QByteArray chatter;
        // The brackets and the MSG: prefix take 6 characters, so a length of 20 leaves 14 for the
        // filling.
        for (int i = 0; i < c.lines; ++i)
            chatter += "[MSG:" + QByteArray(c.lineLength - 6, 'x') + "]\r\n";
        fake.script(QStringLiteral("$G"), FakeGrbl::Action::reply(chatter + "ok\r\n"));
        const QStringList reply = resultOf(connection->send(QStringLiteral("$G"), 10.0));
        EXPECT_EQ(reply.size(), c.kept);
        const QStringList notes =
            events.messages().mid(messagesBefore).filter(QStringLiteral("Kestrelcut: the laser sent more lines"));
        // One note per shortened reply, not per dropped line: the 2000-line case still gives a
        // single note.
        EXPECT_EQ(notes.size(), c.kept < c.lines ? 1 : 0);
        // Dropped lines must not hide the closing "ok". If it were missed, this ping would be
        // answered by the wrong one.
        EXPECT_EQ(resultOf(connection->send(QString(), 5.0)), QStringList()) << "the next answer went astray";
    }
}

TEST_P(GrblConnectionReplies, ATimedOutCommandAbsorbsItsLateAnswer)
{
    fake.script(QStringLiteral("G4 P1"), FakeGrbl::Action::dropAnswer());
    auto late = connection->send(QStringLiteral("G4 P1"), 0.2);
    const auto error = errorOf(late);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::timeout);
    EXPECT_STREQ(error->what(), "The laser didn't answer G4 P1.");

    // The late "ok" arrives now; it belongs to the timed-out command, not to the next one.
    fake.sendRaw("ok\r\n");
    fake.script(QStringLiteral("$I"), FakeGrbl::Action::reply("[VER:x]\r\nok\r\n"));
    // If the timed-out entry had been removed, the stray "ok" could end this question early with
    // an empty reply, and the version line would be lost to it.
    EXPECT_EQ(resultOf(connection->send(QStringLiteral("$I"), 5.0)), QStringList{"[VER:x]"});
    EXPECT_EQ(resultOf(connection->send(QStringLiteral("G0 X1"), 5.0)), QStringList());
}

TEST_P(GrblConnectionReplies, ForgetUnansweredDropsOnlyTimedOutCommands)
{
    // The 2 covers both sends of the same line below.
    fake.script(QStringLiteral("G4 P1"), FakeGrbl::Action::dropAnswer(), 2);
    fake.script(QStringLiteral("M5"), FakeGrbl::Action::dropAnswer());
    EXPECT_EQ(errorOf(connection->send(QStringLiteral("G4 P1"), 0.1))->kind(), Kind::timeout);
    EXPECT_EQ(errorOf(connection->send(QStringLiteral("G4 P1"), 0.1))->kind(), Kind::timeout);
    connection->sendWithoutWaiting(QStringLiteral("M5"));
    // The M5 has no future to wait on, so its arrival at the fake shows that it was written before
    // the forgetting.
    ASSERT_TRUE(fake.waitForLines(3));
    connection->forgetUnanswered();

    // Only the fire-and-forget M5 is left: the next "ok" is its, the one after that ours.
    auto next = connection->send(QStringLiteral("G0 X2"), 0.3);
    // The fake's single "ok" for G0 X2 is taken by the M5, so the G0 runs out its 0.3 s. Had the
    // M5 been forgotten too, the "ok" would have completed the G0.
    EXPECT_EQ(errorOf(next)->kind(), Kind::timeout)
        << "the M5's place was kept, so the G0's own ok is still to come";
}

TEST_P(GrblConnectionReplies, MachineErrorsCarryTheirCodeAndCommand)
{
    fake.script(QStringLiteral("G1 X5 F100"), FakeGrbl::Action::error(2));
    const auto error = errorOf(connection->send(QStringLiteral("G1 X5 F100"), 5.0));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, GrblError::machineError(2, QStringLiteral("G1 X5 F100")));
    EXPECT_STREQ(error->what(), "The laser received a garbled command (error 2). Over Wi-Fi this usually means data "
                                "was lost on the way — try again, or use USB for big jobs. (G1 X5 F100)");
}

TEST_P(GrblConnectionReplies, SoftResetFailsEveryWaitingCommandAndTheBannerIsReported)
{
    fake.holdAnswers(true);
    QList<QFuture<QStringList>> waiting;
    for (const char* line : {"G1 X1 F100", "G1 X2", "G1 X3"})
        waiting.append(connection->send(QString::fromUtf8(line), 10.0));
    // The reset must find all three lines written and unanswered. With 10 s limits, a timeout
    // can't be what fails them.
    ASSERT_TRUE(fake.waitForLines(3));
    connection->softReset();
    for (auto& future : waiting) {
        const auto error = errorOf(future);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), Kind::cancelled);
        EXPECT_STREQ(error->what(), "Stopped.");
    }
    // The banner comes from the controller after the reset, and the futures may fail before it
    // arrives, so it is polled for.
    ASSERT_TRUE(eventually([&] { return events.messages().contains("Grbl 1.1h ['$' for help]"); }))
        << "the reset banner must reach the owner as a message";
    EXPECT_EQ(fake.snapshot().resets, 1);
}

TEST_P(GrblConnectionReplies, TheResetBannerFailsWhatWasWaiting)
{
    fake.holdAnswers(true);
    auto waiting = connection->send(QStringLiteral("G0 X5"), 10.0);
    ASSERT_TRUE(fake.waitForLines(1));
    // Nobody called softReset() here. The banner alone tells that the controller restarted and
    // will not answer what it was sent before.
    fake.sendRaw("\r\nGrbl 1.1f ['$' for help]\r\n");
    EXPECT_EQ(errorOf(waiting)->kind(), Kind::cancelled);
}

TEST_P(GrblConnectionReplies, AnAlarmFailsEveryWaitingCommand)
{
    fake.holdAnswers(true);
    auto first = connection->send(QStringLiteral("G1 X500 F1000"), 10.0);
    auto second = connection->send(QStringLiteral("G1 X0"), 10.0);
    ASSERT_TRUE(fake.waitForLines(2));
    // A single alarm line ends both commands, unlike an error reply, which belongs to one line.
    fake.sendRaw("ALARM:1\r\n");
    for (auto* future : {&first, &second}) {
        const auto error = errorOf(*future);
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, GrblError::alarm(1));
    }
    ASSERT_TRUE(events.waitFor<GrblEvents::Alarm>());
    EXPECT_EQ(events.all<GrblEvents::Alarm>().front().code, 1);
}

TEST_P(GrblConnectionReplies, HomingWaitsForItsDelayedAnswer)
{
    fake.setHomingDelay(0.2);
    auto homing = connection->send(QStringLiteral("$H"), 60.0);
    EXPECT_EQ(resultOf(homing), QStringList());
}

TEST_P(GrblConnectionReplies, UnlockCollectsTheControllersMessage)
{
    fake.script(QStringLiteral("G0 X1"), FakeGrbl::Action::alarm(2));
    connection->sendWithoutWaiting(QStringLiteral("G0 X1"));
    // The unlock must wait for the alarm; sent earlier, it could be failed by that alarm along
    // with the other waiting commands.
    ASSERT_TRUE(events.waitFor<GrblEvents::Alarm>());
    // The message goes two ways: into the reply of the command that was waiting, and to the event
    // handler like other messages.
    EXPECT_EQ(resultOf(connection->send(QStringLiteral("$X"), 5.0)), QStringList{"[MSG:Caution: Unlocked]"});
    EXPECT_TRUE(events.messages().contains("[MSG:Caution: Unlocked]"));
}

TEST_P(GrblConnectionReplies, LeftoverWorkOffsetsAreClearedAndReturned)
{
    // The 10 and the -10 would cancel out in a sum, yet both are reported and cleared.
    fake.setWorkOffsets({10, 0, -10, 0});
    const auto cleared = resultOf(connection->clearLeftoverWorkOffsets());
    ASSERT_TRUE(cleared.has_value());
    // The returned offsets are those found before the clearing, while the fake's own are zero by
    // now.
    EXPECT_EQ(*cleared, (WorkOffsets{10, 0, -10, 0}));
    EXPECT_TRUE(fake.workOffsets().isZero());
    EXPECT_EQ(fake.snapshot().lines, (QStringList{"$#", "G10 L2 P1 X0 Y0", "G92.1"}));
}

TEST_P(GrblConnectionReplies, ZeroWorkOffsetsSendNothingMore)
{
    fake.setWorkOffsets({0.0004, 0, 0, 0}); // listed as 0.000, as GRBL prints three decimals
    EXPECT_FALSE(resultOf(connection->clearLeftoverWorkOffsets()).has_value());
    // The listing is the only line sent: 0.0004 reads back as 0.000, so there is nothing to clear.
    EXPECT_EQ(fake.snapshot().lines, QStringList{"$#"});
}

TEST_P(GrblConnectionReplies, AFailedOffsetStepEndsTheClearingQuietly)
{
    fake.setWorkOffsets({5, 5, 0, 0});
    fake.script(QStringLiteral("G10 L2 P1 X0 Y0"), FakeGrbl::Action::error(9));
    // The error does not reach the caller: the future finishes normally with no value, the same
    // result as when there was nothing to clear.
    EXPECT_FALSE(resultOf(connection->clearLeftoverWorkOffsets()).has_value());
    // G92.1 is missing because the steps run in order and the first failure ends them.
    EXPECT_EQ(fake.snapshot().lines, (QStringList{"$#", "G10 L2 P1 X0 Y0"}));
}

TEST_P(GrblConnectionReplies, CloseFailsWaitingCommandsAndReportsOneDisconnection)
{
    fake.holdAnswers(true);
    auto waiting = connection->send(QStringLiteral("G0 X1"), 10.0);
    ASSERT_TRUE(fake.waitForLines(1));
    connection->close();
    // A command cut off by closing fails as disconnected, while one sent afterwards is refused as
    // notConnected.
    EXPECT_EQ(errorOf(waiting)->kind(), Kind::disconnected);
    // Counted without waiting, so the event must have been delivered by the time the closing is
    // done and the command has failed.
    EXPECT_EQ(events.count<GrblEvents::Disconnected>(), 1);
    EXPECT_FALSE(connection->isConnected());
    EXPECT_EQ(errorOf(connection->send(QStringLiteral("G0 X1"), 1.0))->kind(), Kind::notConnected);
    connection->close();
    EXPECT_EQ(events.count<GrblEvents::Disconnected>(), 1) << "closing a closed link does nothing";
}

// Runs the tests once per link kind, with the link's name as suffix; GoogleTest needs these names
// to be unique and free of special characters.
INSTANTIATE_TEST_SUITE_P(Links, GrblConnectionReplies,
                         ::testing::Values(LinkKind::pty, LinkKind::tcp, LinkKind::inProcess),
                         [](const auto& info) { return linkName(info.param); });
