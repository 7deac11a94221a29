/*
 * Exercises the search for a laser, the handshake and the ways both can fail, with a fake
 * controller behind a pseudo-terminal or a TCP port. A search probes the serial ports and the
 * network, pauses and tries again; once a probe finds something, the model opens its own
 * connection, asks its questions and adopts a profile. Tests replace parts of LaserAccess before
 * calling connect(), because the search works with what was set by then. Time is driven by hand
 * through the link clock and the sleeper, so timeouts and pauses take no real waiting.
 */
#include "LaserCore/profiles/MachineCatalogue.h"
#include "tests/model/machine/MachineBench.h"

#include <QMap>

#include <cerrno>
#include <mutex>

namespace kc {
namespace {

using test::FakeGrbl;
using test::MachineBench;
using Kind = SerialPort::AdapterKind;

const QString generic = MachineProfile::genericGRBL().displayName;

// The probe's findings on `port`, as a controller that answered "$I" (or did not) leaves them.
auto probeFound(const QString& port, bool answeredBuildInfo)
{
    // The port and the flag are captured by value, since the returned function runs long after
    // this one has returned. It ignores the ports and the timeout it is given and reports its
    // finding without talking to the controller.
    return [port, answeredBuildInfo](const QStringList&, double) {
        DetectedMachine found;
        found.port = port;
        found.buildInfo = answeredBuildInfo ? QStringLiteral("[VER:1.1h:Kestrel Test Laser]") : QString();
        found.profile = MachineProfile::genericGRBL();
        return std::optional<DetectedMachine>(found);
    };
}

TEST(Connect, OverAPseudoTerminalTheHandshakeRunsInOrderAndTheLaserIsAdopted)
{
    MachineBench bench;
    // In Grbl, 30 is the maximum spindle value, 32 is laser mode, and 130 and 131 are the travel
    // in X and Y. These values come back below as a maximum of 1000, one warning and a width of
    // 300.
    bench.fake.setSettings({{"30", "1000"}, {"32", "0"}, {"130", "300"}, {"131", "180"}});
    const QString path = bench.fake.openPty();
    bench.searchPty(path);
    bench.connect();

    // The probe's own handshake, then the model's on its own connection.
    const QStringList lines = bench.fake.snapshot().lines;
    // The probe is content with "$I", while the model goes on to read the settings with "$$" and
    // the offsets with "$#". The empty lines open each of the two handshakes.
    EXPECT_EQ(lines, QStringList({"", "$I", "", "$I", "$$", "$#"}));
    EXPECT_EQ(bench.fake.ptyLineSettings()->baud, 115200);

    AppModel& model = bench.model;
    EXPECT_EQ(model.portPath(), path);
    // The fake's build name matches no known laser, so the generic profile is used, with its bed
    // size taken from the controller's own settings.
    EXPECT_FALSE(model.recognised());
    EXPECT_EQ(model.profile().displayName, generic);
    EXPECT_EQ(model.profile().workWidth, 300);
    EXPECT_EQ(model.laserSettings()->maxSpindle(), 1000);
    // The single warning stems from setting 32 being 0, and its fix is the command that switches
    // laser mode on.
    ASSERT_EQ(model.setupWarnings().size(), 1);
    EXPECT_EQ(model.setupWarnings().front().fix, QStringLiteral("$32=1"));
    EXPECT_TRUE(model.laserBuildInfo()->contains("Kestrel Test Laser"));
    EXPECT_TRUE(bench.consoleHas("Connected: " + generic + " on " + path));
    EXPECT_EQ(bench.reports->events(), std::vector<LaserReport::Event>{LaserReport::Event::connected});
    // A USB link is never given up for silence while idle, and is polled.
    EXPECT_EQ(model.connection()->silenceLimit(), 0);
    // More than three requests show that the polling repeats, not just that one status was asked
    // for when connecting.
    EXPECT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.statusRequests > 3; }));
}

TEST(Connect, ALaserAnsweringOnlyAt460800IsAnnouncedWithItsRate)
{
    MachineBench bench;
    // The fake answers at this rate only, so the search has to get past the usual 115200 before it
    // finds the laser. A rate other than the usual one is added to the console message.
    bench.fake.setRequiredBaud(460800);
    // access holds a copy, so a change takes effect only once setAccess() has handed it back.
    LaserAccess access = bench.machine().access();
    access.detectorTiming = test::silentTiming();
    bench.machine().setAccess(access);
    const QString path = bench.fake.openPty();
    bench.searchPty(path);
    bench.connect();
    EXPECT_TRUE(bench.consoleHas("Connected: " + generic + " on " + path + " at 460800 baud"));
    EXPECT_EQ(bench.fake.ptyLineSettings()->baud, 460800);
}

