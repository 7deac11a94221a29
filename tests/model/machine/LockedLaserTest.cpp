// A laser without homing ("$22=0") locked by a stop: Unlock is the way out, homing is refused with
// a sentence, and nothing is streamed into the lock.
#include "app/model/core/Tasks.h"
#include "tests/model/core/LaserLink.h"
#include "tests/model/machine/MachineBench.h"

#include <QRegularExpression>

namespace kc {
namespace {

using test::FakeGrbl;
using test::MachineBench;

const QMap<QString, QString> withoutHoming{{"22", "0"}, {"30", "1000"}, {"32", "1"}, {"130", "300"}, {"131", "180"}};

// Connected to a laser without homing, stopped while it moved a burn: locked by the reset.
void stopWhileMoving(MachineBench& bench)
{
    bench.fake.setSettings(withoutHoming);
    bench.connectPty();
    AppModel& model = bench.model;
    ASSERT_FALSE(model.profile().supportsHoming);
    bench.fake.setLineDelay(5); // the head is moving when the stop comes (the reset ends the line)
    model.setDocument(test::squares(2));
    model.machine().startBurn(false);
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.inFlight > 0; }));
    model.machine().stop();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return model.alarmMessage() && model.status() && model.status()->state == GrblStatus::State::alarm; }));
    bench.fake.setLineDelay(0);
}

TEST(LockedLaser, AStopOnALaserWithoutHomingOffersUnlockAndSaysWhyThePositionMayBeOff)
{
    MachineBench bench;
    stopWhileMoving(bench);
    AppModel& model = bench.model;
    EXPECT_EQ(*model.alarmMessage(),
              "Stopped while moving, so the laser may have lost its place, and it can't home to find it again. Check "
              "where the head is, then click Unlock.");
    EXPECT_TRUE(model.machine().unlocksInsteadOfHoming());
    // The console asks for what the banner offers.
    EXPECT_TRUE(test::pumpUntil([&] { return bench.consoleHas(QStringLiteral("STOPPED — laser off. Unlock before the next job.")); }));
    EXPECT_FALSE(bench.consoleHas(QStringLiteral("STOPPED — laser off. Home before the next job.")));

    model.machine().unlock();
    // Sent is not unlocked: the lock stays shown until the laser says it is.
    EXPECT_TRUE(model.alarmMessage());
    EXPECT_EQ(bench.consoleTexts().last(), MachineControl::unlockSent);
    ASSERT_TRUE(test::pumpUntil([&] { return bench.consoleHas(MachineControl::unlockedWithoutHoming); }));
    EXPECT_FALSE(model.alarmMessage());
    EXPECT_TRUE(bench.fake.snapshot().lines.contains("$X"));
    ASSERT_TRUE(test::pumpUntil([&] { return model.status() && model.status()->state == GrblStatus::State::idle; }));

    // Unlocked, the laser burns again.
    const qsizetype before = bench.fake.snapshot().lines.size();
    model.machine().startBurn(false);
    EXPECT_FALSE(model.lastError());
    ASSERT_TRUE(bench.waitUntilIdle());
    EXPECT_FALSE(model.lastError());
    const QStringList after = bench.fake.snapshot().lines.mid(before);
    EXPECT_GT(after.size(), 5);
}

