// The entry of the benchmarks that need a GUI application but no widgets (fonts, painting on
// pictures, the model's event loop), drawn offscreen so a run never depends on a display. Where
// the benchmark file declares goals, their lines follow the table (GoalReporter.h).
#include <QGuiApplication>

#include "GoalReporter.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (!kc::bench::declaredGoals().empty()) {
        kc::bench::runWithGoals(&argc, argv);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