TEST(Connect, TheAccessPointIsReachedOverTcpAndWatchedForSilence)
{
    MachineBench bench;
    const quint16 port = bench.fake.listenTcp();
    LaserAccess access = bench.machine().access();
    // Checks which address the search asks for and then sends it to the fake's port on this
    // computer, so the test needs no real access point.
    access.hotspotEndpoints = [port](const QString& address) {
        EXPECT_EQ(address, MachineDetector::defaultHotspotAddress);
        return std::vector<MachineDetector::Endpoint>{{QStringLiteral("127.0.0.1"), port}};
    };
    bench.machine().setAccess(access);
    bench.connect();

    const QString endpoint = "127.0.0.1:" + QString::number(port);
    EXPECT_EQ(bench.model.portPath(), endpoint);
    EXPECT_TRUE(bench.model.connection()->isNetwork());
    // A network link may go silent without the other end ever closing it, so it has a limit of 10,
    // where the USB link above has 0 for none.
    EXPECT_EQ(bench.model.connection()->silenceLimit(), 10);
    EXPECT_TRUE(bench.consoleHas("Connected: " + generic + " on " + endpoint));
}

TEST(Connect, TheProfileIsTheRecognisedOneElseThePickedOneElseTheGenericOne)
{
    // Serves as the user's pick in two of the cases. The first shows that a recognised laser wins
    // over it, the second that it is used when the build name tells nothing.
    const QString picked = MachineCatalogue::atomstackA5Pro().id;
    struct Case {
        const char* name;
        QString buildName;
        std::optional<QString> chosen;
        QString profile;
        bool recognised;
    };
    const Case cases[] = {
        {"recognised", "ACMER S2", picked, MachineCatalogue::acmerS2().id, true},
        {"picked", "Kestrel Test Laser", picked, picked, false},
        {"a pick that is not known", "Kestrel Test Laser", QStringLiteral("no-such-laser"),
         MachineProfile::genericGRBL().id, false},
        {"generic", "Kestrel Test Laser", std::nullopt, MachineProfile::genericGRBL().id, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        MachineBench bench;
        // The build name and the pick have to be set before connecting, since the profile is
        // chosen during the handshake.
        bench.fake.setBuildName(item.buildName);
        bench.model.setChosenLaserID(item.chosen);
        bench.connectPty();
        EXPECT_EQ(bench.model.profile().id, item.profile);
        EXPECT_EQ(bench.model.recognised(), item.recognised);
    }
}

TEST(Connect, SettingsThatDoNotArriveFailAControllerThatNamedItselfOnly)
{
    struct Case {
        const char* name;
        bool buildInfo;
        ConnectionState state;
    };
    // The same missing answer has two outcomes. A controller that gave its build information is
    // expected to answer "$$" as well, so its silence is a failure; one that said nothing about
    // itself is accepted without settings.
    const Case cases[] = {
        {"named itself", true, ConnectionState::failed(QStringLiteral("The laser didn't answer $$."))},
        {"said nothing about itself", false, ConnectionState::connected()},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        MachineBench bench;
        const QString path = bench.fake.openPty();
        LaserAccess access = bench.machine().access();
        access.detect = probeFound(path, item.buildInfo);
        bench.machine().setAccess(access);
        bench.fake.script("$$", FakeGrbl::Action::dropAnswer());
        bench.machine().connect();
        // The clock may be moved only after the question has arrived. Moved earlier, the 6.5 s
        // would pass before the wait for the answer had begun, and the wait would not end.
        ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$$"); }));
        bench.linkClock.advanceSeconds(6.5);
        ASSERT_TRUE(test::pumpUntil(
            [&] { return bench.model.connectionState().kind != ConnectionState::Kind::searching; }));

        EXPECT_EQ(bench.model.connectionState(), item.state);
        if (item.buildInfo) {
            EXPECT_FALSE(bench.model.connection());
        } else {
            // The settings are present but empty, and with nothing to judge there are no warnings
            // either.
            EXPECT_EQ(bench.model.laserSettings(), GrblSettings());
            EXPECT_TRUE(bench.model.setupWarnings().isEmpty());
        }
    }
}

// The laser's door opens during the handshake: its "[MSG:Check Door]" ends the question it was asked
// at once, nothing more is written into the door's stop, and the connect says the door was opened
// rather than that the laser didn't answer.
TEST(Connect, ADoorOpenedDuringTheHandshakeIsSaid)
{
    for (const char* question : {"$I", "$$"}) {
        SCOPED_TRACE(question);
        MachineBench bench;
        const QString path = bench.fake.openPty();
        LaserAccess access = bench.machine().access();
        // This probe doesn't talk to the fake, so the scripted door opens on the model's own
        // question and not during the search.
        access.detect = probeFound(path, true);
        bench.machine().setAccess(access);
        bench.fake.script(QString::fromLatin1(question), FakeGrbl::Action::openDoor());
        bench.machine().connect();
        ASSERT_TRUE(test::pumpUntil(
            [&] { return bench.model.connectionState().kind != ConnectionState::Kind::searching; }));

        EXPECT_EQ(bench.model.connectionState(), ConnectionState::failed(MachineControl::connectDoorOpened));
        EXPECT_FALSE(bench.model.connection());
        const QStringList lines = bench.fake.snapshot().lines;
        // Takes the lines that follow the question. After "$I" there must be no "$$", and after
        // "$$" no "$#".
        EXPECT_EQ(lines.mid(lines.indexOf(QString::fromLatin1(question)) + 1), QStringList())
            << "a line was written into the door's stop";
    }
}

TEST(Connect, PortsNamedInTheEnvironmentAreOfferedAfterTheSystemsOwnEachOnce)
{
    // The order matters to the comparison: the system's own ports keep their places, and extra
    // ones are appended after them.
    const LaserAccess::Candidates listed{{"/dev/ttyUSB0", Kind::usbSerial}, {"/dev/ttyACM0", Kind::usbModem}};
    struct Case {
        const char* name;
        QString extra;
        LaserAccess::Candidates expected;
    };
    // The list is split at colons. In "/dev/pts/4::/dev/ttyAMA0" the empty part between the two
    // colons is skipped, and the other two are added as USB serial adapters. A port already listed
    // is not added again and keeps the kind it had.
    const Case cases[] = {
        {"none", QString(), listed},
        {"a fake laser and an adapter outside ttyUSB and ttyACM", "/dev/pts/4::/dev/ttyAMA0",
         listed + LaserAccess::Candidates{{"/dev/pts/4", Kind::usbSerial}, {"/dev/ttyAMA0", Kind::usbSerial}}},
        {"one the system lists already", "/dev/ttyACM0", listed},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(LaserAccess::withExtraPorts(listed, item.extra), item.expected);
    }
}

TEST(Connect, TheAccessPointsAddressIsAPreference)
{
    test::ModelFixture fixture;
    EXPECT_EQ(LaserAccess::hotspotAddress(fixture.defaults), MachineDetector::defaultHotspotAddress);
    // The spaces around the address are deliberate: they must be trimmed, or the address could not
    // be used to connect.
    fixture.defaults.setString(QStringLiteral("hotspotAddress"), QStringLiteral(" 10.0.0.7 "));
    EXPECT_EQ(LaserAccess::hotspotAddress(fixture.defaults), QStringLiteral("10.0.0.7"));
}

TEST(Connect, ALinkThatCannotBeOpenedFailsWithTheTransportsSentence)
{
    MachineBench bench;
    bench.searchPty(QStringLiteral("/dev/kestrelcut-no-such-port"));
    LaserAccess access = bench.machine().access();
    // Claims to have found a laser on the port, so that the search succeeds and the failure comes
    // from opening the link afterwards.
    access.detect = [](const QStringList& ports, double) {
        DetectedMachine found;
        found.port = ports.front();
        return std::optional<DetectedMachine>(found);
    };
    bench.machine().setAccess(access);
    bench.machine().connect();
    ASSERT_TRUE(
        test::pumpUntil([&] { return bench.model.connectionState().kind != ConnectionState::Kind::searching; }));
    EXPECT_EQ(bench.model.connectionState().kind, ConnectionState::Kind::failed);
    // Only the start of the sentence is compared; what follows it is left open.
    EXPECT_TRUE(bench.model.connectionState().message.startsWith("Couldn't open /dev/kestrelcut-no-such-port"));
    EXPECT_FALSE(bench.model.connection());
}

// The probes of one search, as the search asked for them.
struct RecordedProbes {
    // Held by both probes while they write and by serial() while it counts, so the test can ask
    // for the count while a search is still running.
    std::mutex mutex;
    std::vector<double> serialTimeouts;
    int networkProbes = 0;

    int serial()
    {
        const std::lock_guard lock(mutex);
        return int(serialTimeouts.size());
    }
};

// Builds a search that finds nothing but records what it was asked. The functions share ownership
// of the record, so it stays alive as long as the access that holds them.
LaserAccess silentSearch(LaserAccess access, const std::shared_ptr<RecordedProbes>& probes,
                         LaserAccess::Candidates candidates)
{
    access.candidates = [candidates] { return candidates; };
    access.detect = [probes](const QStringList&, double timeout) {
        const std::lock_guard lock(probes->mutex);
        probes->serialTimeouts.push_back(timeout);
        // An empty result means that nothing was found, which makes the search go on to its next
        // attempt.
        return std::optional<DetectedMachine>();
    };
    access.detectNetwork = [probes](const std::vector<MachineDetector::Endpoint>&) {
        const std::lock_guard lock(probes->mutex);
        ++probes->networkProbes;
        return std::optional<DetectedMachine>();
    };
    return access;
}

// The sequence is attempt, pause, attempt, pause, attempt, failure. The serial timeout grows from
// 2 to 4 after the first attempt, and the network is probed once in each of the three.
TEST(Connect, ALaserThatIsNotThereCostsThreeAttemptsAndTwoPauses)
{
    MachineBench bench;
    auto probes = std::make_shared<RecordedProbes>();
    bench.machine().setAccess(silentSearch(bench.machine().access(), probes, {}));

    bench.machine().connect();
    bench.machine().connect(); // a second press while searching starts nothing
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Exactly one sleeper also shows that the second press did not start a search of its own
        // beside the first.
        ASSERT_TRUE(test::pumpUntil([&] { return bench.sleeper->sleeping() == 1; }));
        EXPECT_EQ(probes->serial(), attempt);
        // A pause lasts 1.5 s: after 1.4 s the number of probes must be unchanged, and the last
        // 0.1 s releases the next attempt.
        bench.sleeper->advance(1.4);
        test::pumpPosted();
        EXPECT_EQ(probes->serial(), attempt);
        bench.sleeper->advance(0.1);
    }
    ASSERT_TRUE(test::pumpUntil([&] { return bench.model.connectionState().kind == ConnectionState::Kind::failed; }));
    EXPECT_EQ(probes->serialTimeouts, (std::vector<double>{2, 4, 4}));
    EXPECT_EQ(probes->networkProbes, 3);
    // The third attempt is the last, so no pause may be left waiting after it.
    EXPECT_EQ(bench.sleeper->sleeping(), 0);
}

