/*
 * Checks what the model makes of the events a laser connection raises: reports, alarms, messages,
 * console lines and the loss of the link. The first test hands events straight to
 * deliverConnectionEvent() and compares the fields they may touch. Others let a fake controller on
 * a pseudo-terminal drop the link, fall silent or be disconnected on purpose, which must end in
 * different connection states and alerts. The last shows that the link passed along with an event
 * decides whether it counts.
 */
#include "LaserCore/machine/GrblCodes.h"
#include "tests/model/core/LaserLink.h"
#include "tests/model/machine/MachineBench.h"

#include <QRegularExpression>

namespace kc {
namespace {

using test::ChangeLog;
using test::FakeGrbl;
using test::MachineBench;

// The state text is derived from the state, so two calls with the same arguments give equal
// reports; the case of the repeated report depends on that.
GrblStatus statusIn(GrblStatus::State state, double x = 0)
{
    GrblStatus status;
    status.state = state;
    status.stateText = GrblStatus::rawValue(state);
    status.machineX = x;
    return status;
}

// The events are handed to the model as the connection's handler hands them.
TEST(ConnectionEvents, EachEventChangesWhatItShould)
{
    using Events = std::vector<GrblEvent>;
    // Expected when a report says alarm and no alarm event gave a reason. With the rotary on,
    // homing is not possible, so the text names Unlock instead.
    const QString lockedText = QStringLiteral("The machine is locked. Click Home to unlock it.");
    const QString unlockText = QStringLiteral("The laser is locked. Click Unlock (Rotary is on, so it can't home).");
    // The expected fields default to "nothing happened", so a row can stop after the last one that
    // differs.
    struct Case {
        const char* name;
        Events events;
        bool rotary = false;
        // expected
        std::optional<QString> alarm;
        // Every case starts out homed, so true means that the homing was kept. Among these cases,
        // the alarm event and the reset banner forget it; a report in alarm does not.
        bool homed = true;
        // Counts change notices for the status field, not reports: two equal reports give 1, alarm
        // followed by idle gives 2.
        int statusNotices = 0;
        QStringList console = {};
    };
    const Case cases[] = {
        {"two equal reports: the second stores nothing",
         {GrblEvents::Status{statusIn(GrblStatus::State::idle, 5)}, GrblEvents::Status{statusIn(GrblStatus::State::idle, 5)}},
         false, std::nullopt, true, 1},
        {"a report in alarm asks to home",
         {GrblEvents::Status{statusIn(GrblStatus::State::alarm)}}, false, lockedText, true, 1},
        {"with the rotary on it asks to unlock",
         {GrblEvents::Status{statusIn(GrblStatus::State::alarm)}}, true, unlockText, true, 1},
        {"an alarm keeps its own text through a later report in alarm",
         {GrblEvents::Alarm{1}, GrblEvents::Status{statusIn(GrblStatus::State::alarm)}}, false, GrblCodes::alarm(1),
         false, 1},
        {"a report that the laser is idle again clears the lock",
         {GrblEvents::Status{statusIn(GrblStatus::State::alarm)}, GrblEvents::Status{statusIn(GrblStatus::State::idle)}},
         false, std::nullopt, true, 2},
        {"the reset banner forgets the homing", {GrblEvents::Message{QStringLiteral("Grbl 1.1h ['$' for help]")}},
         false, std::nullopt, false},
        {"other messages change nothing and are not shown",
         {GrblEvents::Message{QStringLiteral("[MSG:Caution: Unlocked]")},
          GrblEvents::Message{QStringLiteral("Kestrelcut: resent a line")}},
         false, std::nullopt, true},
        {"console lines are logged", {GrblEvents::Console{QStringLiteral("G1 X1"), true},
                                      GrblEvents::Console{QStringLiteral("ok"), false}},
         false, std::nullopt, true, 0, {"G1 X1", "ok"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        FakeGrbl fake;
        test::ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        const auto connection = test::openInProcessLink(fake);
        model.setConnection(connection);
        model.setConnectionState(ConnectionState::connected());
        model.setRotaryOn(item.rotary);
        model.setHomedThisSession(true);
        // Empties whatever the set-up may have logged, so that the console holds just what the
        // events add.
        model.setConsole({});
        // Created after the set-up, or the setters above could be counted among the changes.
        ChangeLog changes(model);

        for (const GrblEvent& event : item.events)
            model.tasks().deliverConnectionEvent(event, connection);

        EXPECT_EQ(model.alarmMessage(), item.alarm);
        EXPECT_EQ(model.homedThisSession(), item.homed);
        EXPECT_EQ(changes.count(AppModel::Field::status), item.statusNotices);
        QStringList console;
        for (const ConsoleLine& line : model.console())
            console.append(line.text);
        EXPECT_EQ(console, item.console);
    }
}

// The homing and the framing state are set by hand beforehand, so that losing the link has
// something to clear. An unplugged laser ends as failed, with a reason and an alert.
TEST(ConnectionEvents, AnUnpluggedLaserLeavesTheModelDisconnectedWithTheAlert)
{
    MachineBench bench;
    bench.connectPty();
    bench.model.setHomedThisSession(true);
    bench.model.setJobState(JobState::framing());

    bench.fake.closeLink();
    ASSERT_TRUE(test::pumpUntil([&] { return !bench.model.connection(); }));

    AppModel& model = bench.model;
    EXPECT_EQ(model.connectionState(), ConnectionState::failed(QStringLiteral("The laser was disconnected.")));
    EXPECT_TRUE(model.showDisconnectedAlert());
    EXPECT_EQ(model.jobState(), JobState::idle());
    EXPECT_FALSE(model.status());
    EXPECT_FALSE(model.homedThisSession());
}

// Silence must lead to one reset, one alert and one console line, even though both the link and
// the burn fail because of it.
TEST(ConnectionEvents, ALaserThatFreezesMidBurnIsResetAndToldOnceAsSilence)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setHomedThisSession(true);
    model.setDocument(test::squares(2));
    bench.fake.setLineDelay(0.05);
    model.machine().startBurn(false);
    // At least one line must be unanswered when the laser freezes, so that the silence falls in
    // the middle of a burn.
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.inFlight > 0; }));

