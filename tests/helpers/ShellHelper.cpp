// A child process for the shell's tests.
//   launch [--patience-ms N] [--hog LIMIT] FILE…
//                    settles the single instance as the application's launch does. Handed over:
//                    exits 0 silently. Running: prints "running", waits for one request, prints
//                    its paths one per line and exits 0. Unreachable: prints the application's
//                    sentence on stderr and exits 1. Unavailable: exits 2.
//                    --patience-ms: how long a later launch tries to hand its request over.
//                    --hog: once running, lowers its descriptor limit to LIMIT and opens
//                    descriptors until none is left, then prints "exhausted"; a line "release"
//                    on its input closes them again and prints "released".
//   mime-type FILE   prints the name of the desktop's type for FILE, judged by its name.
//   held-window PTY burning|idle
//                    runs the application as the program does (a termination signal ends it even
//                    while the window's thread is held), linked to the laser on the pseudo-terminal
//                    PTY, a USB burn streaming to it or not; prints "held" and then holds the
//                    window's thread until the process is ended. Exits 3 when it is still there
//                    after a minute.
#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/ConnectionState.h"
#include "app/model/core/JobState.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/LaunchRequest.h"
#include "app/ui/shell/SingleInstance.h"
#include "app/ui/shell/SystemServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

void print(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Takes every descriptor the process may still open, under a limit of `limit`.
std::vector<int> hogDescriptors(rlim_t limit)
{
    rlimit limits {};
    ::getrlimit(RLIMIT_NOFILE, &limits);
    limits.rlim_cur = std::min(limit, limits.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limits);
    std::vector<int> held;
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        held.push_back(fd);
    }
    return held;
}

int launch(QCoreApplication& application, QStringList arguments)
{
    kc::SingleInstance instance(kc::SingleInstance::serverPath());
    int hogLimit = 0;
    while (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("--"))) {
        const QString option = arguments.takeFirst();
        const int value = arguments.isEmpty() ? 0 : arguments.takeFirst().toInt();
        if (option == QLatin1String("--patience-ms"))
            instance.setPatience(std::chrono::milliseconds(value));
        else if (option == QLatin1String("--hog"))
            hogLimit = value;
        else
            return 64;
    }
    switch (instance.settle(kc::LaunchRequest::fromLaunch(arguments))) {
    case kc::SingleInstance::Outcome::handedOver:
        return 0;
    case kc::SingleInstance::Outcome::unreachable:
        std::fprintf(stderr, "%s\n", qPrintable(kc::SingleInstance::unreachableMessage));
        return 1;
    case kc::SingleInstance::Outcome::unavailable:
        return 2;
    case kc::SingleInstance::Outcome::running:
        break;
    }
    print(QStringLiteral("running"));
    QObject::connect(&instance, &kc::SingleInstance::requested, &application, [&](const kc::LaunchRequest& request) {
        for (const QString& path : request.paths)
            print(path);
        application.exit(0);
    });
    std::vector<int> held;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char line[64] = {};
        const ssize_t count = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        if (QByteArray(line).trimmed() == "release") {
            for (const int fd : held)
                ::close(fd);
            held.clear();
            print(QStringLiteral("released"));
        }
    });
    if (hogLimit > 0) {
        held = hogDescriptors(rlim_t(hogLimit));
        print(QStringLiteral("exhausted"));
    }
    // A test that failed to start the other launch must not leave this one behind.
    QTimer::singleShot(60'000, &application, [&] { application.exit(3); });
    return application.exec();
}

int heldWindow(const QString& pty, bool burning)
{
    kc::SystemServices services = kc::SystemServices::inMemory();
    kc::KestrelcutApp app(services, {});
    app.endProcessWhenSignalled();
    auto connection = std::make_shared<kc::GrblConnection>(kc::GrblConnection::Serial{pty, 115200});
    connection->open();
    kc::AppModel& model = app.model();
    model.setConnection(connection);
    model.setConnectionState(kc::ConnectionState::connected());
    if (burning)
        model.setJobState(kc::JobState::running(5, 100));
    QTimer::singleShot(0, &app, [] {
        print(QStringLiteral("held"));
        // The window's thread is busy with something long: nothing of the event loop runs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::_Exit(3);
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "held-window") {
        QApplication application(argc, argv);
        return heldWindow(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "burning");
    }
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (command == QLatin1String("launch"))
        return launch(application, arguments);
    if (command == QLatin1String("mime-type") && arguments.size() == 1) {
        print(QMimeDatabase().mimeTypeForFile(arguments.first(), QMimeDatabase::MatchExtension).name());
        return 0;
    }
    return 64;
}
