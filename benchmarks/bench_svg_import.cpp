// SVG import of a large drawing: a generated 5 MB file of 20 000 paths with curves, arcs,
// transforms and a style sheet (about 2 million points after flattening), and the time a hostile
// file takes to run into the import's budgets. Reports the peak memory one import adds.
//
// Also the time to import 5 000, 10 000 and 20 000 random closed scribbles of 25 points that
// overlap each other in one fill colour, every one crossing itself: the worst case of uniting
// same-coloured fills. Such a drawing is either imported or refused as too complex; the figure
// says which (`refused`).
//
// And a line of 2.25 million dashes (about 9 million points of the budget of 10 million): the
// time to import it, and how long the import runs on after a stop requested 50, 500, 1 000 or
// 1 500 ms into it (`stopToEndMs`, well under half a second wherever the import is).
#include "LaserCore/base/UserError.h"
#include "LaserCore/svg/SVGImporter.h"

#include "GoalReporter.h"
#include "PeakMemory.h"
#include "SeededNumbers.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <stop_token>
#include <string>
#include <thread>

namespace {

using kc::bench::decimal;
using kc::bench::memoryKB;
using kc::bench::Numbers;
using kc::bench::resetPeak;

QByteArray largeDrawing(int paths)
{
    Numbers random;
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="600mm" height="400mm" viewBox="0 0 24000 16000">
<style><![CDATA[
.c0{fill:#1a1a1a} .c1{fill:#d40000;stroke:none} .c2{fill:none;stroke:#0044aa}
.c3{fill:#808080} .c4{fill:#ffffff;stroke:#00aa44}
]]></style>
)";
    text.reserve(std::size_t(paths) * 260 + 512);
    for (int i = 0; i < paths; ++i) {
        const double x = random.next(0, 23900);
        const double y = random.next(0, 15900);
        text += "<path id=\"path" + std::to_string(i) + "\" class=\"c" + std::to_string(i % 5) + "\" style=\"stroke-width:0.2646\" transform=\"translate(" + decimal(x) + ' ' + decimal(y)
              + ") rotate(" + decimal(random.next(0, 360)) + ")\" d=\"M0 0 C" + decimal(random.next(5, 15)) + ' '
              + decimal(random.next(10, 30)) + ' ' + decimal(random.next(25, 35)) + ' ' + decimal(random.next(10, 30))
              + " 40 0 S" + decimal(random.next(55, 65)) + ' ' + decimal(random.next(-30, -10)) + " 80 0 A"
              + decimal(random.next(15, 25)) + ' ' + decimal(random.next(10, 20)) + " 0 0 1 80 40 Q"
              + decimal(random.next(30, 50)) + ' ' + decimal(random.next(50, 70)) + " 0 40 T"
              + decimal(random.next(-10, 10)) + ' ' + decimal(random.next(5, 15)) + " Z\"/>\n";
    }
    text += "</svg>\n";
    return QByteArray::fromStdString(text);
}

void importLargeDrawing(benchmark::State& state)
{
    const QByteArray bytes = largeDrawing(int(state.range(0)));
    // The first import of the process measures the memory it adds on top of what the process
    // holds (the benchmark library calls this function more than once).
    static long peakAddedKB = -1;
    if (peakAddedKB < 0) {
        const long before = memoryKB("VmRSS:");
        resetPeak();
        {
            const kc::SVGImporter::Result result = kc::SVGImporter::importSVG(bytes);
            benchmark::DoNotOptimize(result.paths.data());
        }
        peakAddedKB = memoryKB("VmHWM:") - before;
    }

    std::size_t points = 0;
    std::size_t parts = 0;
    for (auto _ : state) {
        const kc::SVGImporter::Result result = kc::SVGImporter::importSVG(bytes);
        points = 0;
        for (const kc::Polyline& outline : result.paths)
            points += outline.points.size();
        parts = result.parts.size();
        benchmark::DoNotOptimize(result.paths.data());
    }

    state.counters["fileMB"] = double(bytes.size()) / 1e6;
    state.counters["points"] = double(points);
    state.counters["parts"] = double(parts);
    state.counters["peakAddedMB"] = double(peakAddedKB) / 1024;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// Groups that each use the next one ten times: `drawing` puts a large circle at the end of the
// chain (the point budget ends it), otherwise an empty group (the visit budget ends it).
void fanOut(benchmark::State& state)
{
    const bool drawing = state.range(0) != 0;
    std::string body = drawing ? "<defs><circle id='g30' r='1000'/>" : "<defs><g id='g30'/>";
    for (int level = 29; level >= 0; --level) {
        body += "<g id='g" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i)
            body += "<use href='#g" + std::to_string(level + 1) + "'/>";
        body += "</g>";
    }
    const QByteArray bytes = QByteArray::fromStdString(
        "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='100mm' viewBox='0 0 100 100'>" + body
        + "</defs><use href='#g0'/></svg>");
    for (auto _ : state) {
        try {
            kc::SVGImporter::importSVG(bytes);
            state.SkipWithError("the fan-out was imported");
        } catch (const kc::SVGImporter::ImportError& error) {
            benchmark::DoNotOptimize(error.kind());
        }
    }
}

// Closed scribbles of 25 points each at whole units, every point within 30 units of its
// scribble's centre, the centres spread over a square of 1 000 units: each scribble overlaps
// dozens of others (5 000 of them make a file of 1.2 MB).
QByteArray overlappingScribbles(int paths)
{
    Numbers random;
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="250mm" height="250mm" viewBox="0 0 1000 1000">
)";
    text.reserve(std::size_t(paths) * 300 + 256);
    for (int i = 0; i < paths; ++i) {
        const double x = random.next(30, 970);
        const double y = random.next(30, 970);
        text += "<path d=\"M";
        for (int k = 0; k < 25; ++k) {
            if (k > 0)
                text += " L";
            text += std::to_string(int(x + random.next(-30, 30))) + ' ' + std::to_string(int(y + random.next(-30, 30)));
        }
        text += "Z\"/>\n";
    }
    text += "</svg>\n";
    return QByteArray::fromStdString(text);
}

void importScribbles(benchmark::State& state)
{
    const QByteArray bytes = overlappingScribbles(int(state.range(0)));
    bool refused = false;
    std::size_t points = 0;
    for (auto _ : state) {
        try {
            const kc::SVGImporter::Result result = kc::SVGImporter::importSVG(bytes);
            refused = false;
            points = 0;
            for (const kc::Polyline& outline : result.paths)
                points += outline.points.size();
            benchmark::DoNotOptimize(result.paths.data());
        } catch (const kc::SVGImporter::ImportError& error) {
            refused = error.kind() == kc::SVGImporter::ImportError::Kind::tooComplex;
            if (!refused) {
                state.SkipWithError("the scribbles were refused for another reason");
                return;
            }
        }
    }
    state.counters["fileMB"] = double(bytes.size()) / 1e6;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["points"] = double(points);
}

// One line of 4.5 million user units dashed 1 1.
QByteArray fineDashedLine()
{
    return QByteArray::fromStdString(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="10mm" viewBox="0 0 4500000 450000">)"
        R"(<path d="M0 10 H4500000" fill="none" stroke="#000" stroke-dasharray="1"/></svg>)");
}

void importFineDashes(benchmark::State& state)
{
    const QByteArray bytes = fineDashedLine();
    for (auto _ : state) {
        const kc::SVGImporter::Result result = kc::SVGImporter::importSVG(bytes);
        benchmark::DoNotOptimize(result.paths.data());
    }
}

void stopWhileDashing(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QByteArray bytes = fineDashedLine();
    double longest = 0;
    for (auto _ : state) {
        std::stop_source source;
        std::future<void> import = std::async(std::launch::async, [&] {
            try {
                kc::SVGImporter::importSVG(bytes, source.get_token());
            } catch (const kc::Cancelled&) {
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const Clock::time_point stopped = Clock::now();
        source.request_stop();
        import.get();
        const double seconds = std::chrono::duration<double>(Clock::now() - stopped).count();
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
    }
    state.counters["stopToEndMs"] = longest * 1000;
}

const kc::bench::GoalOf scribblesGoal{
    {"importScribbles/10000/iterations:1", "Importing 10 000 overlapping scribbles:", 2000}};

} // namespace

BENCHMARK(importLargeDrawing)->Arg(20'000)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(fanOut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(importScribbles)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(importFineDashes)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(stopWhileDashing)->Arg(50)->Arg(500)->Arg(1000)->Arg(1500)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    kc::bench::runWithGoals(&argc, argv);
    return 0;
}
