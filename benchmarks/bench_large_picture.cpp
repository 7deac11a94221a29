// A large photo placed in the window: the JPEG opened as Import or a drop opens it, then the bed
// canvas (the window's canvas pane at the default window size, burn preview on as it is by
// default) drawn until it shows the picture and its burn preview. Reported for photos of 10, 30,
// 60 and 90 megapixels and a phone's 200-megapixel photo: the process's peak resident memory and
// the peak above what it held just before the import, each size in a fresh run of this program
// (the peak is a high-water mark).
//
// Goal: a peak of at most 500 MB with the 90-megapixel photo (9500 × 9500) and with the phone's
// 200-megapixel photo (16320 × 12240, more than a picture may hold decoded: it is read scaled).
// The window itself starts about 30 MB larger than this process, so its peak is about that much
// higher.
//
// Where the memory goes at 90 MP (above the start): the canvas's picture, 4096 × 4096 at 32 bits
// (64 MB), decoded straight at that size; the burn preview's gray picture at the decoding size,
// 6000 × 6000 (34 MB), read row by row; the JPEG's own bytes, held by the design (16 MB). Neither
// decoder holds the photo at 32 bits at libjpeg's scale (90 MB for the canvas, 194 MB for the
// preview) beside the shrunk result any more.
//
// At 200 MP (16320 × 12240, stored above the picture budget) nothing is held at its own size:
// the canvas's picture, 4096 × 3072 (48 MB), and the preview's gray picture, 6000 × 4500 (27 MB),
// are each read row by row from libjpeg's 3/8 scale; the design holds the JPEG's bytes (35 MB).
#include "PeakMemory.h"
#include "SyntheticPhoto.h"
#include "app/model/canvas/PictureCache.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/DesignFiles.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/canvas/CanvasViews.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr double goalMB = 500;
// The canvas pane of the window at its default 1440 × 900: the sidebar and inspector take
// their ideal widths beside it, the toolbar and status bar their heights.
const QSize canvasSize(860, 800);

std::string programPath;
std::map<int, QString> photoPaths;

bool hasGoal(int megapixels)
{
    return megapixels == 90 || megapixels == 200;
}

QSize sizeOf(int megapixels)
{
    if (megapixels == 200)
        return {16320, 12240};
    const int side = megapixels == 90 ? 9500 : int(std::lround(std::sqrt(megapixels * 1e6)));
    return {side, side};
}

// A noisy photo, so that its JPEG is as large as a camera's, made in a child process so that its
// pixels never count towards any measured peak.
bool writePhoto(const QString& path, QSize size)
{
    const pid_t child = fork();
    if (child == 0) {
        const int side = std::min(size.width(), size.height());
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, size.width(), size.height());
        sky.setColorAt(0, QColor(40, 70, 120));
        sky.setColorAt(1, QColor(230, 200, 150));
        painter.fillRect(image.rect(), sky);
        painter.setPen(Qt::NoPen);
        for (int disc = 0; disc < 12; ++disc) {
            painter.setBrush(QColor::fromHsv(disc * 29 % 360, 120, 90 + disc * 13));
            painter.drawEllipse(QPointF(side * (0.1 + 0.07 * disc), side * (0.2 + 0.05 * (disc % 7))),
                                side * 0.08, side * 0.06);
        }
        painter.end();
        QFile file(path);
        _exit(file.open(QIODevice::WriteOnly) && file.write(kc::bench::noisyJpeg(std::move(image), 90)) > 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Recognises the canvas's decoded picture arriving: the picture cache hands it over through a
// queued call to itself.
class PictureArrival : public QObject {
public:
    bool arrived = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && qobject_cast<kc::PictureCache*>(watched))
            arrived = true;
        return false;
    }
};

// One placement in this process (`--place <photo>`; `--photo <megapixels> <path>` makes a test
// photo to try by hand or under a profiler): prints the peak, the peak above the start
// and the time until the burn preview was drawn.
int place(const QString& path)
{
    kc::test::ModelServices services;
    kc::AppModel model(services.defaults, services.keepAwake, services.guard, services.clock);
    kc::CanvasView canvas(model);
    kc::CanvasViews::showBurnPreviews(canvas, model);
    canvas.resize(canvasSize);
    QImage target(canvasSize, QImage::Format_ARGB32_Premultiplied);
    const auto draw = [&] {
        QPainter painter(&target);
        canvas.render(&painter);
    };
    draw();
    PictureArrival arrival;
    qApp->installEventFilter(&arrival);

    const double start = kc::bench::memoryKB("VmRSS:") / 1024.0;
    QElapsedTimer clock;
    clock.start();
    kc::DesignFiles(model).openFile(QUrl::fromLocalFile(path));
    if (model.document().items.size() != 1)
        return 1;
    draw();
    const bool shown = kc::test::waitUntil(
        [&] {
            return arrival.arrived && !model.burnPreviews().isEmpty() && model.previewsInFlight().isEmpty();
        },
        std::chrono::minutes(5));
    if (!shown)
        return 1;
    draw();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double peak = kc::bench::memoryKB("VmHWM:") / 1024.0;
    std::printf("%.1f %.1f %.3f\n", peak, peak - start, seconds);
    return 0;
}

void placePhoto(benchmark::State& state)
{
    const int megapixels = int(state.range(0));
    const std::string command = "'" + programPath + "' --place '" + photoPaths[megapixels].toStdString() + "'";
    double peak = -1, above = -1, seconds = 0;
    for (auto _ : state) {
        FILE* output = popen(command.c_str(), "r");
        if (!output || std::fscanf(output, "%lf %lf %lf", &peak, &above, &seconds) != 3) {
            if (output)
                pclose(output);
            state.SkipWithError("the photo was not placed");
            return;
        }
        pclose(output);
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MB"] = peak;
    state.counters["above_start_MB"] = above;
    state.counters["jpeg_MB"] = QFileInfo(photoPaths[megapixels]).size() / 1048576.0;
    if (hasGoal(megapixels))
        std::printf("%d MP photo placed: peak %.0f MB, %.0f MB above the start (goal: peak at most %.0f MB)\n",
                    megapixels, peak, above, goalMB);
    else
        std::printf("%d MP photo placed: peak %.0f MB, %.0f MB above the start\n", megapixels, peak, above);
}
BENCHMARK(placePhoto)->Arg(10)->Arg(30)->Arg(60)->Arg(90)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--place") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        return place(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && std::string(argv[1]) == "--photo")
        return writePhoto(QString::fromLocal8Bit(argv[3]), sizeOf(std::atoi(argv[2]))) ? 0 : 1;
    programPath = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath().toStdString();
    QTemporaryDir folder;
    for (const int megapixels : {10, 30, 60, 90, 200}) {
        photoPaths[megapixels] = folder.filePath(QStringLiteral("photo-%1.jpg").arg(megapixels));
        if (!folder.isValid() || !writePhoto(photoPaths[megapixels], sizeOf(megapixels))) {
            std::fprintf(stderr, "could not make the test photos\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
