// Connecting to a laser that is still working through a job an earlier link sent (the program was
// closed or lost the link mid-burn): its answers to the old lines must not be taken for the
// handshake's.
#include "LaserCore/profiles/MachineCatalogue.h"
#include "tests/model/machine/MachineBench.h"

#include <QRegularExpression>

namespace kc {
namespace {

using test::FakeGrbl;
using test::MachineBench;

const QMap<QString, QString> settings{{"22", "1"}, {"30", "1000"}, {"32", "1"}, {"130", "300"}, {"131", "180"}};

// The command lines the controller took in while the old job still ran.
QStringList linesDuringTheOldJob(const FakeGrbl::Snapshot& seen)
{
    QStringList during;
    for (qsizetype i = 0; i < seen.lines.size(); ++i) {
        if (seen.arrivedDuringLeftoverJob.value(i))
            during.append(seen.lines[i]);
    }
    return during;
}

TEST(LeftoverJob, OverUsbTheOldJobIsStoppedWithOneResetAndTheHandshakeGetsItsOwnAnswers)
{
    MachineBench bench;
    bench.fake.setSettings(settings);
    bench.fake.setBuildName(QStringLiteral("Kestrel Old Job"));
    bench.fake.startLeftoverJob(2000, 0.05); // far longer than any connect
    bench.connectPty();

    AppModel& model = bench.model;
    const FakeGrbl::Snapshot seen = bench.fake.snapshot();
    EXPECT_EQ(seen.resets, 1);
    EXPECT_EQ(linesDuringTheOldJob(seen), QStringList()) << "a command was sent while the old job ran";
    ASSERT_TRUE(model.laserSettings());
    EXPECT_EQ(model.laserSettings()->maxSpindle(), 1000) << "\"$$\" was answered by an old line's \"ok\"";
    EXPECT_EQ(model.profile().workWidth, 300);
    EXPECT_TRUE(model.setupWarnings().empty());
    ASSERT_TRUE(model.laserBuildInfo());
    EXPECT_TRUE(model.laserBuildInfo()->contains("Kestrel Old Job")) << "\"$I\" was answered by an old line's \"ok\"";
    EXPECT_TRUE(bench.consoleHas(QStringLiteral("The laser was still running a job from before (it reported Run). "
                                                "Stopped it with a reset, so it doesn't burn with nobody watching.")));
    // Reset while moving: the laser is locked, and says so.
    EXPECT_TRUE(test::pumpUntil([&] { return model.alarmMessage().has_value(); }));
}

TEST(LeftoverJob, OverWiFiTheHandshakeWaitsForTheCardJobToEndWithoutAReset)
{
    MachineBench bench;
    bench.fake.setSettings(settings);
    const quint16 port = bench.fake.listenTcp();
    LaserAccess access = bench.machine().access();
    access.hotspotEndpoints = [port](const QString&) {
        return std::vector<MachineDetector::Endpoint>{{QStringLiteral("127.0.0.1"), port}};
    };
    bench.machine().setAccess(access);
    bench.fake.startLeftoverJob(60, 0.05);
    bench.connect();

    AppModel& model = bench.model;
    const FakeGrbl::Snapshot seen = bench.fake.snapshot();
    EXPECT_EQ(seen.resets, 0) << "a job running from the card must be left alone";
    EXPECT_EQ(linesDuringTheOldJob(seen), QStringList()) << "a command was sent while the old job ran";
    ASSERT_TRUE(model.laserSettings());
    EXPECT_EQ(model.laserSettings()->maxSpindle(), 1000);
    EXPECT_TRUE(model.laserBuildInfo() && model.laserBuildInfo()->contains("Kestrel Test Laser"));
    const QStringList console = bench.consoleTexts();
    const qsizetype busy = console.indexOf(QRegularExpression("The laser is busy \\(it reported Run\\).*"));
    ASSERT_GE(busy, 0) << console.join("\n").toStdString();
    EXPECT_LT(busy, console.indexOf(QStringLiteral("The laser is idle now.")));
    EXPECT_FALSE(model.alarmMessage());
}

// A bench whose Wi-Fi search finds the fake over loopback TCP.
void searchOverWiFi(MachineBench& bench)
{
    const quint16 port = bench.fake.listenTcp();
    LaserAccess access = bench.machine().access();
    access.hotspotEndpoints = [port](const QString&) {
        return std::vector<MachineDetector::Endpoint>{{QStringLiteral("127.0.0.1"), port}};
    };
    bench.machine().setAccess(access);
}

// Presses Connect and waits until the search is over, without waiting for the settings.
void connectWhileWorking(MachineBench& bench)
{
    bench.machine().connect();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return bench.model.connectionState().kind != ConnectionState::Kind::searching; }, 30));
    ASSERT_EQ(bench.model.connectionState(), ConnectionState::connected());
}

