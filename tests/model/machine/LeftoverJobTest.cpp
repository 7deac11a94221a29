// Connecting to a laser that is still working through a job an earlier link sent (the program was
// closed or lost the link mid-burn): its answers to the old lines must not be taken for the
// handshake's.
#include "LaserCore/profiles/MachineCatalogue.h"
#include "tests/model/machine/MachineBench.h"

#include <QRegularExpression>

#include <chrono>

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
                                                "Kestrelcut sent it a reset (Ctrl-X), so it doesn't burn with nobody "
                                                "watching.")));
    // Reset while moving: the laser is locked, and says so.
    EXPECT_TRUE(test::pumpUntil([&] { return model.alarmMessage().has_value(); }));
}

TEST(LeftoverJob, OverWiFiTheHandshakeWaitsForTheCardJobToEndWithoutAReset)
{
    MachineBench bench;
    bench.fake.setSettings(settings);
    bench.findOverWiFi();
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

// Presses Connect and waits until the search is over, without waiting for the settings.
void connectWhileWorking(MachineBench& bench)
{
    bench.machine().connect();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return bench.model.connectionState().kind != ConnectionState::Kind::searching; }));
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
    bench.findOverWiFi();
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
    bench.findOverWiFi();
    bench.fake.startLeftoverJob(2000, 0.05);
    bench.fake.feedHold();
    connectWhileWorking(bench);
    AppModel& model = bench.model;
    ASSERT_EQ(model.jobState(), JobState::paused());

    model.machine().stop();
    EXPECT_EQ(model.jobState(), JobState::idle());
    EXPECT_EQ(bench.consoleTexts().last(), MachineControl::stopSent);
    EXPECT_TRUE(test::pumpUntil([&] { return bench.consoleHas(QStringLiteral("STOPPED — laser off. Home before the next job.")); }))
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

TEST(LeftoverJob, TheStopSentenceNamesWhatTheLaserAllowsOnceItsSettingsAndStateAreKnown)
{
    struct Case {
        const char* name;
        std::optional<QString> picked;
        bool rotary;
        bool laserHomes; // its "$22"
        QString sentence;
        bool unlocks; // the alarm's way out is Unlock
    };
    const QString home = QStringLiteral("STOPPED — laser off. Home before the next job.");
    // A held job stands still: like GRBL, the laser is not locked by its reset, so there is nothing
    // to unlock where homing is no way back.
    const QString look = QStringLiteral("STOPPED — laser off. Check where the head is before the next job.");
    const Case cases[] = {
        // Not picked: the sentence waits for the settings the connect reads once the job is over.
        {"not picked, the laser homes", std::nullopt, false, true, home, false},
        {"not picked, the laser can't home", std::nullopt, false, false, look, true},
        {"picked, homes", MachineCatalogue::quorvaneV3().id, false, true, home, false},
        {"picked, without homing", MachineCatalogue::atomstackA5Pro().id, false, false, look, true},
        {"not picked, rotary on", std::nullopt, true, true, look, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        MachineBench bench;
        QMap<QString, QString> laserSettings = settings;
        laserSettings.insert("22", item.laserHomes ? "1" : "0");
        bench.fake.setSettings(laserSettings);
        bench.model.setChosenLaserID(item.picked);
        bench.findOverWiFi();
        // Few enough lines that their answers to the reset leave the sentence in the console.
        bench.fake.startLeftoverJob(200, 0.05);
        bench.fake.feedHold();
        connectWhileWorking(bench);
        bench.model.setRotaryOn(item.rotary);
        bench.model.machine().stop();
        ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$#"); }));
        ASSERT_TRUE(test::pumpUntil([&] { return !bench.consoleTexts().filter("STOPPED").isEmpty(); }));
        EXPECT_EQ(bench.consoleTexts().filter("STOPPED"), QStringList{item.sentence});
        // What the sentence names is what the window offers against a lock.
        EXPECT_EQ(bench.model.machine().unlocksInsteadOfHoming(), item.unlocks);
        EXPECT_FALSE(bench.model.alarmMessage());
        // With the rotary on, the stop's offset clear still waits its time after the connect has
        // read the settings; it goes to the laser then, and nothing is left waiting.
        EXPECT_EQ(bench.model.tasks().offsetClearPending(), item.rotary);
        bench.sleeper->advance(ModelTasks::offsetClearDelay);
        if (item.rotary) {
            ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("G92.1"); }));
        }
        EXPECT_FALSE(bench.model.tasks().offsetClearPending());
        EXPECT_EQ(bench.sleeper->sleeping(), 0);
    }
}