TEST(Connect, GivingUpSaysWhyByTheKindOfAdapterPluggedIn)
{
    const QString pluggedIn = QStringLiteral(
        "The laser is plugged in but didn't answer. If another Kestrelcut window, LightBurn, Etchmoor or LaserGRBL is "
        "connected to it, disconnect or quit that app (Ctrl+Q): only one app can talk to the laser at a time. "
        "Otherwise switch the laser off and on, then click Connect.");
    const QString notFound = QStringLiteral(
        "No laser found. Check the USB cable (or join the laser's Wi-Fi) and that the laser is switched on. On a "
        "laptop with only USB-C ports, a USB-C to USB-C cable sometimes isn't seen: try a USB-C to USB-A adapter or "
        "a USB hub.");
    const QString dialout = QStringLiteral(
        "Couldn't open /dev/ttyUSB0: Permission denied. Add yourself to the “dialout” group (sudo usermod -aG "
        "dialout $USER), then log out and back in.");
    struct Case {
        const char* name;
        LaserAccess::Candidates candidates;
        // An errno value, with 0 for a port that may be opened. EACCES stands for missing
        // permission and has to win over the advice for an adapter that is plugged in but silent.
        int accessError;
        QString failure;
        QStringList reportedPorts; // empty: no report
    };
    // A USB modem alone still counts as no laser found, though its port is reported. One serial
    // adapter beside it is enough to change the advice to a laser that is plugged in but silent.
    const Case cases[] = {
        {"nothing plugged in", {}, 0, notFound, {}},
        {"a USB modem only", {{"/dev/ttyACM0", Kind::usbModem}}, 0, notFound, {"ttyACM0"}},
        {"a USB serial adapter", {{"/dev/ttyACM0", Kind::usbModem}, {"/dev/ttyUSB0", Kind::usbSerial}}, 0, pluggedIn,
         {"ttyACM0", "ttyUSB0"}},
        {"a Silicon Labs adapter", {{"/dev/ttyUSB3", Kind::siliconLabs}}, 0, pluggedIn, {"ttyUSB3"}},
        {"not in the dialout group", {{"/dev/ttyUSB0", Kind::usbSerial}}, EACCES, dialout, {"ttyUSB0"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        MachineBench bench;
        auto probes = std::make_shared<RecordedProbes>();
        LaserAccess access = silentSearch(bench.machine().access(), probes, item.candidates);
        // Copies the number into the function instead of referring to the loop's item.
        access.accessError = [error = item.accessError](const QString&) { return error; };
        bench.machine().setAccess(access);

        bench.machine().connect();
        const auto searching = [&] { return bench.model.connectionState().kind == ConnectionState::Kind::searching; };
        while (searching()) {
            // The second condition is needed for the last attempt, which ends in failure without
            // another pause. Waiting for a sleeper alone would then never succeed.
            ASSERT_TRUE(test::pumpUntil([&] { return bench.sleeper->sleeping() == 1 || !searching(); }));
            bench.sleeper->advance(1.5);
        }
        EXPECT_EQ(bench.model.connectionState(), ConnectionState::failed(item.failure));
        // With no port there is nothing to report. Otherwise exactly one report is posted for the
        // whole search, not one for each attempt.
        if (item.reportedPorts.isEmpty()) {
            EXPECT_TRUE(bench.reports->posted.empty());
        } else {
            ASSERT_EQ(bench.reports->posted.size(), 1u);
            const LaserReport& report = bench.reports->posted.front();
            EXPECT_EQ(report.event, LaserReport::Event::noAnswer);
            // The ports are reported by their bare names, without the leading "/dev/".
            EXPECT_EQ(report.ports, item.reportedPorts);
            // Nothing answered, so the fields that describe a laser have to stay empty.
            EXPECT_EQ(report.firmware, std::nullopt);
            EXPECT_TRUE(report.settings.isEmpty());
            EXPECT_EQ(report.profile, std::nullopt);
            EXPECT_EQ(report.link, std::nullopt);
        }
    }
}

TEST(Connect, ConnectingAgainWhileAJobRunsStopsTheOldLaserBeforeLettingItGo)
{
    MachineBench bench;
    bench.connectPty();
    bench.model.setHomedThisSession(true);
    bench.model.setDocument(test::squares(3));
    // Keeps the first lines unanswered, so the job is certain to be running when the second
    // connect() comes.
    bench.fake.holdAnswers(true);
    bench.machine().startBurn(false);
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.inFlight > 0; }));
    // Keeps the old connection alive after the model has let go of it, so that its state can still
    // be checked.
    const std::shared_ptr<GrblConnection> old = bench.model.connection();

    FakeGrbl other;
    // Points the search at the second fake, while the first one still holds the running job.
    bench.searchPty(other.openPty());
    bench.machine().connect();

    // The old controller was reset, then its link closed; nothing reaches it any more.
    EXPECT_FALSE(old->isConnected());
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
    const FakeGrbl::Snapshot stopped = bench.fake.snapshot();
    // 0x18 is Grbl's soft reset. As the last byte received, it shows that no further line of the
    // job followed it.
    EXPECT_EQ(stopped.received.back(), '\x18');
    ASSERT_TRUE(test::pumpUntil([&] { return bench.model.connectionState() == ConnectionState::connected(); }));
    EXPECT_NE(bench.model.connection(), old);
    // The stopped job has to end cleanly too: the model becomes idle on the new link, and being
    // cut off this way leaves no error.
    EXPECT_TRUE(bench.waitUntilIdle());
    EXPECT_FALSE(bench.model.lastError());
    // Compared again after the new link is up, so neither the old job nor the new handshake has
    // written to the old controller.
    EXPECT_EQ(bench.fake.snapshot().received, stopped.received);
    EXPECT_TRUE(bench.consoleHas(MachineControl::resetBeforeDisconnect));
}

} // namespace
} // namespace kc
