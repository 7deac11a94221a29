// Saving and opening the largest design the program accepts, the way the user does (File ▸ Save,
// File ▸ Open): the design file is written and read on a worker while the UI thread runs its
// event loop. Two sizes: the point budget of one SVG import, and the most points a design file
// holds (DocumentJson::Limits), outlines of 5000 points with coordinates of an import's precision.
//
// Goals (one core, `taskset -c 0`): each within 10 s; the process's peak memory (`peakMB`, from
// the start of the iteration, the design held by the model included) under 1 GB; the UI thread
// never held more than 100 ms (`longestStallMs`: the longest it went without running a 5 ms
// timer). `fileMB` is the size of the design file.
//
// And saving the design of the most objects a file holds (DocumentJson::Limits, squares as a cut
// of many small pieces is made of, a group each): the time is the longest the UI thread is held
// from pressing Save to the design being marked saved, goal at most 100 ms; `pressMs` is the part
// spent before Save returns, `uiCpuMs` the UI thread's processor time from the press to the end
// (the share of the hold that is the program's own when other processes compete for the core).
#include "LaserCore/document/DocumentFile.h"
#include "LaserCore/document/DocumentJson.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/svg/SVGImporter.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/DesignFiles.h"
#include "tests/support/ModelFixture.h"

#include "GoalReporter.h"
#include "PeakMemory.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <time.h>

namespace {

using namespace std::chrono_literals;

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
};

kc::Document designOfPoints(std::size_t points)
{
    kc::Document document;
    document.layers = kc::Document::defaultLayers();
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return double((seed >> 33) % 40'000'000) / 100'000.0;
    };
    while (points > 0) {
        kc::JobItem item;
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("Import %1").arg(document.items.size() + 1);
        item.layerID = document.layers[0].id;
        item.width = 400;
        item.height = 400;
        std::vector<kc::Polyline> outlines;
        for (int o = 0; o < 200 && points > 0; ++o) {
            kc::Polyline outline;
            outline.closed = true;
            const std::size_t count = std::min<std::size_t>(points, 5000);
            outline.points.reserve(count);
            for (std::size_t p = 0; p < count; ++p)
                outline.points.push_back({next(), next()});
            points -= count;
            outlines.push_back(std::move(outline));
        }
        item.content = kc::ShapeContent{std::move(outlines)};
        document.items.push_back(std::move(item));
    }
    return document;
}