TEST(LeftoverJob, OverWiFiAJobRunningLongerThanTheShortWaitConnectsWithTheJobShown)
{
    MachineBench bench;
    bench.fake.setSettings(settings);
    bench.findOverWiFi();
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
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
    EXPECT_EQ(model.jobState(), JobState::idle());
    ASSERT_TRUE(test::pumpUntil([&] { return !model.leftoverJob() && model.alarmMessage().has_value(); }));
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$#"); }));
    EXPECT_EQ(linesDuringTheOldJob(bench.fake.snapshot()), QStringList());
    ASSERT_TRUE(test::pumpUntil([&] { return model.profile().supportsHoming; }));
    EXPECT_FALSE(model.machine().unlocksInsteadOfHoming());
    // The stop's sentence came with the settings, and names what they allow.
    EXPECT_EQ(bench.consoleTexts().filter("STOPPED"),
              QStringList{QStringLiteral("STOPPED — laser off. Home before the next job.")});
    EXPECT_EQ(model.alarmMessage(), QStringLiteral("The machine is locked. Click Home to unlock it."));
}

TEST(LeftoverJob, AJobOnTheLaserCardShowsItsProgress)
{
    MachineBench bench;
    bench.fake.setSettings(settings);
    bench.findOverWiFi();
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
                                                "Kestrelcut sent it a reset (Ctrl-X), so it doesn't burn with nobody "
                                                "watching.")));
    ASSERT_TRUE(model.laserSettings());
    EXPECT_EQ(model.laserSettings()->maxSpindle(), 1000);
}

// Connects to a laser whose safety door stopped it, moving the link's clock on while the search
// runs (a laser the door stops again after its reset is waited for a few seconds).
void connectThroughDoor(MachineBench& bench)
{
    bench.machine().connect();
    for (double waited = 0; bench.model.connectionState().kind == ConnectionState::Kind::searching && waited < 30;
         waited += 0.5) {
        test::pumpUntil([&] { return bench.model.connectionState().kind != ConnectionState::Kind::searching; }, 0.3);
        bench.linkClock.advanceSeconds(0.5);
    }
    ASSERT_EQ(bench.model.connectionState(), ConnectionState::connected())
        << bench.model.connectionState().message.toStdString();
}

// The bytes the controller took in before its first reset (all of them when there was none).
QByteArray receivedBeforeReset(const FakeGrbl::Snapshot& seen)
{
    const qsizetype reset = seen.received.indexOf('\x18');
    return reset < 0 ? seen.received : seen.received.left(reset);
}