    // Frozen: it still reads, but answers nothing at all.
    bench.fake.setSilent(true);
    // Bytes already on their way may still arrive: time moves on until the silence outlasts them.
    ASSERT_TRUE(test::pumpUntil([&] {
        // Moves the link's own clock a second per round, so the timeout is reached without really
        // waiting. How many rounds it takes varies, which is why the console check below accepts
        // any number of seconds.
        bench.linkClock.advanceSeconds(1);
        return !model.connection();
    }));
    ASSERT_TRUE(bench.waitUntilIdle());
    // The burn's own end comes a moment later, when its stream has failed with the link.
    ASSERT_TRUE(test::pumpUntil([&] {
        // Looks for the burn's failure among the reported events. Checking for a second alert
        // before it has come would prove nothing.
        const std::vector<LaserReport::Event> events = bench.reports->events();
        return std::find(events.begin(), events.end(), LaserReport::Event::burnFailed) != events.end();
    }));

    EXPECT_TRUE(bench.fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }))
        << "the laser was left running its buffer alone";
    EXPECT_EQ(model.connectionState(), ConnectionState::failed(QStringLiteral("The laser stopped answering.")));
    EXPECT_TRUE(model.showDisconnectedAlert());
    EXPECT_FALSE(model.lastError()) << "a second alert for the same event";
    // The filter must find exactly one line, so the same silence told twice fails as well.
    EXPECT_TRUE(bench.consoleTexts().filter(QRegularExpression("^The laser stopped answering for \\d+ s\\. Sent it a "
                                                               "reset \\(Ctrl-X\\) to stop any job, and closed the "
                                                               "link\\.$")).size() == 1);
}

// A wanted disconnect clears the same fields as a lost link but ends as disconnected, with neither
// alert nor error.
TEST(ConnectionEvents, DisconnectClosesTheLinkWithoutAnAlert)
{
    MachineBench bench;
    bench.connectPty();
    // Keeps its own reference, because the model lets go of the connection and the test still has
    // to ask whether it was closed.
    const std::shared_ptr<GrblConnection> connection = bench.model.connection();
    bench.model.setHomedThisSession(true);

    bench.machine().disconnect();
    // Runs what closing the link has posted, so an event arriving late gets its chance to raise
    // the alert before the checks.
    test::pumpPosted();

    AppModel& model = bench.model;
    EXPECT_FALSE(connection->isConnected());
    EXPECT_EQ(model.connectionState(), ConnectionState::disconnected());
    EXPECT_FALSE(model.showDisconnectedAlert());
    EXPECT_FALSE(model.connection());
    EXPECT_FALSE(model.status());
    EXPECT_FALSE(model.homedThisSession());
    EXPECT_FALSE(model.lastError());
}

// Both links are open, but the model holds only the newer one. The older link's events must change
// nothing.
TEST(ConnectionEvents, ALateEventOfAReplacedLinkIsDropped)
{
    FakeGrbl oldFake;
    FakeGrbl newFake;
    test::ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    const auto old = test::openInProcessLink(oldFake);
    const auto current = test::openInProcessLink(newFake);
    model.setConnection(current);
    model.setConnectionState(ConnectionState::connected());

    // Were the link not compared, this would tear down the current connection; the console line
    // after it would turn up in the log.
    model.tasks().deliverConnectionEvent(GrblEvents::Disconnected{}, old);
    model.tasks().deliverConnectionEvent(GrblEvents::Console{QStringLiteral("ok"), false}, old);

    EXPECT_EQ(model.connection(), current);
    EXPECT_EQ(model.connectionState(), ConnectionState::connected());
    EXPECT_TRUE(model.console().empty());
}

} // namespace
} // namespace kc
