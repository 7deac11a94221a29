/*
 * Runs homings and focus moves against a fake controller, then checks the result, the model's
 * state and the lines the controller received. Homing starts the coroutine in its constructor, and
 * finish() pumps the event loop until the result is in. Where a test needs to show that nothing
 * was sent, it sends a jog afterwards and looks at what arrived before it. The tests give the fake
 * its settings before they connect.
 */
#include "app/model/core/TasksAwait.h"
#include "tests/model/machine/MachineBench.h"

namespace kc {
namespace {

using test::FakeGrbl;
using test::MachineBench;

// Runs a homing as the menu does and gives its result once it ends.
struct Homing {
    Homing(AppModel& model, bool offer)
    {
        // The lambda captures nothing and takes its values as parameters, because parameters are
        // copied into the coroutine's frame while captures would die with the temporary lambda.
        // self is a bare pointer, so a Homing has to stay alive and in place until its result has
        // arrived.
        model.tasks().startCommand([](QPointer<AppModel> model, bool offer, Homing* self) -> QCoro::Task<void> {
            self->result = co_await model->machine().home(offer);
        }(QPointer<AppModel>(&model), offer, this));
    }
    // Gives false when the wait runs out with no result, so tests assert on it before reading
    // result.
    bool finish() { return test::pumpUntil([&] { return result.has_value(); }); }
    // Empty until the homing ends, which keeps "not finished" apart from a false answer.
    std::optional<bool> result;
};

TEST(Homing, ALaserWithHomingSwitchedOffRefusesWithASentence)
{
    MachineBench bench;
    bench.fake.setSettings({{"22", "0"}});
    bench.connectPty();
    Homing homing(bench.model, false);
    ASSERT_TRUE(homing.finish());
    EXPECT_EQ(homing.result, false);
    EXPECT_EQ(bench.model.lastError(),
              "This laser has homing switched off ($22=0), so it can't home. Check where the head is, then use Unlock "
              "in the Laser menu instead. ($H)");
}

TEST(Homing, TwoPressesSendOneHomingAndBothLearnTheOutcome)
{
    MachineBench bench;
    bench.connectPty();
    // Keeps the first homing under way long enough for the second press to fall inside it.
    bench.fake.setHomingDelay(0.2);
    bench.model.setAlarmMessage(QStringLiteral("locked"));

    Homing first(bench.model, true);
    // True as soon as the constructor returns, without pumping: the homing marks itself and clears
    // the alarm message before its first wait.
    EXPECT_TRUE(bench.model.homing());
    EXPECT_FALSE(bench.model.alarmMessage());
    Homing second(bench.model, true);
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.result, false); // not homed yet when it asked
    ASSERT_TRUE(first.finish());
    EXPECT_EQ(first.result, true);
    EXPECT_FALSE(bench.model.homing());
    EXPECT_TRUE(bench.model.homedThisSession());
    EXPECT_EQ(bench.fake.snapshot().lines.count("$H"), 1);
}

TEST(Homing, WithoutALinkNothingIsSentAndTheStoredStateIsTheAnswer)
{
    MachineBench bench;
    // Set to true so that the stored answer can be told from the false of a refused or failed
    // homing.
    bench.model.setHomedThisSession(true);
    Homing homing(bench.model, true);
    ASSERT_TRUE(homing.finish());
    EXPECT_EQ(homing.result, true);
    EXPECT_FALSE(bench.model.showFocusGuide());
}

TEST(Homing, TheFocusGuideIsOfferedAfterTheFirstHomingEverAndNeverByAHomingFirst)
{
    struct Case {
        const char* name;
        bool seenBefore;
        // One homing is run for each entry, with the entry as its offer.
        std::vector<bool> offers;
        bool guide;
    };
    const Case cases[] = {
        {"first homing with the offer", false, {true}, true},
        {"already seen", true, {true}, false},
        {"a homing before a burn or a frame", false, {false, false}, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        MachineBench bench;
        bench.fixture.defaults.setBool(QStringLiteral("seenFocusGuide"), item.seenBefore);
        bench.connectPty();
        for (bool offer : item.offers) {
            Homing homing(bench.model, offer);
            ASSERT_TRUE(homing.finish());
            EXPECT_EQ(homing.result, true);
        }
        EXPECT_EQ(bench.model.showFocusGuide(), item.guide);
        // The stored flag changes only when the guide was shown. The first row ends true because
        // of the guide, the second was true already, and the third stays false, so a later homing
        // with the offer can still show it.
        EXPECT_EQ(bench.fixture.defaults.boolValue(QStringLiteral("seenFocusGuide")), item.seenBefore || item.guide);
    }
    // Shown once: the next homing does not open it again.
    MachineBench bench;
    bench.connectPty();
    Homing first(bench.model, true);
    ASSERT_TRUE(first.finish());
    // Closed by hand, so that finding it open below could only be the second homing's doing.
    bench.model.setShowFocusGuide(false);
    Homing second(bench.model, true);
    ASSERT_TRUE(second.finish());
    EXPECT_FALSE(bench.model.showFocusGuide());
}

TEST(Homing, AFailedHomingIsReportedAndLeavesTheMachineUnhomed)
{
    MachineBench bench;
    bench.connectPty();
    // Scripts an alarm as the answer to the homing command.
    bench.fake.script("$H", FakeGrbl::Action::alarm(9));
    Homing homing(bench.model, true);
    ASSERT_TRUE(homing.finish());
    EXPECT_EQ(homing.result, false);
    EXPECT_FALSE(bench.model.homing());
    EXPECT_FALSE(bench.model.homedThisSession());
    EXPECT_TRUE(bench.model.lastError());
    EXPECT_FALSE(bench.model.showFocusGuide());
}

TEST(Homing, OffsetsLeftByAnotherProgramAreClearedAfterHomingAndSaid)
{
    MachineBench bench;
    bench.connectPty();
    // The offsets add up by axis: X is 2.25 + 0.5 = 2.75, shown as 2.8, and Y is -1 + 0, shown as
    // -1.0.
    bench.fake.setWorkOffsets(WorkOffsets{2.25, -1, 0.5, 0});
    Homing homing(bench.model, false);
    ASSERT_TRUE(homing.finish());
    const QString cleared = QStringLiteral(
        "Cleared a work offset (X 2.8 mm, Y -1.0 mm) left on the laser by another program. It shifted every burn by "
        "that much; burns now land where you place them.");
    // Waited for, since the console line may come after the homing has given its result.
    EXPECT_TRUE(test::pumpUntil([&] { return bench.consoleHas(cleared); }));
}

TEST(FocusMoves, TheZAxisAndItsFeedFollowTheSettings)
{
    struct Case {
        const char* name;
        ZAxisMode mode;
        QMap<QString, QString> settings;
        std::optional<QString> line; // none: nothing is sent
    };
    // In automatic mode setting 102, the Z steps per mm, decides: 400 counts as a Z axis, while
    // 399 or no value doesn't. Setting 112, the highest Z rate, gives the feed: 1000 is cut to
    // 600, and 0 or no value becomes 300.
    const Case cases[] = {
        {"automatic, 400 steps per mm", ZAxisMode::automatic, {{"102", "400"}}, "$J=G91 G21 Z-0.1 F300"},
        {"automatic, 399 steps per mm", ZAxisMode::automatic, {{"102", "399"}}, std::nullopt},
        {"automatic without the setting", ZAxisMode::automatic, {}, std::nullopt},
        {"switched on", ZAxisMode::on, {}, "$J=G91 G21 Z-0.1 F300"},
        {"switched off", ZAxisMode::off, {{"102", "800"}}, std::nullopt},
        {"a fast Z is held at 600", ZAxisMode::on, {{"112", "1000"}}, "$J=G91 G21 Z-0.1 F600"},
        {"a Z rate of 0 falls back on 300", ZAxisMode::on, {{"112", "0"}}, "$J=G91 G21 Z-0.1 F300"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        MachineBench bench;
        bench.fake.setSettings(item.settings);
        bench.connectPty();
        bench.model.setZAxisMode(item.mode);
        EXPECT_EQ(bench.machine().hasZAxis(), item.line.has_value());

        bench.machine().moveFocus(-0.1);
        bench.machine().jog(1, 0, 1500); // a marker behind it
        // Lines arrive in the order they were sent, so once the X jog is in, a Z line that hasn't
        // come was never sent.
        ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.last().startsWith("$J=G91 G21 X"); }));
        QStringList expected;
        if (item.line)
            expected.append(*item.line);
        expected.append("$J=G91 G21 X1.0 Y0.0 F1500.0");
        EXPECT_EQ(bench.jobLines(), expected);
    }
}

TEST(FocusMoves, NoMoveWhileBusyHomingOrDisconnected)
{
    MachineBench bench;
    bench.model.setZAxisMode(ZAxisMode::on);
    // Being switched on isn't enough; without a connection there is no Z axis to offer.
    EXPECT_FALSE(bench.machine().hasZAxis()); // not connected
    bench.connectPty();
    bench.model.setJobState(JobState::framing());
    bench.machine().moveFocus(1);
    bench.model.setJobState(JobState::idle());
    bench.model.setHoming(true);
    bench.machine().moveFocus(1);
    bench.model.setHoming(false);
    bench.machine().jog(0, 1, 1500);
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.last().startsWith("$J="); }));
    // The jog is the only line, so the two earlier moves were dropped rather than kept for later.
    EXPECT_EQ(bench.jobLines(), QStringList({"$J=G91 G21 X0.0 Y1.0 F1500.0"}));
}

} // namespace
} // namespace kc
