// The launch splash: preparing its pictures once (goal ≤ 30 ms) and drawing one frame at the
// window's default size (goal ≤ 4 ms, so that it keeps 60 frames a second).
//
// The CPU column is the whole process's: Qt's raster engine spreads large fills over its thread
// pool, and this thread's own time alone would leave that work out. Pinned to one core
// (`taskset -c N`) those threads take turns with this one, so wall time shows the whole work too.
#include "app/ui/shell/Artwork.h"
#include "app/ui/startup/EngraveSplash.h"

#include "GoalReporter.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void prepareArt(benchmark::State& state)
{
    const QImage logo = kc::Artwork::logo();
    for (auto _ : state) {
        auto art = kc::EngraveArt::make(logo);
        benchmark::DoNotOptimize(art);
    }
}
BENCHMARK(prepareArt)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
const kc::bench::GoalOf prepareGoal{{"prepareArt/process_time", "splash art preparation", 30}};

void drawFrame(benchmark::State& state)
{
    const auto art = kc::EngraveArt::make(kc::Artwork::logo());
    QImage canvas(1440, 900, QImage::Format_ARGB32_Premultiplied);
    const double t = double(state.range(0)) / 1000;
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.fillRect(canvas.rect(), kc::Artwork::brandBackgroundColor());
        kc::EngraveSplash::drawFrame(painter, canvas.size(), t, 2.0, *art);
    }
}
// Early in the burn, in the middle (the most puffs and the full band), and fading out.
BENCHMARK(drawFrame)->Arg(300)->Arg(1000)->Arg(2100)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
const kc::bench::GoalOf earlyFrameGoal{{"drawFrame/300/process_time", "splash frame early in the burn", 4}};
const kc::bench::GoalOf middleFrameGoal{{"drawFrame/1000/process_time", "splash frame in the middle", 4}};
const kc::bench::GoalOf lateFrameGoal{{"drawFrame/2100/process_time", "splash frame fading out", 4}};

} // namespace
