/*
 * Runs MachineDetector against FakeGrbl, a simulated controller reached through a pseudo-terminal
 * or a local TCP port. The detector is entered in three ways: detect goes through serial ports and
 * speeds, detectNetwork through network endpoints, and probe examines one port at one speed. A
 * candidate counts as found by its status report or by its reply to "$I", and that reply also
 * selects the profile. The timings passed in set how long a silent candidate is waited for, so
 * each test picks them to suit what its fake answers. Snapshots of the fake then show what it was
 * sent and whether the link was closed.
 */
#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/machine/MachineDetector.h"
#include "tests/core/machine/ConnectionTesting.h"

#include <QTcpServer>
#include <chrono>
#include <future>
#include <stop_token>

using namespace kc;
using namespace kc::test;

namespace {

// Waits that return as soon as a live controller answers, generous for a loaded machine; only a
// candidate that stays silent spends them.
MachineDetector::Timing answeringTiming()
{
    MachineDetector::Timing timing;
    timing.statusWait = 5;
    timing.pingTimeout = 2;
    timing.buildInfoTimeout = 5;
    timing.buildInfoSilentTimeout = 5;
    return timing;
}

// Short waits for tests in which some candidates stay silent.
MachineDetector::Timing silentTiming()
{
    MachineDetector::Timing timing;
    // Each silent candidate costs these waits again at every speed it is tried at, so they add up
    // over a port list.
    timing.statusWait = 0.5;
    timing.pingTimeout = 0.1;
    timing.buildInfoTimeout = 5; // a status was heard: the controller is there and answers
    timing.buildInfoSilentTimeout = 0.6;
    return timing;
}

quint16 closedPort()
{
    // Listening on port 0 lets the system choose a free port. The server stops listening when it
    // goes out of scope on return, so a connection to the number returned finds nobody there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST(MachineDetector, AnEmptyPortListFindsNothingAtOnce)
{
    EXPECT_EQ(MachineDetector::detect({}, 2), std::nullopt);
}

TEST(MachineDetector, TheHotspotIsTriedOn8080Then23)
{
    // Comparing the whole list fixes the order as well as the addresses.
    EXPECT_EQ(MachineDetector::hotspotEndpoints(QStringLiteral("10.0.0.1")),
              (std::vector<MachineDetector::Endpoint>{{"10.0.0.1", 8080}, {"10.0.0.1", 23}}));
    EXPECT_EQ(MachineDetector::bauds, (std::array<int, 2>{115200, 460800}));
}

TEST(MachineDetector, RecognisesTheLaserFromItsBuildInformation)
{
    // A controller whose name matches no profile is still found; it gets the generic profile and
    // is marked as not recognised.
    struct Case {
        const char* buildName;
        bool recognised;
        QString profileId;
    };
    const Case cases[] = {
        {"DX W2 QUORVANE W2", true, MachineCatalogue::quorvaneW2().id},
        {"Kestrel Test Laser", false, MachineProfile::genericGRBL().id},
    };
    for (const Case& c : cases) {
        FakeGrbl fake;
        fake.setBuildName(QString::fromUtf8(c.buildName));
        const QString port = fake.openPty();
        const auto found = MachineDetector::detect({port}, 2, answeringTiming());
        ASSERT_TRUE(found) << c.buildName;
        EXPECT_EQ(found->port, port);
        EXPECT_EQ(found->baud, 115200);
        EXPECT_EQ(found->recognised, c.recognised) << c.buildName;
        EXPECT_EQ(found->profile.id.toStdString(), c.profileId.toStdString()) << c.buildName;
        // The reply's lines are joined by a line feed, and the closing "ok" is not part of the
        // text.
        EXPECT_EQ(found->buildInfo,
                  QStringLiteral("[VER:1.1h.20190825:%1]\n[OPT:VL,15,128]").arg(QString::fromUtf8(c.buildName)));
        // The probe closed the device: it opens again at once.
        GrblConnection again(GrblConnection::Serial{port, found->baud});
        EXPECT_NO_THROW(again.open());
        // Opening the device shows that it is free; an answered question shows that the controller
        // still works after the probe.
        EXPECT_TRUE(finishes(again.buildInfo(10)));
    }
}

TEST(MachineDetector, ADeviceAnsweringOnlyAt460800IsFoundAfterEveryPortFailedAt115200)
{
    FakeGrbl silent;
    silent.setSilent(true);
    FakeGrbl fast;
    // This fake answers at 460800, which is the second entry of the detector's speeds, so the
    // whole first round over both ports has to fail before it can be found.
    fast.setRequiredBaud(460800);
    const QString silentPort = silent.openPty();
    const QString fastPort = fast.openPty();

    const auto found = MachineDetector::detect({silentPort, fastPort}, 2, silentTiming());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->port, fastPort);
    EXPECT_EQ(found->baud, 460800);
    EXPECT_TRUE(found->buildInfo.contains("VER:"));
    // Each port was tried at 115200 before either was tried at 460800.
    EXPECT_EQ(silent.snapshot().links, 1);
    // Two ports at two speeds make four probes, so each fake is asked "$I" twice. The question is
    // put even when no status report was heard.
    EXPECT_EQ(silent.snapshot().lines.count("$I"), 2);
    EXPECT_EQ(fast.snapshot().received.count("$I\n"), 2);
}

TEST(MachineDetector, TheFirstPortThatAnswersWins)
{
    FakeGrbl first;
    FakeGrbl second;
    const QString firstPort = first.openPty();
    const QString secondPort = second.openPty();
    // The first path does not exist, so this also checks that a port that cannot be opened is
    // passed over and does not end the search.
    const auto found = MachineDetector::detect({QStringLiteral("/dev/kestrelcut-no-such-port"), firstPort, secondPort},
                                               2, answeringTiming());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->port, firstPort);
    // The raw bytes are checked, so even a lone status request to the second port would show.
    EXPECT_TRUE(second.snapshot().received.isEmpty()) << "a later port is not touched";
}

