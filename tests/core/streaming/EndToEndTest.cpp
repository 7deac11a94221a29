// The road of a burn over USB: a design becomes G-code, detection finds the controller behind a
// real pseudo-terminal, and the job streams with character counting.
#include "StreamTesting.h"

#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/machine/MachineDetector.h"
#include "LaserCore/machine/ProfileFitting.h"
#include "tests/core/gcode/GCodeFixtures.h"

using namespace kc;
using namespace kc::test;

namespace {

// Three boxes on a line cut, and a filled band under them.
Document design()
{
    using namespace kc::fixtures;
    const Layer cut = makeLayer(QStringLiteral("Cut"), LayerMode::line, 80, 600);
    Layer engrave = makeLayer(QStringLiteral("Engrave"), LayerMode::fill, 40, 3000);
    engrave.lineInterval = 0.5;
    Document document;
    document.layers = {cut, engrave};
    document.items = {rectangleItem(QStringLiteral("A"), cut, 10, 10, 30, 30),
                      rectangleItem(QStringLiteral("B"), cut, 40, 10, 60, 30),
                      rectangleItem(QStringLiteral("C"), cut, 70, 10, 90, 30),
                      rectangleItem(QStringLiteral("Band"), engrave, 10, 40, 90, 60)};
    return document;
}

MachineDetector::Timing detectionTiming()
{
    MachineDetector::Timing timing;
    timing.statusWait = 0.5;
    timing.pingTimeout = 0.1;
    timing.buildInfoTimeout = 5;
    timing.buildInfoSilentTimeout = 0.6;
    return timing;
}

} // namespace

class EndToEnd : public ::testing::TestWithParam<int> {};

TEST_P(EndToEnd, ADesignIsFoundGeneratedAndStreamedWithinTheReceiveBuffer)
{
    const int onlyBaud = GetParam();
    FakeGrbl fake;
    fake.setRequiredBaud(onlyBaud);
    // A planner that takes a moment per line, so that the receive buffer fills up.
    fake.setLineDelay(0.002);
    const QString port = fake.openPty();

    const auto found = MachineDetector::detect({port}, 2, detectionTiming());
    ASSERT_TRUE(found) << "the controller was not found";
    EXPECT_EQ(found->baud, onlyBaud == 0 ? 115200 : onlyBaud);

    auto connection = GrblConnection::forEndpoint(found->port, found->baud);
    connection->open();
    ASSERT_TRUE(finishes(connection->buildInfo(10)));
    auto settings = connection->settings(10);
    ASSERT_TRUE(finishes(settings));
    const MachineProfile profile = ProfileFitting::applying(found->profile, settings.result());
    const GeneratedJob job = GCodeGenerator(profile).generate(design());
    const GCodeLines prepared = GrblStreamer::prepared(job.lines);
    ASSERT_GT(prepared.size(), 100u);
    const qint64 total = static_cast<qint64>(prepared.size());

    ProgressRecorder progress;
    EXPECT_NO_THROW(GrblStreamer::stream(*connection, job.lines, std::nullopt, progress.callback()));

    const auto record = fake.snapshot();
    ASSERT_GE(record.lines.size(), prepared.size());
    EXPECT_EQ(record.lines.mid(record.lines.size() - total), toStrings(prepared));
    EXPECT_LE(record.maxInFlight, connection->rxBufferSize() - 1) << "the receive buffer was overrun";
    EXPECT_GT(record.maxInFlight, 64) << "several lines were in flight at once";
    EXPECT_EQ(record.overflowBytes, 0);
    EXPECT_EQ(record.resets, 0);
    const auto calls = progress.calls();
    ASSERT_EQ(calls.size(), prepared.size()) << "one progress call per line";
    EXPECT_EQ(calls.back(), std::make_pair(total, total));
}

INSTANTIATE_TEST_SUITE_P(Speeds, EndToEnd, ::testing::Values(0, 460800),
                         [](const auto& info) { return info.param == 0 ? "AnySpeed" : "Only460800"; });
