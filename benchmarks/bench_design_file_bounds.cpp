// Opening design files that no design holds: four million group names (a 102 MB file) and one
// string of 1 GiB. Each is opened with DocumentFile::open as the window's worker opens it, and is
// opened or refused; and the largest picture a design holds (256 MiB), which opens.
//
// Goals (one core, `taskset -c 2`): each within 10 s, and the process's peak memory (`peakMB`,
// from the start of the iteration) at most 1 GB. `refused` is 1 when the file was refused, with the
// sentence printed once; `fileMB` is the file's size. The files are written under the system's
// temporary folder and removed at the end.
#include "LaserCore/document/DocumentFile.h"
#include "LaserCore/document/DocumentJson.h"

#include "GoalReporter.h"
#include "PeakMemory.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The file named `name`, written once by `write` in pieces.
QString file(const char* name, const std::function<void(QFile&)>& write)
{
    const QString path = folder().filePath(QString::fromLatin1(name));
    if (!QFile::exists(path)) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        write(out);
    }
    return path;
}

QString groupNamesFile()
{
    return file("names.laserjob", [](QFile& out) {
        out.write(R"({"items":[],"layers":[],"groupNames":{)");
        QByteArray piece;
        char name[64];
        for (int i = 0; i < 4'000'000; ++i) {
            piece += QByteArray(name, std::snprintf(name, sizeof name, "%s\"%08x\":\"Group %d\"", i > 0 ? "," : "", i, i));
            if (piece.size() > (1 << 20)) {
                out.write(piece);
                piece.clear();
            }
        }
        out.write(piece);
        out.write("}}");
    });
}

QString longStringFile()
{
    return file("string.laserjob", [](QFile& out) {
        out.write(R"({"items":[],"layers":[],"x":")");
        const QByteArray piece(1 << 20, 'a');
        for (int i = 0; i < 1024; ++i)
            out.write(piece);
        out.write("\"}");
    });
}

QString largestPictureFile()
{
    return file("picture.laserjob", [](QFile& out) {
        kc::Document design;
        design.layers = kc::Document::defaultLayers();
        kc::JobItem picture;
        picture.id = QUuid::createUuid();
        picture.name = QStringLiteral("Photo");
        picture.layerID = design.layers[2].id;
        picture.width = picture.height = 100;
        picture.content = kc::ImageContent{QByteArray(qsizetype(256) * 1024 * 1024, 'p'), {}};
        design.items.push_back(std::move(picture));
        out.close();
        kc::DocumentFile::save(design, out.fileName());
    });
}

void open(benchmark::State& state, const QString& path)
{
    long peakKB = 0;
    bool refused = false;
    static QStringList said;
    for (auto _ : state) {
        kc::bench::resetPeak();
        try {
            const kc::Document design = kc::DocumentFile::open(path);
            benchmark::DoNotOptimize(design.items.data());
        } catch (const kc::UserError& error) {
            refused = true;
            if (!said.contains(path)) {
                said << path;
                std::printf("%s\n", qPrintable(error.sentence()));
            }
        }
        peakKB = std::max(peakKB, kc::bench::memoryKB("VmHWM:"));
    }
    state.counters["peakMB"] = double(peakKB) / 1024.0;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["fileMB"] = double(QFile(path).size()) / 1e6;
    if (peakKB > 1'000'000)
        state.SkipWithError("peak memory above 1 GB");
}

void openGroupNames(benchmark::State& state) { open(state, groupNamesFile()); }
void openLongString(benchmark::State& state) { open(state, longStringFile()); }
void openLargestPicture(benchmark::State& state) { open(state, largestPictureFile()); }

} // namespace

BENCHMARK(openGroupNames)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openLongString)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openLargestPicture)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

const kc::bench::GoalOf names{{"openGroupNames/iterations:1/real_time", "4 million group names opened or refused", 10'000}};
const kc::bench::GoalOf string{{"openLongString/iterations:1/real_time", "a 1 GiB string opened or refused", 10'000}};
const kc::bench::GoalOf picture{{"openLargestPicture/iterations:1/real_time", "the largest picture opened", 10'000}};

int main(int argc, char** argv)
{
    kc::bench::runWithGoals(&argc, argv);
    return 0;
}
