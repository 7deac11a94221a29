// A photo engraved at full bed size: a 300 × 300 mm picture at 0.07 mm (about 4286 × 4286 pixels),
// Stucki dithering, turned into G-code; beside it the reference, the least work the same job can
// take (PhotoReference.h), which streams the very same text. Reports the time of one generation
// against the reference's (the fastest of three runs each, in thread CPU time, so a loaded
// machine charges both alike), whether the two texts are identical (by SHA-256, in the same run),
// and the process's peak memory during generation against the size of the G-code text. Run it on
// one core:
//   taskset -c 0 build/release/benchmarks/bench_photo_raster
#include "PhotoJob.h"
#include "PhotoReference.h"

#include "LaserCore/gcode/GCodeGenerator.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string_view>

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
QByteArray jobDigest;
QByteArray referenceDigest;

// The job's fixed lines around its rows, as the generator writes them for this document.
constexpr std::string_view opening = "G21\nG90\nM5 S0\n; Layer: Photo - Image 60% @ 6000 mm/min x 1\nM4 S0\n";
// The layer ends with its laser off, and so does the job.
constexpr std::string_view closing = "M5 S0\nM5 S0\nG0 X0 Y0\n";

// Takes the reference's blocks and drops them: the least an output can cost.
class DiscardingSink : public PhotoReference::Sink {
public:
    void write(const char* bytes, std::size_t count) override
    {
        benchmark::DoNotOptimize(bytes);
        total_ += count;
    }

private:
    std::size_t total_ = 0;
};

class HashingSink : public PhotoReference::Sink {
public:
    void write(const char* bytes, std::size_t count) override
    {
        hash.addData(QByteArrayView(bytes, static_cast<qsizetype>(count)));
    }
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

PhotoReference::Job referenceJob()
{
    const kc::Document document = PhotoJob::photoDocument(PhotoJob::photo());
    const kc::Layer& layer = document.layers.front();
    const kc::JobItem& item = document.items.front();
    const kc::MachineProfile profile = PhotoJob::bigBed();
    PhotoReference::Job job;
    job.x = item.x;
    job.y = item.y;
    job.side = item.width;
    job.interval = layer.lineInterval;
    job.power = static_cast<int>(std::lround(profile.maxSpindle * layer.powerPercent / 100));
    job.feed = static_cast<int>(layer.speed);
    job.overscan = kc::GCodeGenerator(profile).effectiveOverscan(layer.speed);
    job.workWidth = profile.workWidth;
    job.opening = opening;
    job.closing = closing;
    return job;
}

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
        // Read before the text is hashed or the reference runs, whose own memory would count.
        jobPeakBytes = std::max(jobPeakBytes, peakResidentBytes());
        state.PauseTiming();
        if (jobDigest.isEmpty())
            jobDigest = QCryptographicHash::hash(job.lines.text(), QCryptographicHash::Sha256).toHex();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhotoRaster)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PhotoReference(benchmark::State& state)
{
    const PhotoReference::Job job = referenceJob();
    for (auto _ : state) {
        DiscardingSink sink;
        const double start = threadSeconds();
        const PhotoReference::Result result = PhotoReference::run(PhotoJob::photo(), job, sink);
        fastestReference = std::min(fastestReference, threadSeconds() - start);
        if (!result.decoded) {
            state.SkipWithError("the reference could not decode the photo");
            break;
        }
        referenceBytes = static_cast<double>(result.bytes);
        state.counters["lines"] = static_cast<double>(result.lines);
        state.counters["gcode_MB"] = referenceBytes / 1e6;
    }
    // Once more, untimed, into a digest: the reference must write the very text the job holds.
    HashingSink hashing;
    if (PhotoReference::run(PhotoJob::photo(), job, hashing).decoded)
        referenceDigest = hashing.hash.result().toHex();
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
    if (!jobDigest.isEmpty() && !referenceDigest.isEmpty())
        std::printf("text of the job and of the reference: %s (SHA-256 %s, reference %s)\n",
                    jobDigest == referenceDigest ? "identical" : "DIFFERENT", jobDigest.constData(),
                    referenceDigest.constData());
    if (gcodeBytes > 0)
        std::printf("peak resident memory %.1f MiB, of which %.1f MiB were held before generating (libraries, the "
                    "picture); G-code text %.1f MiB; ratio %.2f (goal at most 1.3)\n",
                    jobPeakBytes / mebibyte, residentBefore / mebibyte, gcodeBytes / mebibyte, jobPeakBytes / gcodeBytes);
    const bool bothWritten = !jobDigest.isEmpty() && !referenceDigest.isEmpty();
    return bothWritten && jobDigest != referenceDigest ? 1 : 0;
}
