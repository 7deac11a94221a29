// A photo engraved at full bed size: a 300 × 300 mm picture at 0.07 mm (about 4286 × 4286 pixels),
// Stucki dithering, turned into G-code; beside it the reference, the least work the same job can
// take (PhotoReference.h). Reports the time of one generation against the reference's (the
// fastest of three runs each, in thread CPU time, so a loaded machine charges both alike) and the
// process's peak memory during generation against the size of the G-code text. Run it on one core:
//   taskset -c 0 build/release/benchmarks/bench_photo_raster
#include "PhotoJob.h"
#include "PhotoReference.h"

#include "LaserCore/gcode/GCodeGenerator.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

namespace {

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// What the process holds now (its libraries, the picture), from /proc; 0 when it cannot be read.
double residentBytes()
{
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    long pages = 0;
    long resident = 0;
    const bool read = std::fscanf(file, "%ld %ld", &pages, &resident) == 2;
    std::fclose(file);
    return read ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

double gcodeBytes = 0;
double residentBefore = 0;
double referenceBytes = 0;
double jobPeakBytes = 0;
double fastestJob = std::numeric_limits<double>::infinity();
double fastestReference = std::numeric_limits<double>::infinity();

void BM_PhotoRaster(benchmark::State& state)
{
    const kc::Document document = PhotoJob::photoDocument(PhotoJob::photo());
    const kc::GCodeGenerator generator(PhotoJob::bigBed());
    residentBefore = residentBytes();
    for (auto _ : state) {
        const double start = threadSeconds();
        const kc::GeneratedJob job = generator.generate(document);
        fastestJob = std::min(fastestJob, threadSeconds() - start);
        gcodeBytes = static_cast<double>(job.lines.byteCount());
        state.counters["lines"] = static_cast<double>(job.lines.size());
        state.counters["gcode_MB"] = gcodeBytes / 1e6;
        benchmark::DoNotOptimize(job);
    }
    // Read before the reference runs, whose own text would otherwise count.
    jobPeakBytes = peakResidentBytes();
}
BENCHMARK(BM_PhotoRaster)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PhotoReference(benchmark::State& state)
{
    const kc::Document document = PhotoJob::photoDocument(PhotoJob::photo());
    const kc::Layer& layer = document.layers.front();
    const kc::JobItem& item = document.items.front();
    const kc::GCodeGenerator generator(PhotoJob::bigBed());
    const int power = static_cast<int>(std::lround(PhotoJob::bigBed().maxSpindle * layer.powerPercent / 100));
    for (auto _ : state) {
        const double start = threadSeconds();
        const PhotoReference::Result result =
            PhotoReference::run(PhotoJob::photo(), item.x, item.y, item.width, layer.lineInterval, power,
                                static_cast<int>(layer.speed), generator.effectiveOverscan(layer.speed));
        fastestReference = std::min(fastestReference, threadSeconds() - start);
        referenceBytes = static_cast<double>(result.bytes);
        state.counters["lines"] = static_cast<double>(result.lines);
        state.counters["gcode_MB"] = referenceBytes / 1e6;
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PhotoReference)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    PhotoJob::photo(); // made before measuring, so its own memory is not charged to generation
    malloc_trim(0);    // nor what the allocator keeps of making it
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    constexpr double mebibyte = 1048576.0;
    if (std::isfinite(fastestJob) && std::isfinite(fastestReference))
        std::printf("photo job %.0f ms, reference %.0f ms (%.1f MB of text): ratio %.2f (goal at most 1.6)\n",
                    fastestJob * 1e3, fastestReference * 1e3, referenceBytes / 1e6, fastestJob / fastestReference);
    if (gcodeBytes > 0)
        std::printf("peak resident memory %.1f MiB, of which %.1f MiB were held before generating (libraries, the "
                    "picture); G-code text %.1f MiB; ratio %.2f (goal at most 1.3)\n",
                    jobPeakBytes / mebibyte, residentBefore / mebibyte, gcodeBytes / mebibyte, jobPeakBytes / gcodeBytes);
    return 0;
}