TEST(LeftoverJob, ALaserStoppedByItsDoorConnectsAndIsAskedNothingWhileInDoor)
{
    enum class Link { usb, wifi };
    enum class After {
        connected, // reset, then connected as usual
        held,      // connected at once, shown as held with Resume and Stop
    };
    struct Case {
        const char* name;
        Link link;
        bool job;
        bool doorStillOpen; // Door:1; else Door:0 (closed again, or 0x84), waiting for "~"
        int resets;
        After after;
    };
    const Case cases[] = {
        {"USB, a job behind the closed door", Link::usb, true, false, 1, After::connected},
        {"USB, at rest, door closed", Link::usb, false, false, 1, After::connected},
        {"USB, a job behind the open door", Link::usb, true, true, 1, After::held},
        {"USB, at rest, door open", Link::usb, false, true, 1, After::held},
        {"Wi-Fi, a job behind the closed door", Link::wifi, true, false, 0, After::held},
        {"Wi-Fi, a job behind the open door", Link::wifi, true, true, 0, After::held},
        {"Wi-Fi, at rest, door closed", Link::wifi, false, false, 0, After::held},
        {"Wi-Fi, at rest, door open", Link::wifi, false, true, 0, After::held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineBench bench;
        AppModel& model = bench.model;
        bench.fake.setSettings(settings);
        if (c.link == Link::usb)
            bench.searchPty(bench.fake.openPty());
        else
            bench.findOverWiFi();
        if (c.job)
            bench.fake.startLeftoverJob(40, 0.05);
        bench.fake.openDoor();
        if (!c.doorStillOpen)
            bench.fake.closeDoor();
        connectThroughDoor(bench);

        // Nothing but status requests and real-time bytes reached it while it was in Door.
        EXPECT_FALSE(receivedBeforeReset(bench.fake.snapshot()).contains('\n'))
            << bench.fake.snapshot().lines.join(", ").toStdString();
        EXPECT_EQ(bench.fake.snapshot().resets, c.resets);
        if (c.link == Link::usb) {
            EXPECT_TRUE(bench.consoleHas(MachineControl::leftoverDoorReset));
        }
        if (c.after == After::held) {
            EXPECT_EQ(model.jobState(), JobState::paused());
            EXPECT_TRUE(model.leftoverJob());
            EXPECT_TRUE(bench.consoleHas(MachineControl::doorOpened)) << bench.consoleTexts().join("\n").toStdString();
            EXPECT_EQ(offered(model), (Offered{true, true, false}));
            for (int round = 0; round < 3; ++round) {
                bench.pass(1);
                test::pumpUntil([] { return false; }, 0.1);
            }
            EXPECT_TRUE(bench.fake.snapshot().lines.isEmpty()) << bench.fake.snapshot().lines.join(", ").toStdString();
            if (c.doorStillOpen) {
                // Resume is refused while the door is open; the laser stays held and says so.
                model.machine().resume();
                ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.received.contains('~'); }));
                bench.pass(1);
                ASSERT_TRUE(followUntil(bench, [&] { return model.jobState() == JobState::paused(); }));
                EXPECT_TRUE(bench.fake.snapshot().lines.isEmpty());
                bench.fake.closeDoor();
            }
            model.machine().resume();
            ASSERT_TRUE(followUntil(bench, [&] { return model.jobState().isIdle(); }));
            EXPECT_FALSE(model.leftoverJob());
            // Only a job seen running is called a job that ended.
            if (!c.job) {
                EXPECT_TRUE(bench.consoleHas(MachineControl::leftoverHeldEnded));
            }
            EXPECT_FALSE(bench.consoleHas(MachineControl::leftoverJobPaused));
        }
        // Once out of Door, the settings are read as at any connect.
        ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$#"); }));
        ASSERT_TRUE(test::pumpUntil([&] { return model.laserSettings() && model.laserSettings()->maxSpindle() == 1000; }));
        EXPECT_EQ(bench.fake.snapshot().resets, c.resets);
        EXPECT_EQ(linesDuringTheOldJob(bench.fake.snapshot()), QStringList());
        EXPECT_TRUE(model.jobState().isIdle());
    }
}

TEST(LeftoverJob, ALaserFoundInDoorOverWiFiIsStoppedWithOneResetAndTheRightSentence)
{
    MachineBench bench;
    QMap<QString, QString> withoutHoming = settings;
    withoutHoming.insert("22", "0");
    bench.fake.setSettings(withoutHoming);
    bench.findOverWiFi();
    bench.fake.startLeftoverJob(200, 0.05);
    bench.fake.openDoor();
    bench.fake.closeDoor();
    connectWhileWorking(bench);
    AppModel& model = bench.model;
    ASSERT_EQ(model.jobState(), JobState::paused());

    model.machine().stop();
    EXPECT_EQ(model.jobState(), JobState::idle());
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$#"); }));
    ASSERT_TRUE(test::pumpUntil([&] { return !bench.consoleTexts().filter("STOPPED").isEmpty(); }));
    // Said once the settings told that this laser can't home, and not before. The held job stood
    // still, so its reset left the laser unlocked: there is nothing to unlock, only the head to check.
    EXPECT_EQ(bench.consoleTexts().filter("STOPPED"),
              QStringList{QStringLiteral("STOPPED — laser off. Check where the head is before the next job.")});
    // The console's copy of the "$$" exchange comes back on its own turn of the event loop, so its
    // place beside the sentence says nothing; the settings themselves are what the sentence waited for.
    EXPECT_TRUE(model.laserSettings().has_value());
    EXPECT_TRUE(bench.consoleTexts().contains("$$"));
    EXPECT_FALSE(model.profile().supportsHoming);
    EXPECT_FALSE(model.alarmMessage()) << "a stop of a held job leaves GRBL unlocked";
    EXPECT_EQ(bench.fake.snapshot().resets, 1);
}

