// SVG import of a large drawing: a generated 5 MB file of 20 000 paths with curves, arcs,
// transforms and a style sheet (about 2 million points after flattening), and the time a hostile
// file takes to run into the import's budgets. Reports the peak memory one import adds.
//
// Also the time and peak memory of fills whose outlines cross each other millions of times: 2 000
// long thin bars through the middle of a page as one even-odd path (about 8 million crossings),
// and one even-odd path through 10 000 random points (about 12 million). Each is imported or
// refused as too complex within 10 s on one core and under 1 GB.
//
// Also the time to import 5 000, 10 000, 20 000 and 50 000 random closed scribbles of 25 points that
// overlap each other in one fill colour, every one crossing itself: the worst case of uniting
// same-coloured fills. Such a drawing is either imported or refused as too complex; the figure
// says which (`refused`). And what weighing the crossings of every sweep costs there: the 20 000
// imported with the import's budget and with one that counts no crossings, seven rounds of both
// taking turns to go first after one untimed import of each, their medians' ratio at most 1.03.
//
// Also 140 separate even-odd lattices of 356 crossing bars in one colour (3 MB), each just under
// the crossings one sweep may meet and making about half a million points: the import is refused
// as it goes, within 20 s on one core and under 1 GB; and how long it runs on after a stop
// requested 1, 3 or 6 s into it (`stopToEndMs`, goal: about a second, the longest sweep).
//
// And a line of 2.25 million dashes (about 9 million points of the budget of 10 million): the
// time to import it, and how long the import runs on after a stop requested 50, 500, 1 000 or
// 1 500 ms into it (`stopToEndMs`, well under half a second wherever the import is).
#include "LaserCore/base/UserError.h"
#include "LaserCore/svg/SVGImporter.h"
#include "LaserCore/svg/SVGPaints.h"
#include "LaserCore/svg/SVGTreeParser.h"
#include "LaserCore/svg/SVGWalker.h"
#include "LaserCore/vector/ClipperAdapter.h"

#include "CrossingDrawings.h"
#include "GoalReporter.h"
#include "PeakMemory.h"
#include "SeededNumbers.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <future>
#include <numbers>
#include <stop_token>
#include <string>
#include <thread>
#include <ctime>
#include <vector>

namespace {

using kc::bench::decimal;
using kc::bench::memoryKB;
using kc::bench::Numbers;
using kc::bench::resetPeak;
using kc::bench::separateLattices;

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

// Imports `bytes` once: `refused` says whether it was too complex, `points` what the result holds.
// False (the benchmark marked as failed) when it was refused for another reason.
bool importCounting(benchmark::State& state, const QByteArray& bytes, bool& refused, std::size_t& points)
{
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
            state.SkipWithError("the file was refused for another reason");
            return false;
        }
    }
    return true;
}

void importScribbles(benchmark::State& state)
{
    const QByteArray bytes = overlappingScribbles(int(state.range(0)));
    bool refused = false;
    std::size_t points = 0;
    for (auto _ : state) {
        if (!importCounting(state, bytes, refused, points))
            return;
    }
    state.counters["fileMB"] = double(bytes.size()) / 1e6;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["points"] = double(points);
}

std::string& memoryLines();

// The processor time of the calling thread, in seconds: what one import costs whatever else the
// core runs.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The import of `bytes` (read, walked, its fills united into parts) within `limits`: its time.
double importWithin(const QByteArray& bytes, const kc::ClipperAdapter::SweepBudget::Limits& limits)
{
    const double start = threadSeconds();
    std::vector<kc::SVGWalker::PaintedOutlines> painted;
    {
        const kc::SVGTree tree = kc::SVGTreeParser::parse(bytes, kc::SVGImporter::maxElements, {});
        kc::SVGWalker walker(tree);
        walker.walkRoot({});
        painted = walker.takePainted();
    }
    kc::ClipperAdapter::SweepBudget budget(limits);
    const std::vector<kc::SVGImporter::Part> parts = kc::SVGImporter::takeParts(painted, budget);
    benchmark::DoNotOptimize(parts.data());
    return threadSeconds() - start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The 20 000 scribbles imported with the import's budget, which counts or estimates the crossings
// of every sweep before it runs, and with the same budget counting no crossings, as the import
// did before it counted them: the same file, once each untimed (the process's first import grows
// its heap), then rounds of both with the one going first taking turns, and the ratio of their
// medians.
void scribblesAgainstUncounted(benchmark::State& state)
{
    using kc::ClipperAdapter::SweepBudget;
    const QByteArray bytes = overlappingScribbles(int(state.range(0)));
    const SweepBudget::Limits counted{kc::SVGImporter::maxSweepWork, kc::SVGImporter::maxCrossings,
                                      kc::SVGImporter::maxCrossingsPerSweep, kc::SVGImporter::maxPoints};
    const SweepBudget::Limits uncounted{kc::SVGImporter::maxSweepWork, SweepBudget::unlimited, SweepBudget::unlimited,
                                        kc::SVGImporter::maxPoints};
    std::vector<double> withCount, withoutCount;
    for (auto _ : state) {
        importWithin(bytes, counted);
        importWithin(bytes, uncounted);
        for (int round = 0; round < 7; ++round) {
            if (round % 2 == 0) {
                withCount.push_back(importWithin(bytes, counted));
                withoutCount.push_back(importWithin(bytes, uncounted));
            } else {
                withoutCount.push_back(importWithin(bytes, uncounted));
                withCount.push_back(importWithin(bytes, counted));
            }
        }
    }
    const double ratio = median(withCount) / median(withoutCount);
    state.counters["countedMs"] = median(withCount) * 1000;
    state.counters["uncountedMs"] = median(withoutCount) * 1000;
    state.counters["ratio"] = ratio;
    char line[256];
    std::snprintf(line, sizeof line,
                  "Importing 20 000 overlapping scribbles, counted ÷ uncounted crossings (median of 7 rounds each, "
                  "taking turns to go first): %.3f (goal at most 1.03): %s\n",
                  ratio, ratio <= 1.03 ? "met" : "NOT met");
    memoryLines() += line;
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

// `count` bars 3 000 × 3 units through the middle of a 4 000-unit page at random angles, as the
// subpaths of one even-odd path (2 000 of them make a file of 136 KB).
QByteArray barLattice(int count)
{
    Numbers random;
    std::string d;
    for (int i = 0; i < count; ++i) {
        const double angle = random.next(0, std::numbers::pi);
        const double x = random.next(1900, 2100), y = random.next(1900, 2100);
        const double dx = std::cos(angle) * 1500, dy = std::sin(angle) * 1500;
        const double nx = -std::sin(angle) * 1.5, ny = std::cos(angle) * 1.5;
        d += "M" + decimal(x - dx - nx) + ' ' + decimal(y - dy - ny) + " L" + decimal(x + dx - nx) + ' ' + decimal(y + dy - ny)
           + ' ' + decimal(x + dx + nx) + ' ' + decimal(y + dy + ny) + ' ' + decimal(x - dx + nx) + ' ' + decimal(y - dy + ny) + "Z";
    }
    return QByteArray::fromStdString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400mm\" height=\"400mm\" viewBox=\"0 0 4000 4000\">"
                                     "<path fill-rule=\"evenodd\" d=\"" + d + "\"/></svg>\n");
}

// One even-odd path through `count` random points of a 1 000-unit square.
QByteArray randomEvenOddPath(int count)
{
    Numbers random;
    std::string d = "M";
    for (int i = 0; i < count; ++i)
        d += std::to_string(int(random.next(0, 1000))) + ' ' + std::to_string(int(random.next(0, 1000))) + ' ';
    return QByteArray::fromStdString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" viewBox=\"0 0 1000 1000\">"
                                     "<path fill-rule=\"evenodd\" d=\"" + d + "Z\"/></svg>\n");
}

