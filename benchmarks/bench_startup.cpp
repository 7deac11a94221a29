// Start-up of the application: from launching the process to the first frame of its window.
// Under a display server (or `xvfb-run`) the window system is part of the figure; without one
// the window is drawn offscreen. Preferences, data, cache and the runtime folder (where the
// single-instance socket lives) are fresh for every launch, so a copy of the program already
// running for the same user neither receives the launch nor lends its settings.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void startupToWindowShown(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir home;
        // Made private (0700) by QTemporaryDir, as a runtime folder must be.
        QTemporaryDir runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTRELCUT_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        if (!environment.contains(QStringLiteral("DISPLAY"))
            && !environment.contains(QStringLiteral("WAYLAND_DISPLAY")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess application;
        application.setProcessEnvironment(environment);
        application.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer clock;
        clock.start();
        application.start(QStringLiteral(KC_APPLICATION_PROGRAM), QStringList());
        bool shown = false;
        while (!shown && application.waitForReadyRead(30000))
            shown = application.readAllStandardOutput().contains("shown");
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        application.waitForFinished(30000);
        if (!shown) {
            state.SkipWithError("the window was never shown");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(startupToWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