TEST(LeftoverJob, ASearchWaitingBehindADoorOrASilentLaserEndsOnEmergencyStopOrWhenTheModelGoes)
{
    for (const bool wifi : {false, true})
    for (const bool modelGoes : {false, true}) {
        SCOPED_TRACE(modelGoes ? "the model goes (Quit)" : "Emergency Stop");
        SCOPED_TRACE(wifi ? "Wi-Fi" : "USB");
        FakeGrbl fake;
        // A laser slow to answer (a lagging link, a job in the way): the probe holds its link open.
        fake.setAnswersStatus(false);
        fake.startLeftoverJob(2000, 0.05);
        const QString port = wifi ? QString() : fake.openPty();
        const quint16 tcpPort = wifi ? fake.listenTcp() : 0;
        test::ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        LaserAccess access;
        access.candidates = [port] {
            return port.isEmpty() ? LaserAccess::Candidates()
                                  : LaserAccess::Candidates{{port, SerialPort::AdapterKind::usbSerial}};
        };
        access.hotspotEndpoints = [tcpPort](const QString&) {
            return tcpPort ? std::vector<MachineDetector::Endpoint>{{QStringLiteral("127.0.0.1"), tcpPort}}
                           : std::vector<MachineDetector::Endpoint>();
        };
        access.accessError = [](const QString&) { return 0; };
        // Waits far longer than the test: only the stop can end them.
        access.detectorTiming.statusWait = 600;
        access.detectorTiming.pingTimeout = 600;
        access.detectorTiming.buildInfoTimeout = 600;
        access.detectorTiming.buildInfoSilentTimeout = 600;
        model.machine().setAccess(access);
        model.machine().connect();
        ASSERT_TRUE(test::pumpUntil([&] { return fake.snapshot().statusRequests > 0; }));
        EXPECT_FALSE(MachineControl::waitForSearches(std::chrono::milliseconds(0))) << "the probe is under way";

        if (modelGoes) {
            fixture.model.reset();
        } else {
            model.machine().stop();
            EXPECT_EQ(model.connectionState(), ConnectionState::disconnected());
            ASSERT_FALSE(model.console().empty());
            EXPECT_EQ(model.console().back().text, MachineControl::searchStopped);
        }
        // Generous for a loaded machine: the probe looks every few milliseconds.
        EXPECT_TRUE(MachineControl::waitForSearches(std::chrono::seconds(10))) << "the probe went on waiting";
        test::pumpUntil([] { return false; }, 0.2);
        // Emergency Stop reaches the laser on the probe's own link before it is let go; a search
        // that only ends (Quit) leaves a job of the laser's own alone.
        if (!modelGoes) {
            EXPECT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
        }
        EXPECT_EQ(fake.snapshot().resets, modelGoes ? 0 : 1);
        if (!modelGoes) {
            EXPECT_EQ(model.connectionState(), ConnectionState::disconnected()) << "nothing came after the stop";
        }
        if (!modelGoes && !wifi) {
            // The port is free again for the next Connect.
            GrblConnection again(GrblConnection::Serial{port, 115200});
            EXPECT_NO_THROW(again.open());
        }
    }
}


// A job the laser starts by itself after connect (from its card, or its own panel) is followed as
// one found at connect: shown with Stop and Pause, written nothing, never reset by the window.
TEST(LeftoverJob, AJobTheLaserStartsByItselfAfterConnectIsFollowed)
{
    for (const bool wifi : {false, true}) {
        SCOPED_TRACE(wifi ? "Wi-Fi" : "USB");
        MachineBench bench;
        bench.connectOver(wifi);
        AppModel& model = bench.model;
        model.setHomedThisSession(true);
        model.setDocument(test::squares(1));
        // Well after the connect's own lines, the laser reports that it is at rest.
        bench.pass(2);
        model.setStatus(std::nullopt);
        ASSERT_TRUE(test::pumpUntil([&] { return model.status().has_value(); }));
        bench.fake.startLeftoverJob(30, 0.1);
        ASSERT_TRUE(test::pumpUntil([&] { return bench.consoleHas(MachineControl::leftoverJobRunning); }));
        EXPECT_TRUE(model.leftoverJob());
        EXPECT_TRUE(model.machine().isSomethingRunning()) << "Stop is offered";
        EXPECT_EQ(model.jobState().kind, JobState::Kind::running) << "Pause is offered";

        const QStringList linesBefore = bench.fake.snapshot().lines;
        model.machine().frame(false);
        model.machine().startBurn(false);
        test::pumpUntil([] { return false; }, 0.1);
        EXPECT_EQ(bench.fake.snapshot().lines, linesBefore) << "a line was written into the laser's own job";
        ASSERT_TRUE(followUntil(bench, [&] { return bench.consoleHas(MachineControl::leftoverJobEnded); }));
        EXPECT_EQ(bench.fake.snapshot().resets, 0) << "the window reset a job it did not start";
        EXPECT_FALSE(model.leftoverJob());
    }
}

} // namespace
} // namespace kc
