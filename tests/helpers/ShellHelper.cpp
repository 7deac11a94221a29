// A child process for the shell's tests.
//   launch FILE…     settles the single instance as the application's launch does. Handed over:
//                    exits 0 silently. Running: prints "running", waits for one request, prints
//                    its paths one per line and exits 0. Unavailable: exits 2.
//   mime-type FILE   prints the name of the desktop's type for FILE, judged by its name.
#include "app/ui/shell/LaunchRequest.h"
#include "app/ui/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTimer>

#include <cstdio>

namespace {

void print(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int launch(QCoreApplication& application, const QStringList& files)
{
    kc::SingleInstance instance(kc::SingleInstance::serverPath());
    switch (instance.settle(kc::LaunchRequest::fromLaunch(files))) {
    case kc::SingleInstance::Outcome::handedOver:
        return 0;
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
    // A test that failed to start the other launch must not leave this one behind.
    QTimer::singleShot(60'000, &application, [&] { application.exit(3); });
    return application.exec();
}

} // namespace

int main(int argc, char** argv)
{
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
