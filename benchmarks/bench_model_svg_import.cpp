// Importing a large SVG file into the design the way the user does (a file opened or dropped):
// a generated 10 MB file of 50 000 curved paths in five paints, some of them overlapping, read
// and parsed on a worker while the UI thread runs its event loop.
//
// Reports the time from asking for the import until its items are in the design, and the longest
// the UI thread went without running a 5 ms timer meanwhile (`longestStallMs`): the window stays
// responsive while that stays in the tens of milliseconds, whatever the file's size. Placing the
// parsed parts (one document assignment) is the only part that runs on the UI thread.
#include "app/model/core/AppModel.h"
#include "app/model/editing/SVGImportQueue.h"
#include "tests/support/ModelFixture.h"

#include "SeededNumbers.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

using kc::bench::decimal;
using kc::bench::Numbers;

QByteArray curvedPaths(int paths)
{
    Numbers random;
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="600mm" height="400mm" viewBox="0 0 24000 16000">
<style><![CDATA[
.c0{fill:#1a1a1a} .c1{fill:#d40000;stroke:none;fill-rule:evenodd} .c2{fill:none;stroke:#0044aa}
.c3{fill:#808080} .c4{fill:#ffffff;stroke:#00aa44}
]]></style>
)";
    text.reserve(std::size_t(paths) * 210 + 512);
    for (int i = 0; i < paths; ++i) {
        const double x = random.next(0, 23900);
        const double y = random.next(0, 15900);
        text += "<path class=\"c" + std::to_string(i % 5) + "\" transform=\"translate(" + decimal(x) + ' '
              + decimal(y) + ")\" d=\"M0 0 C" + decimal(random.next(5, 15)) + ' ' + decimal(random.next(10, 30))
              + ' ' + decimal(random.next(25, 35)) + ' ' + decimal(random.next(10, 30)) + " 40 0 S"
              + decimal(random.next(55, 65)) + ' ' + decimal(random.next(-30, -10)) + " 80 0 Q"
              + decimal(random.next(30, 50)) + ' ' + decimal(random.next(50, 70)) + " 0 40 T"
              + decimal(random.next(-10, 10)) + ' ' + decimal(random.next(5, 15)) + " Z\"/>\n";
    }
    text += "</svg>\n";
    return QByteArray::fromStdString(text);
}

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
};

void importThroughTheQueue(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("paths.svg"));
    const QByteArray bytes = curvedPaths(int(state.range(0)));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("could not write the drawing");
            return;
        }
    }

    double longestStall = 0;
    std::size_t items = 0;
    for (auto _ : state) {
        Model made;
        kc::SVGImportQueue& queue = kc::SVGImportQueue::of(made.model);
        QEventLoop loop;
        QObject::connect(&queue, &kc::SVGImportQueue::drained, &loop, &QEventLoop::quit);
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        tick.start(5ms);
        sinceTick.start();
        queue.add(path);
        loop.exec();
        tick.stop();
        items = made.model.document().items.size();
    }
    if (items == 0)
        state.SkipWithError("nothing was placed");
    state.counters["fileMB"] = double(bytes.size()) / 1e6;
    state.counters["items"] = double(items);
    state.counters["longestStallMs"] = longestStall;
}

} // namespace

BENCHMARK(importThroughTheQueue)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