TEST(LockedLaser, BurnsFramesAndTestRunsAreRefusedWhileTheLaserIsLocked)
{
    MachineBench bench;
    stopWhileMoving(bench);
    AppModel& model = bench.model;
    const qsizetype before = test::linesReceived(bench.fake, *model.connection()).size();

    struct Case {
        const char* name;
        std::function<void()> start;
        QString refusal;
    };
    const QString burn = QStringLiteral(
        "The laser is locked (alarm), so it can't burn. Check where the head is, click Unlock, then try again.");
    const QString frame = QStringLiteral(
        "The laser is locked (alarm), so it can't frame. Check where the head is, click Unlock, then try again.");
    const Case cases[] = {
        {"burn", [&] { model.machine().startBurn(false); }, burn},
        {"test run", [&] { model.machine().startBurn(true); }, burn},
        {"frame", [&] { model.machine().frame(false); }, frame},
        {"faint frame", [&] { model.machine().frame(true); }, frame},
        {"faint frame with its questions", [&] { model.machine().frameWithFaintLine(); }, frame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setLastError(std::nullopt);
        c.start();
        EXPECT_EQ(model.lastError(), c.refusal);
        // The lock is said first: nothing asks for glasses or a laser-on confirmation.
        EXPECT_FALSE(model.confirmLaserOn());
        EXPECT_FALSE(model.confirmInfrared());
        EXPECT_EQ(model.jobState(), JobState::idle());
    }
    EXPECT_EQ(test::linesReceived(bench.fake, *model.connection()).size(), before) << "a line went into the lock";
}

// A stalled link holds the "$X" while the laser stays locked: nothing says unlocked, the lock stays
// shown, and at the command's time limit the console says the laser hasn't confirmed it. Its word,
// when it comes (the caution, then a report out of Alarm), still tells the unlock.
TEST(LockedLaser, UnlockIsSaidOnlyOnTheLasersWord)
{
    MachineBench bench;
    stopWhileMoving(bench);
    AppModel& model = bench.model;
    const QString lock = *model.alarmMessage();
    bench.fake.pauseReading(true);

    model.machine().unlock();
    EXPECT_EQ(bench.consoleTexts().last(), MachineControl::unlockSent);
    EXPECT_EQ(model.alarmMessage(), lock);
    EXPECT_TRUE(model.unlockAwaitsLaser());

    // Written to the link (its time limit counts from there), and the time passes.
    ASSERT_TRUE(test::pumpUntil([&] { return bench.consoleHas(QStringLiteral("$X")); }));
    // A second Unlock while the first awaits its answer sends nothing more.
    model.machine().unlock();
    test::pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(bench.consoleTexts().count(QStringLiteral("$X")), 1);
    bench.linkClock.advanceSeconds(ModelTasks::replyTimeout + 0.5);
    ASSERT_TRUE(test::pumpUntil([&] { return bench.consoleHas(MachineControl::unlockUnconfirmed); }));
    EXPECT_FALSE(bench.consoleHas(MachineControl::unlockedWithoutHoming));
    EXPECT_EQ(model.alarmMessage(), lock);
    EXPECT_FALSE(model.lastError());
    // Unanswered within its time, it may be sent again.
    EXPECT_FALSE(model.unlockAwaitsLaser());

    // The link comes back: the laser reads the "$X", says "[MSG:Caution: Unlocked]", then Idle.
    bench.fake.pauseReading(false);
    ASSERT_TRUE(test::pumpUntil([&] { return bench.consoleHas(MachineControl::unlockedWithoutHoming); }));
    EXPECT_FALSE(model.alarmMessage());
    EXPECT_FALSE(model.unlockAwaitsLaser());
    EXPECT_EQ(model.status()->state, GrblStatus::State::idle);
    const QStringList said = bench.consoleTexts();
    EXPECT_LT(said.indexOf(QStringLiteral("[MSG:Caution: Unlocked]")), said.indexOf(MachineControl::unlockedWithoutHoming));
}

TEST(LockedLaser, UnlockWithoutALinkSendsNothingAndSaysSo)
{
    MachineBench bench;
    stopWhileMoving(bench);
    AppModel& model = bench.model;
    const QString lock = *model.alarmMessage();
    bench.machine().disconnect();
    const qsizetype lines = bench.fake.snapshot().lines.size();

    model.machine().unlock();
    EXPECT_EQ(bench.consoleTexts().last(), MachineControl::unlockNotConnected);
    EXPECT_FALSE(bench.consoleHas(MachineControl::unlockedWithoutHoming));
    // Nothing reached the laser, so its lock is still what it last said.
    EXPECT_EQ(model.alarmMessage(), lock);
    EXPECT_EQ(bench.fake.snapshot().lines.size(), lines);
}

} // namespace
} // namespace kc
