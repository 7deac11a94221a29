// Connecting to a laser that is still working through a job an earlier link sent (the program was
// closed or lost the link mid-burn): its answers to the old lines must not be taken for the
// handshake's.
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

} // namespace
} // namespace kc
