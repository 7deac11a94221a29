// The entry of the benchmarks that build widgets: they need an application object, drawn
// offscreen so a run never depends on a display.
#include <QApplication>

#include "GoalReporter.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    kc::bench::runWithGoals(&argc, argv);
    return 0;
}