// Moves the model's time on a second at a time (the job is looked at once a second) until
// `condition` holds.
bool followUntil(MachineBench& bench, const std::function<bool()>& condition, int seconds = 60)
{
    for (int second = 0; second < seconds; ++second) {
        if (test::pumpUntil(condition, 0.1))
            return true;
        bench.pass(1);
    }
    return test::pumpUntil(condition, 1);
}

// What the Laser menu and the toolbar offer, as their rules read the model.
struct Offered {
    bool emergencyStop;
    bool stopButton;
    bool idleCommands; // Home, Frame, Burn, jogs: only with nothing running
    bool operator==(const Offered&) const = default;
};

Offered offered(AppModel& model)
{
    return {model.connectionState().isConnected(), model.machine().isSomethingRunning(),
            model.connectionState().isConnected() && !model.isBusy()};
}

TEST(LeftoverJob, OverWiFiALaserHoldingAJobConnectsAtOnceAndSaysItIsPaused)
{
    MachineBench bench;
    bench.fake.setSettings(settings);
    searchOverWiFi(bench);
    bench.fake.startLeftoverJob(20, 0.05);
    bench.fake.feedHold(); // the pause button, the door or a card job put on hold
    connectWhileWorking(bench);

    AppModel& model = bench.model;
    EXPECT_EQ(model.jobState(), JobState::paused());
    EXPECT_TRUE(model.leftoverJob());
    EXPECT_TRUE(bench.consoleHas(MachineControl::leftoverJobPaused));
    EXPECT_FALSE(bench.consoleTexts().join("\n").contains("Waiting until it's idle"));
    EXPECT_EQ(offered(model), (Offered{true, true, false}));
    // Nothing is asked of a laser that would answer the job's lines first.
    model.machine().startBurn(false);
    model.machine().jog(1, 0, 600);
    for (int round = 0; round < 3; ++round) {
        bench.pass(1);
        test::pumpUntil([] { return false; }, 0.1);
    }
    EXPECT_EQ(model.jobState(), JobState::paused());
    const FakeGrbl::Snapshot seen = bench.fake.snapshot();
    EXPECT_EQ(seen.resets, 0);
    EXPECT_TRUE(seen.lines.isEmpty()) << seen.lines.join(", ").toStdString();

    // Resume: the laser runs the job to its end; then the settings are read as at any connect.
    model.machine().resume();
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.received.contains('~'); }));
    EXPECT_EQ(model.jobState().kind, JobState::Kind::running);
    ASSERT_TRUE(followUntil(bench, [&] { return model.jobState().isIdle(); }));
    EXPECT_FALSE(model.leftoverJob());
    EXPECT_TRUE(bench.consoleHas(MachineControl::leftoverJobEnded));
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$#"); }));
    EXPECT_EQ(linesDuringTheOldJob(bench.fake.snapshot()), QStringList()) << "a command was sent while the job ran";
    ASSERT_TRUE(test::pumpUntil([&] { return model.laserSettings() && model.laserSettings()->maxSpindle() == 1000; }));
    EXPECT_TRUE(model.laserBuildInfo() && model.laserBuildInfo()->contains("Kestrel Test Laser"));
    EXPECT_EQ(offered(model), (Offered{true, false, true}));
    EXPECT_EQ(bench.fake.snapshot().resets, 0);
}

