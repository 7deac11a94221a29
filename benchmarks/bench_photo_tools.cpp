// The photo tools' heavy steps.
//
// Goals: the cut-out of a 24-megapixel JPEG through a pass-through network of the real tensor
// shape within 1.5 s and 400 MB peak (the "peak_MB" counter: the process's largest resident size
// less what it held before the first run, which hides what the cut-out reuses of the memory the
// picture's making freed; "process_peak_MB", the largest resident size of the whole process, is
// the bound that hides nothing); one step of an adjustment slider's drag on that
// picture (the adjustment written into the design and the panel drawn from it again) within 2 ms.
//
// Where a cut-out's time goes (perf, pinned): about 45 % writing the PNG (libpng's row filters and
// zlib at its default level, which decide the stored bytes) and 40 % Qt decoding the JPEG (at 6/8
// of its size, 54 MB, then smoothly scaled to 4096 pixels long, 45 MB); the mask, the compositing
// and the network's input take the rest. Those two pictures are fresh memory on every run, and on
// the virtual machines these figures are taken on a first touch costs 2–8 ms a megabyte under
// load (see bench_splash), so the figure swings with the machine's load by half a second.
#include "LaserCore/imaging/ISNetBackgroundRender.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/ui/photo/PhotoAdjustSliders.h"
#include "tests/support/ModelFixture.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSlider>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

namespace {

QByteArray photo24MP()
{
    static const QByteArray data = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 6000, 4000);
        sky.setColorAt(0, QColor(40, 70, 120));
        sky.setColorAt(1, QColor(230, 200, 150));
        painter.fillRect(image.rect(), sky);
        painter.setBrush(QColor(60, 40, 30));
        painter.drawEllipse(QRect(1500, 800, 3000, 2600));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.write(image);
        return bytes;
    }();
    return data;
}

double residentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void renderCutOut24MP(benchmark::State& state)
{
    const QByteArray photo = photo24MP();
    // The network's output is its red plane: the shape a real one gives back, at no cost.
    const kc::ISNetBackground::Inference passThrough = [](const std::vector<float>& input) {
        return std::vector<float>(input.begin(), input.begin() + kc::ISNetBackground::planeSize);
    };
    const double before = residentMB();
    const double start = processCpuMs();
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::ISNetBackground::renderCutOut(photo, passThrough));
    const double perRun = (processCpuMs() - start) / double(state.iterations());
    state.counters["peak_MB"] = residentMB() - before;
    state.counters["process_peak_MB"] = residentMB();
    std::printf("24-megapixel cut-out %.0f ms of CPU a run (goal at most 1500 ms); peak %.0f MB (goal at most 400 MB), "
                "whole process %.0f MB\n",
                perRun, residentMB() - before, residentMB());
}
// Smooth scaling may run on the thread pool: the CPU time counts every thread of the process.
BENCHMARK(renderCutOut24MP)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
};

void sliderStep(benchmark::State& state)
{
    Model made;
    kc::AppModel& model = made.model;
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    kc::JobItem item;
    item.id = QUuid::createUuid();
    item.layerID = design.layers[2].id;
    item.content = kc::ImageContent{photo24MP(), {}};
    item.width = 150;
    item.height = 100;
    design.items.push_back(item);
    model.setDocument(design);
    kc::Selection(model).selectItems({item.id}, item.id);
    kc::PhotoAdjustSliders panel(model);
    QSlider* brightness = panel.slider(0);
    int position = 1000;
    for (auto _ : state) {
        position = position == 1000 ? 1400 : 1000;
        brightness->setValue(position);
    }
}
BENCHMARK(sliderStep)->Unit(benchmark::kMicrosecond);

} // namespace
