// Streams a 10 000-line raster job to the fake controller over a pseudo-terminal, paced like a
// 115200-baud serial link with a 128-byte receive buffer, and prints how much of the link the
// stream kept busy. Character counting should keep the controller's buffer topped up so that
// the link never idles: the goal is at least 97 % of the 11 520 bytes/s the link carries.
//
// A plain timed program rather than a Google Benchmark: one run takes about 14 s of wall time,
// set by the link's speed, and is not worth repeating.
#include "LaserCore/base/NumberText.h"
#include "LaserCore/gcode/GCodeLines.h"
#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblStreamer.h"
#include "tests/support/FakeGrbl.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <string>

using namespace kc;

namespace {

constexpr int lineCount = 10'000;
constexpr int receiveBuffer = 128;

// Raster rows as the image pass writes them: power runs along X, about 15 bytes a line.
GCodeLines rasterJob()
{
    GCodeLines job;
    job.reserve(lineCount, lineCount * 17);
    std::uint32_t seed = 12345;
    for (int i = 0; i < lineCount; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double x = 10 + (i % 500) * 0.173 + (seed % 1000) / 1000.0;
        const int power = static_cast<int>((seed >> 12) % 1001) * ((seed >> 8) % 3 == 0 ? 0 : 1);
        job.append("G1 X" + NumberText::fixed(x, 3) + " S" + std::to_string(power));
    }
    return job;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const GCodeLines job = rasterJob();
    const auto bytes = static_cast<double>(GrblStreamer::prepared(job).byteCount());

    test::FakeGrbl fake;
    fake.setRxBufferSize(receiveBuffer);
    fake.setOptions(QStringLiteral("VL,15,%1").arg(receiveBuffer));
    fake.setReadPace(test::FakeGrbl::bytesPerSecondAt115200);
    GrblConnection connection(GrblConnection::Serial{fake.openPty(), 115200});
    connection.open();
    connection.buildInfo(10).waitForFinished();

    const auto start = std::chrono::steady_clock::now();
    try {
        GrblStreamer::stream(connection, job, GrblStreamMode::buffered());
    } catch (const std::exception& error) {
        std::printf("stream failed: %s\n", error.what());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const auto record = fake.snapshot();
    const double rate = bytes / seconds;
    const double utilisation = rate / test::FakeGrbl::bytesPerSecondAt115200;
    std::printf("streamed %d lines (%.0f bytes) in %.2f s\n", lineCount, bytes, seconds);
    std::printf("throughput %.0f bytes/s of %d; link utilisation %.1f %% (goal at least 97 %%)\n", rate,
                test::FakeGrbl::bytesPerSecondAt115200, utilisation * 100);
    // The controller answers each line as soon as it has read it, so the bytes it holds unanswered
    // stay small; the rest of the window waits on the link itself.
    std::printf("receive buffer %d bytes; the controller held at most %d bytes unanswered; %d bytes overflowed\n",
                connection.rxBufferSize(), record.maxInFlight, record.overflowBytes);
    const bool complete = record.lines.size() >= lineCount && record.overflowBytes == 0;
    if (!complete)
        std::printf("the controller did not receive the whole job intact\n");
    return complete ? 0 : 1;
}