TEST(LeftoverJob, StoppingAHeldJobResetsTheLaserAndAsksForHomingBeforeTheNextJob)
{
    MachineBench bench;
    bench.fake.setSettings(settings);
    // The user's own pick: a laser that homes (the one found working cannot be asked).
    bench.model.setChosenLaserID(MachineCatalogue::quorvaneV3().id);
    searchOverWiFi(bench);
    bench.fake.startLeftoverJob(2000, 0.05);
    bench.fake.feedHold();
    connectWhileWorking(bench);
    AppModel& model = bench.model;
    ASSERT_EQ(model.jobState(), JobState::paused());

    model.machine().stop();
    EXPECT_EQ(model.jobState(), JobState::idle());
    EXPECT_TRUE(bench.consoleHas(QStringLiteral("STOPPED — laser off. Home before the next job.")))
        << bench.consoleTexts().join("\n").toStdString();
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
    ASSERT_TRUE(test::pumpUntil([&] { return !model.leftoverJob(); }));
    EXPECT_FALSE(bench.fake.snapshot().received.contains('~'));
    EXPECT_FALSE(model.homedThisSession());
    // Once the laser is idle after its reset, the settings are read.
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$#"); }));
    ASSERT_TRUE(test::pumpUntil([&] { return model.laserSettings() && model.laserSettings()->maxSpindle() == 1000; }));
    EXPECT_TRUE(model.machine().needsHomingFirst());
    EXPECT_EQ(bench.fake.snapshot().resets, 1);
    EXPECT_FALSE(bench.consoleHas(MachineControl::leftoverJobEnded));
}

TEST(LeftoverJob, TheStopSentenceNamesUnlockOnlyWhereTheLaserIsKnownNotToHome)
{
    struct Case {
        const char* name;
        std::optional<QString> picked;
        bool rotary;
        QString sentence;
    };
    const QString home = QStringLiteral("STOPPED — laser off. Home before the next job.");
    const QString unlock = QStringLiteral("STOPPED — laser off. Unlock before the next job.");
    const Case cases[] = {
        {"not picked: not known", std::nullopt, false, home},
        {"picked, homes", MachineCatalogue::quorvaneV3().id, false, home},
        {"picked, without homing", MachineCatalogue::atomstackA5Pro().id, false, unlock},
        {"not picked, rotary on", std::nullopt, true, unlock},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        MachineBench bench;
        bench.fake.setSettings(settings);
        bench.model.setChosenLaserID(item.picked);
        searchOverWiFi(bench);
        bench.fake.startLeftoverJob(2000, 0.05);
        bench.fake.feedHold();
        connectWhileWorking(bench);
        bench.model.setRotaryOn(item.rotary);
        bench.model.machine().stop();
        EXPECT_EQ(bench.consoleTexts().last(), item.sentence);
    }
}