// Lines printed after the table: the peak memory of each crossing fill beside its goal.
std::string& memoryLines()
{
    static std::string lines;
    return lines;
}

void importCrossingFill(benchmark::State& state, const QByteArray& bytes, const char* figure)
{
    bool refused = false;
    std::size_t points = 0;
    long peakAddedKB = 0;
    for (auto _ : state) {
        const long before = memoryKB("VmRSS:");
        resetPeak();
        if (!importCounting(state, bytes, refused, points))
            return;
        peakAddedKB = memoryKB("VmHWM:") - before;
    }
    state.counters["fileKB"] = double(bytes.size()) / 1e3;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["points"] = double(points);
    state.counters["peakAddedMB"] = double(peakAddedKB) / 1024;
    char line[256];
    std::snprintf(line, sizeof line, "%s peak memory %.0f MB, %s (goal under 1024 MB): %s\n", figure, double(peakAddedKB) / 1024,
                  refused ? "refused" : "imported", peakAddedKB < 1024 * 1024 ? "met" : "NOT met");
    memoryLines() += line;
}

void importBarLattice(benchmark::State& state)
{
    importCrossingFill(state, barLattice(int(state.range(0))), "Importing 2 000 crossing bars:");
}

void importRandomEvenOddPath(benchmark::State& state)
{
    importCrossingFill(state, randomEvenOddPath(int(state.range(0))), "Importing a 10 000-point even-odd path:");
}

void importSeparateLattices(benchmark::State& state)
{
    importCrossingFill(state, separateLattices(int(state.range(0)), 356), "Importing 140 separate crossing lattices:");
}

void stopWhileUnitingLattices(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QByteArray bytes = separateLattices(140, 356);
    double longest = 0;
    for (auto _ : state) {
        std::stop_source source;
        std::future<void> import = std::async(std::launch::async, [&] {
            try {
                kc::SVGImporter::importSVG(bytes, source.get_token());
            } catch (const kc::Cancelled&) {
            } catch (const kc::SVGImporter::ImportError&) {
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

const kc::bench::GoalOf latticesGoal{
    {"importSeparateLattices/140/iterations:1", "Importing 140 separate crossing lattices (imported or refused):", 20000}};

const kc::bench::GoalOf barLatticeGoal{
    {"importBarLattice/2000/iterations:1", "Importing 2 000 crossing bars (imported or refused):", 10000}};
const kc::bench::GoalOf randomPathGoal{
    {"importRandomEvenOddPath/10000/iterations:1", "Importing a 10 000-point even-odd path (imported or refused):", 10000}};

const kc::bench::GoalOf scribblesGoal{
    {"importScribbles/10000/iterations:1", "Importing 10 000 overlapping scribbles:", 2000}};
const kc::bench::GoalOf manyScribblesGoal{
    {"importScribbles/50000/iterations:1", "Importing 50 000 overlapping scribbles (imported, not refused):", 20000}};

} // namespace

BENCHMARK(importLargeDrawing)->Arg(20'000)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(fanOut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(importScribbles)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Arg(50'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(scribblesAgainstUncounted)->Arg(20'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(importFineDashes)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(stopWhileDashing)->Arg(50)->Arg(500)->Arg(1000)->Arg(1500)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(importBarLattice)->Arg(2'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(importRandomEvenOddPath)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(importSeparateLattices)->Arg(140)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(stopWhileUnitingLattices)->Arg(1000)->Arg(3000)->Arg(6000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    kc::bench::runWithGoals(&argc, argv);
    std::fputs(memoryLines().c_str(), stdout);
    return 0;
}
