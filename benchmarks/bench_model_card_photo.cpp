// The laser check's card photo: an 8000 × 6000 camera JPEG made into the report's 1600-pixel
// JPEG. Goal: at most 300 ms, and a peak resident memory at most 100 MB above what the process
// held before.
#include "app/model/lasers/CardPhoto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "GoalReporter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

QString photoPath;

// A noisy photo, so that the JPEG is as large as a camera's. Made in a child process, so that
// its 190 MB of pixels never count towards this process's peak.
bool writePhoto(const QString& path)
{
    const pid_t child = fork();
    if (child == 0) {
        QImage photo(8000, 6000, QImage::Format_RGB32);
        std::uint32_t seed = 12345;
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 27);
                line[x] = qRgb((x / 31 + noise) & 0xff, (y / 23 + noise) & 0xff, ((x + y) / 40) & 0xff);
            }
        }
        _exit(photo.save(path, "JPEG", 90) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double peakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double residentMB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// One conversion in a fresh run of this program (`--peak <photo>`), whose peak above what it held
// before is printed in MB. A fresh process rather than a fork: the decoder's threads may hold locks
// that a forked child would wait on for ever.
std::string programPath;

double peakAboveBaselineMB()
{
    const std::string command = "'" + programPath + "' --peak '" + photoPath.toStdString() + "'";
    FILE* output = popen(command.c_str(), "r");
    if (!output)
        return -1;
    double above = -1;
    if (std::fscanf(output, "%lf", &above) != 1)
        above = -1;
    pclose(output);
    return above;
}

int measurePeak(const char* path)
{
    photoPath = QString::fromLocal8Bit(path);
    const double baseline = residentMB();
    const auto jpeg = kc::CardPhoto::cardPhotoJPEG(photoPath);
    std::printf("%.1f\n", jpeg ? peakMB() - baseline : -1.0);
    return jpeg ? 0 : 1;
}

// The peak above the baseline, for the line beside its goal.
double peakAboveMB = -1;

void BM_CardPhotoJPEG(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto jpeg = kc::CardPhoto::cardPhotoJPEG(photoPath);
        if (!jpeg) {
            state.SkipWithError("the photo did not convert");
            return;
        }
        bytes = jpeg->size();
        benchmark::DoNotOptimize(jpeg);
    }
    peakAboveMB = peakAboveBaselineMB();
    state.counters["jpeg_kB"] = double(bytes) / 1024.0;
    state.counters["peak_MB_above_baseline"] = peakAboveMB;
}
// Wall time: Qt smooths the decoded picture to its size on a thread of its pool.
BENCHMARK(BM_CardPhotoJPEG)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
const kc::bench::GoalOf cardPhotoGoal{{"BM_CardPhotoJPEG/iterations:10/real_time", "card photo", 300}};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--peak") {
        QCoreApplication application(argc, argv);
        return measurePeak(argv[2]);
    }
    programPath = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath().toStdString();
    QTemporaryDir folder;
    photoPath = folder.filePath(QStringLiteral("camera.jpg"));
    if (!folder.isValid() || !writePhoto(photoPath)) {
        std::fprintf(stderr, "could not make the test photo\n");
        return 1;
    }
    QCoreApplication application(argc, argv);
    kc::bench::runWithGoals(&argc, argv);
    if (peakAboveMB >= 0)
        std::printf("card photo peak %.1f MB above what the process held before (goal at most 100 MB): %s\n",
                    peakAboveMB, peakAboveMB <= 100 ? "met" : "NOT met");
    return 0;
}