TEST(LeftoverJob, OverWiFiAJobRunningLongerThanTheShortWaitConnectsWithTheJobShown)
{
    MachineBench bench;
    bench.fake.setSettings(settings);
    searchOverWiFi(bench);
    bench.fake.startLeftoverJob(2000, 0.05); // far longer than any connect
    AppModel& model = bench.model;
    model.machine().connect();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return !bench.consoleTexts().filter(QRegularExpression("^The laser is busy \\(it reported Run\\)")).isEmpty(); },
        30)) << bench.consoleTexts().join("\n").toStdString();
    // The short wait is on the link's clock: nothing connects before it has passed.
    double waited = 0;
    while (!model.connectionState().isConnected() && waited < 20) {
        bench.linkClock.advanceSeconds(0.5);
        waited += 0.5;
        test::pumpUntil([&] { return model.connectionState().isConnected(); }, 0.3);
    }
    ASSERT_TRUE(model.connectionState().isConnected())
        << int(model.connectionState().kind) << model.connectionState().message.toStdString();
    EXPECT_GE(waited, LaserAccess().leftoverRunWait);
    EXPECT_EQ(model.jobState(), JobState::running(0, 0));
    EXPECT_TRUE(model.leftoverJob());
    EXPECT_TRUE(bench.consoleHas(MachineControl::leftoverJobRunning));
    EXPECT_EQ(offered(model), (Offered{true, true, false}));
    EXPECT_TRUE(bench.fake.snapshot().lines.isEmpty());

    // The user pauses it and resumes it from here like a job of their own.
    model.machine().pause();
    EXPECT_EQ(model.jobState(), JobState::paused());
    ASSERT_TRUE(followUntil(bench, [&] { return model.status() && model.status()->state == GrblStatus::State::hold; }));
    bench.pass(1);
    test::pumpUntil([] { return false; }, 0.1);
    EXPECT_EQ(model.jobState(), JobState::paused());
    model.machine().resume();
    ASSERT_TRUE(followUntil(bench, [&] { return model.status() && model.status()->state == GrblStatus::State::run; }));
    bench.pass(1);
    test::pumpUntil([] { return false; }, 0.1);
    EXPECT_EQ(model.jobState(), JobState::running(0, 0));

    // Stopped while moving: the reset locks the laser. Its settings, read in the lock, say that
    // it homes; until then the lock's text could not know.
    model.machine().stop();
    EXPECT_TRUE(bench.consoleHas(QStringLiteral("STOPPED — laser off. Home before the next job.")));
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
    EXPECT_EQ(model.jobState(), JobState::idle());
    ASSERT_TRUE(test::pumpUntil([&] { return !model.leftoverJob() && model.alarmMessage().has_value(); }));
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$#"); }));
    EXPECT_EQ(linesDuringTheOldJob(bench.fake.snapshot()), QStringList());
    ASSERT_TRUE(test::pumpUntil([&] { return model.profile().supportsHoming; }));
    EXPECT_FALSE(model.machine().unlocksInsteadOfHoming());
    EXPECT_EQ(model.alarmMessage(), QStringLiteral("The machine is locked. Click Home to unlock it."));
}

TEST(LeftoverJob, AJobOnTheLaserCardShowsItsProgress)
{
    MachineBench bench;
    bench.fake.setSettings(settings);
    searchOverWiFi(bench);
    bench.fake.setStatusBody(QStringLiteral("Hold:0|MPos:0.000,0.000,0.000|FS:0,0|SD:45.5,/job.gc"));
    connectWhileWorking(bench);
    AppModel& model = bench.model;
    EXPECT_EQ(model.jobState(), JobState::paused());
    EXPECT_EQ(model.pausedProgress(), JobState::running(455, 1000));

    bench.fake.setStatusBody(QStringLiteral("Run|MPos:0.000,0.000,0.000|FS:0,0|SD:60.0,/job.gc"));
    ASSERT_TRUE(followUntil(bench, [&] { return model.jobState() == JobState::running(600, 1000); }));
    bench.fake.setStatusBody(QStringLiteral("Idle|MPos:0.000,0.000,0.000|FS:0,0"));
    ASSERT_TRUE(followUntil(bench, [&] { return model.jobState().isIdle(); }));
    EXPECT_TRUE(bench.consoleHas(MachineControl::leftoverJobEnded));
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$#"); }));
}

TEST(LeftoverJob, OverUsbAHeldJobIsStoppedWithOneResetToo)
{
    MachineBench bench;
    bench.fake.setSettings(settings);
    bench.fake.startLeftoverJob(2000, 0.05);
    bench.fake.feedHold();
    bench.connectPty();

    AppModel& model = bench.model;
    EXPECT_EQ(bench.fake.snapshot().resets, 1);
    EXPECT_EQ(model.jobState(), JobState::idle());
    EXPECT_FALSE(model.leftoverJob());
    EXPECT_TRUE(bench.consoleHas(QStringLiteral("The laser was still running a job from before (it reported Hold). "
                                                "Stopped it with a reset, so it doesn't burn with nobody watching.")));
    ASSERT_TRUE(model.laserSettings());
    EXPECT_EQ(model.laserSettings()->maxSpindle(), 1000);
}

} // namespace
} // namespace kc