// Runs `start` (which calls its argument when the work is done) under the event loop; the longest
// the UI thread went between two runs of a 5 ms timer, in milliseconds.
double runWatchingTheUiThread(const std::function<void(std::function<void()>)>& start)
{
    QEventLoop loop;
    bool finished = false;
    double longest = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    tick.start(5ms);
    sinceTick.start();
    start([&] {
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    tick.stop();
    return std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
}

void report(benchmark::State& state, double longestStall, long peakKB, qint64 fileBytes)
{
    state.counters["points"] = double(state.range(0));
    state.counters["fileMB"] = double(fileBytes) / 1e6;
    state.counters["peakMB"] = double(peakKB) / 1024.0;
    state.counters["longestStallMs"] = longestStall;
}

void saveDesign(benchmark::State& state)
{
    QTemporaryDir folder;
    const QUrl file = QUrl::fromLocalFile(folder.filePath(QStringLiteral("large.laserjob")));
    Model made;
    made.model.setDocument(designOfPoints(std::size_t(state.range(0))));
    double longestStall = 0;
    long peakKB = 0;
    bool saved = false;
    for (auto _ : state) {
        kc::bench::resetPeak();
        longestStall = std::max(longestStall, runWatchingTheUiThread([&](std::function<void()> done) {
            kc::DesignFiles(made.model).saveProject(file, [&saved, done](bool ok) {
                saved = ok;
                done();
            });
        }));
        peakKB = std::max(peakKB, kc::bench::memoryKB("VmHWM:"));
    }
    if (!saved)
        state.SkipWithError(qPrintable(made.model.lastError().value_or(QStringLiteral("not saved"))));
    report(state, longestStall, peakKB, QFileInfo(file.toLocalFile()).size());
}

void openDesign(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.laserjob"));
    kc::DocumentFile::save(designOfPoints(std::size_t(state.range(0))), path);
    double longestStall = 0;
    long peakKB = 0;
    std::size_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto made = std::make_unique<Model>();
        kc::bench::resetPeak();
        state.ResumeTiming();
        longestStall = std::max(longestStall, runWatchingTheUiThread([&](std::function<void()> done) {
            kc::DesignFiles(made->model).openFile(QUrl::fromLocalFile(path), done);
        }));
        peakKB = std::max(peakKB, kc::bench::memoryKB("VmHWM:"));
        items = made->model.document().items.size();
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
    }
    if (items == 0)
        state.SkipWithError("nothing was opened");
    report(state, longestStall, peakKB, QFileInfo(path).size());
}

// The most objects a design file holds, each a square with points of its own (as read from a
// file) in a group of its own, named, on one of two layers.
kc::Document designOfObjects()
{
    kc::Document document;
    document.layers = kc::Document::defaultLayers();
    const qsizetype count = kc::DocumentJson::Limits{}.maximumItems;
    for (qsizetype index = 0; index < count; ++index) {
        kc::JobItem item;
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("Piece %1").arg(index);
        item.layerID = document.layers[std::size_t(index % 2)].id;
        item.content = kc::ShapeContent{kc::Shapes::rectangle(1, 1)};
        item.x = double(index % 400);
        item.y = double(index / 400 % 400);
        item.width = 0.8;
        item.height = 0.8;
        item.groupID = QUuid::createUuid();
        document.items.push_back(std::move(item));
    }
    return document;
}

// The calling thread's processor time, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void saveManyObjects(benchmark::State& state)
{
    QTemporaryDir folder;
    const QUrl file = QUrl::fromLocalFile(folder.filePath(QStringLiteral("objects.laserjob")));
    Model made;
    made.model.setDocument(designOfObjects());
    double longestPress = 0;
    double mostCpu = 0;
    bool saved = false;
    for (auto _ : state) {
        QElapsedTimer press;
        const double cpuBefore = threadCpuMs();
        const double held = runWatchingTheUiThread([&](std::function<void()> done) {
            press.start();
            kc::DesignFiles(made.model).saveProject(file, [&saved, done](bool ok) {
                saved = ok;
                done();
            });
            longestPress = std::max(longestPress, double(press.nsecsElapsed()) / 1e6);
        });
        mostCpu = std::max(mostCpu, threadCpuMs() - cpuBefore);
        state.SetIterationTime(held / 1000);
    }
    if (!saved)
        state.SkipWithError(qPrintable(made.model.lastError().value_or(QStringLiteral("not saved"))));
    state.counters["objects"] = double(made.model.document().items.size());
    state.counters["pressMs"] = longestPress;
    state.counters["uiCpuMs"] = mostCpu;
}

const long long importBudget = static_cast<long long>(kc::SVGImporter::maxPoints);
const long long fileLimit = static_cast<long long>(kc::DocumentJson::Limits{}.maximumPoints);

const kc::bench::GoalOf saveBudget{{"saveDesign/10000000/iterations:1/real_time", "save at the import's budget", 10'000}};
const kc::bench::GoalOf openBudget{{"openDesign/10000000/iterations:1/real_time", "open at the import's budget", 10'000}};
const kc::bench::GoalOf saveLimit{{"saveDesign/20000000/iterations:1/real_time", "save at the file's limit", 10'000}};
const kc::bench::GoalOf openLimit{{"openDesign/20000000/iterations:1/real_time", "open at the file's limit", 10'000}};
const kc::bench::GoalOf saveObjects{
    {"saveManyObjects/iterations:5/manual_time", "the UI thread held by saving the most objects", 100}};

} // namespace

BENCHMARK(saveDesign)->Arg(importBudget)->Arg(fileLimit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(openDesign)->Arg(importBudget)->Arg(fileLimit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(saveManyObjects)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