TEST(MachineDetector, TheDecisionRestsOnTheStatusReportAndTheBuildInformation)
{
    struct Case {
        const char* name;
        bool answersStatus;
        std::optional<FakeGrbl::Action> buildInfoAnswer; // none: the normal "$I" reply
        bool found;
        QString buildInfo;
    };
    // Either sign is enough: a status report alone, or a reply holding "VER:" or "Grbl". The match
    // respects case, so "[grbl 1.1f]" with no status report finds nothing. When the status was
    // heard but "$I" went unanswered, the build information is left empty.
    const Case cases[] = {
        {"status but no $I", true, FakeGrbl::Action::dropAnswer(), true, ""},
        {"$I with VER: but no status", false, std::nullopt, true, "[VER:1.1h.20190825:Kestrel Test Laser]\n[OPT:VL,15,128]"},
        {"Grbl in the reply, no profile", false, FakeGrbl::Action::reply("[Grbl 1.1f custom]\r\nok\r\n"), true,
         "[Grbl 1.1f custom]"},
        {"only lower-case grbl", false, FakeGrbl::Action::reply("[grbl 1.1f]\r\nok\r\n"), false, ""},
        {"neither", false, FakeGrbl::Action::dropAnswer(), false, ""},
    };
    for (const Case& c : cases) {
        FakeGrbl fake;
        fake.setAnswersStatus(c.answersStatus);
        if (c.buildInfoAnswer)
            fake.script(QStringLiteral("$I"), *c.buildInfoAnswer, 10);
        const QString port = fake.openPty();
        MachineDetector::Timing timing = silentTiming();
        if (c.answersStatus) {
            // The status report does come in this case, so a long limit costs no time and allows
            // for a slow machine.
            timing.statusWait = 5;
            // "$I" is never answered here: waiting for it as long as for one that comes proves
            // nothing more.
            timing.buildInfoTimeout = timing.buildInfoSilentTimeout;
        }
        // Calling probe directly limits the case to one speed; detect would go on to 460800 after
        // a failure.
        const auto found = MachineDetector::probe(port, 115200, 2, timing);
        ASSERT_EQ(found.has_value(), c.found) << c.name;
        if (!found)
            continue;
        EXPECT_EQ(found->buildInfo, c.buildInfo) << c.name;
        EXPECT_FALSE(found->recognised) << c.name;
        EXPECT_EQ(found->profile, MachineProfile::genericGRBL()) << c.name;
        EXPECT_EQ(found->baud, 115200) << c.name;
    }
}

TEST(MachineDetector, FindsTheLaserOnItsNetworkEndpoint)
{
    FakeGrbl fake;
    const quint16 port = fake.listenTcp();
    const auto found = MachineDetector::detectNetwork({{"127.0.0.1", closedPort()}, {"127.0.0.1", port}},
                                                      answeringTiming());
    ASSERT_TRUE(found);
    // A network result puts the address and port, joined by a colon, where a serial result has the
    // device path. Its baud is 115200 as well.
    EXPECT_EQ(found->port, QStringLiteral("127.0.0.1:%1").arg(port));
    EXPECT_EQ(found->baud, 115200);
    // The fake learns of the closing a little later than the probe returns, so the state is waited
    // for, not read once.
    EXPECT_TRUE(fake.waitUntil([](const auto& s) { return !s.linkOpen; })) << "the probe closed its link";

    EXPECT_EQ(MachineDetector::detectNetwork({{"127.0.0.1", closedPort()}}, answeringTiming()), std::nullopt);
}

