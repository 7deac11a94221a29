// The background remover's render on a 24-megapixel photo through a synthetic network of the
// real interface and about the real size (44 MB of convolution weights, made at build time by
// scripts/make-matte-networks): decoding at 4096 pixels, the square input, one inference, the
// mask and the PNG. "allCores" is the application's own inference (onnxruntime's default
// threads); "oneCore" pins the process to one processor and runs the same network on a session
// of one thread. Each reports the peak resident memory its render added.
#include "LaserCore/imaging/ISNetBackgroundRender.h"
#include "LaserCore/imaging/ISNetBackgroundSession.h"

#include "PeakMemory.h"
#include "SyntheticPhoto.h"


#include <benchmark/benchmark.h>
#include <onnxruntime_cxx_api.h>

#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>

namespace {

using kc::bench::memoryKB;
using kc::bench::resetPeak;

const char* const networkPath = KC_BENCH_MATTE_NETWORK;

// A 6000 × 4000 JPEG: a warm subject on a graded background with sensor-like noise.
QByteArray photo()
{
    static const QByteArray data = [] {
        return kc::bench::noisyJpeg(kc::bench::subjectOnSky({6000, 4000}, {3000, 2100}, {1300, 1500}));
    }();
    return data;
}

// The network on a session of one thread, run as the application's inference runs it.
kc::ISNetBackground::Inference oneThreadInference()
{
    static Ort::Env environment(ORT_LOGGING_LEVEL_WARNING, "bench");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(1);
    options.SetInterOpNumThreads(1);
    auto session = std::make_shared<Ort::Session>(environment, networkPath, options);
    return [session](const std::vector<float>& input) {
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        const std::array<std::int64_t, 4> shape = {1, 3, kc::ISNetBackground::side, kc::ISNetBackground::side};
        Ort::Value tensor = Ort::Value::CreateTensor<float>(memory, const_cast<float*>(input.data()), input.size(),
                                                            shape.data(), shape.size());
        Ort::AllocatorWithDefaultOptions allocator;
        const Ort::AllocatedStringPtr inputName = session->GetInputNameAllocated(0, allocator);
        const Ort::AllocatedStringPtr outputName = session->GetOutputNameAllocated(0, allocator);
        const char* const inputNames[] = {inputName.get()};
        const char* const outputNames[] = {outputName.get()};
        std::vector<Ort::Value> results = session->Run(Ort::RunOptions{nullptr}, inputNames, &tensor, 1, outputNames, 1);
        const float* values = results.front().GetTensorData<float>();
        return std::vector<float>(values, values + kc::ISNetBackground::planeSize);
    };
}

void render(benchmark::State& state, const kc::ISNetBackground::Inference& inference)
{
    const QByteArray data = photo();
    // The first render makes the session; it is measured on its own.
    const auto started = std::chrono::steady_clock::now();
    const long before = memoryKB("VmRSS:");
    resetPeak();
    benchmark::DoNotOptimize(kc::ISNetBackground::renderCutOut(data, inference));
    const double firstSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long firstPeakKB = memoryKB("VmHWM:") - before;

    resetPeak();
    const long steady = memoryKB("VmRSS:");
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::ISNetBackground::renderCutOut(data, inference));
    state.counters["firstRenderSeconds"] = firstSeconds;
    state.counters["firstPeakAddedMB"] = double(firstPeakKB) / 1024;
    state.counters["peakAddedMB"] = double(memoryKB("VmHWM:") - steady) / 1024;
    state.counters["peakMB"] = double(memoryKB("VmHWM:")) / 1024;
}

void oneCore(benchmark::State& state)
{
    cpu_set_t all;
    sched_getaffinity(0, sizeof(all), &all);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    sched_setaffinity(0, sizeof(one), &one);
    render(state, oneThreadInference());
    sched_setaffinity(0, sizeof(all), &all);
}
BENCHMARK(oneCore)->Unit(benchmark::kMillisecond)->Iterations(2);

void allCores(benchmark::State& state)
{
    render(state, kc::ISNetBackground::runtimeInference(QString::fromUtf8(networkPath)));
}
BENCHMARK(allCores)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
