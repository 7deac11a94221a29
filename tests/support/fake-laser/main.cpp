// kestrelcut-fake-laser: the tests' fake GRBL controller on a pseudo-terminal, for trying the
// application's connection and burns by hand without a laser. It prints the device's path; start
// Kestrelcut with KESTRELCUT_EXTRA_PORTS set to that path and press Connect. Never installed.
//
//     kestrelcut-fake-laser [--baud 460800] [--build-name "DX V3"]
#include "tests/support/FakeGrbl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void noteSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrelcut-fake-laser"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("A fake GRBL laser on a pseudo-terminal, for trying Kestrelcut."));
    options.addHelpOption();
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Answer only at this serial speed (115200 or 460800)."),
                                  QStringLiteral("speed"));
    const QCommandLineOption buildName(QStringLiteral("build-name"),
                                       QStringLiteral("The name \"$I\" reports, e.g. \"DX V3\" for a known laser."),
                                       QStringLiteral("name"));
    options.addOption(baud);
    options.addOption(buildName);
    options.process(application);

    kc::test::FakeGrbl laser;
    // A 400 × 400 mm laser in laser mode with full power at S1000, homing on.
    laser.setSettings({{"22", "1"}, {"30", "1000"}, {"31", "0"}, {"32", "1"}, {"110", "6000"}, {"111", "6000"},
                       {"120", "1000"}, {"121", "1000"}, {"130", "400"}, {"131", "400"}});
    if (options.isSet(buildName))
        laser.setBuildName(options.value(buildName));
    if (options.isSet(baud))
        laser.setRequiredBaud(options.value(baud).toInt());
    // The controller takes about as long as a 115200-baud line would to read each line.
    laser.setReadPace(kc::test::FakeGrbl::bytesPerSecondAt115200);
    const QString path = laser.openPty();
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    std::fprintf(stderr, "Fake laser listening on %s. Start Kestrelcut with KESTRELCUT_EXTRA_PORTS=%s; Ctrl+C ends.\n",
                 qPrintable(path), qPrintable(path));

    // Ctrl+C and SIGTERM end the event loop, so the fake closes its device on the way out.
    if (::pipe(signalPipe) != 0)
        return 1;
    std::signal(SIGINT, noteSignal);
    std::signal(SIGTERM, noteSignal);
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    return application.exec();
}