TEST(MachineDetector, ALaserStoppedByItsDoorIsFoundByItsReportAloneAndAskedNothing)
{
    struct Case {
        const char* name;
        LinkKind link;
        bool job;
        bool doorStillOpen; // Door:1; else Door:0, closed again but not resumed
    };
    const Case cases[] = {
        {"USB, a job behind the closed door", LinkKind::pty, true, false},
        {"USB, at rest, door open", LinkKind::pty, false, true},
        {"Wi-Fi, a job behind the open door", LinkKind::tcp, true, true},
        {"Wi-Fi, at rest, door closed", LinkKind::tcp, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGrbl fake;
        // The job has to be running before the door opens, so that it is the door that stops it.
        if (c.job)
            fake.startLeftoverJob(2000, 0.05);
        fake.openDoor();
        if (!c.doorStillOpen)
            fake.closeDoor();
        // A controller in Door answers no line: a question would wait for its whole time-out.
        MachineDetector::Timing timing = answeringTiming();
        // With limits this long, a probe that sent a ping or "$I" would hang here instead of
        // passing slowly.
        timing.pingTimeout = 600;
        timing.buildInfoTimeout = 600;
        std::optional<DetectedMachine> found;
        if (c.link == LinkKind::pty) {
            found = MachineDetector::detect({fake.openPty()}, 2, timing);
        } else {
            const quint16 port = fake.listenTcp();
            found = MachineDetector::detectNetwork({{"127.0.0.1", port}}, timing);
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->buildInfo, QString());
        EXPECT_FALSE(found->recognised);
        EXPECT_EQ(found->profile, MachineProfile::genericGRBL());
        const FakeGrbl::Snapshot seen = fake.snapshot();
        // No line at all means neither a ping nor "$I" was sent. The status request does not
        // appear here because in Grbl it is a single real-time character, not a line; it is
        // counted separately below.
        EXPECT_TRUE(seen.lines.isEmpty()) << seen.lines.join(", ").toStdString();
        EXPECT_EQ(seen.resets, 0);
        EXPECT_GE(seen.statusRequests, 1);
    }
}

TEST(MachineDetector, AStopRequestEndsAProbeThatWaits)
{
    // A candidate that stays silent keeps a probe in its waits; these are long enough that only
    // the stop can end them within the test.
    MachineDetector::Timing timing;
    timing.statusWait = 600;
    timing.pingTimeout = 600;
    timing.buildInfoTimeout = 600;
    timing.buildInfoSilentTimeout = 600;
    struct Case {
        const char* name;
        LinkKind link;
    };
    for (const Case& c : {Case{"USB", LinkKind::pty}, Case{"Wi-Fi", LinkKind::tcp}}) {
        SCOPED_TRACE(c.name);
        FakeGrbl fake;
        fake.setAnswersStatus(false);
        const QString port = c.link == LinkKind::pty ? fake.openPty() : QString();
        const quint16 tcpPort = c.link == LinkKind::tcp ? fake.listenTcp() : 0;
        std::stop_source stop;
        // The task uses the fake, the timing and the stop source by reference. The future is
        // declared after them and so is destroyed first, and the destructor of a future from
        // std::async waits for the task, so the task cannot outlive what it uses, even when an
        // assertion leaves the test early.
        std::future<std::optional<DetectedMachine>> probing = std::async(std::launch::async, [&, link = c.link] {
            if (link == LinkKind::pty)
                return MachineDetector::detect({port}, 2, timing, stop.get_token());
            return MachineDetector::detectNetwork({{"127.0.0.1", tcpPort}}, timing, stop.get_token());
        });
        // Waiting for the first status request makes sure that the probe is already in its waits
        // when the stop arrives; an earlier stop would test something else.
        const bool asked = fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.statusRequests > 0; });
        // The stop is requested before the result of the wait is checked, and whatever that result
        // is: without it the future would hold the test for the full time-outs.
        stop.request_stop();
        EXPECT_TRUE(asked);
        // Generous for a loaded machine: the probe looks every few milliseconds.
        ASSERT_EQ(probing.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the probe went on waiting";
        EXPECT_EQ(probing.get(), std::nullopt);
        // The probe closed its link.
        if (c.link == LinkKind::pty) {
            GrblConnection again(GrblConnection::Serial{port, 115200});
            EXPECT_NO_THROW(again.open());
        } else {
            EXPECT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return !seen.linkOpen; }));
        }
    }
}
