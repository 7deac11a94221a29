// The application: one window on one model for the life of the process.
#include "LaserCore/base/WorkerThreads.h"
#include "app/ui/canvas/CanvasViews.h"
#include "app/ui/editing/DesignViews.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/editing/FileCommands.h"
#include "app/ui/editing/PointEditingViews.h"
#include "app/ui/editing/RotationCommands.h"
#include "app/ui/editing/ShapeCommands.h"
#include "app/ui/editing/SheetsCommands.h"
#include "app/ui/panels/PanelViews.h"
#include "app/ui/lasers/LaserCheckViews.h"
#include "app/ui/machine/MachinePanels.h"
#include "app/ui/photo/PhotoViews.h"
#include "app/ui/shell/ApplicationIdentity.h"
#include "app/ui/shell/Artwork.h"
#include "app/ui/shell/FileOpenDelegate.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/LaunchArguments.h"
#include "app/ui/shell/LaunchRequest.h"
#include "app/ui/shell/MainWindowViews.h"
#include "app/ui/shell/SingleInstance.h"
#include "app/ui/shell/StartupProbe.h"
#include "app/ui/shell/SystemServices.h"
#include "app/ui/startup/StartupFeatures.h"

#include <QApplication>
#include <QMessageBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Everything of the application but the QApplication itself; returns the event loop's code.
int runApplication(QApplication& application);

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Before any job can start: Qt's painting waits for its pool's threads, which must run at the
    // window's priority, not at that of a job that happened to make them.
    kc::WorkerThreads::giveQtsPoolItsThreads();
    const int code = runApplication(application);
    // The model stopped any SVG import as it went, but a worker only sees that between the steps
    // of its work, and one step (a single sweep of the clipper) can take a second; other long work
    // (a trace, a packing) is never stopped, and a laser search's network probe can be inside a
    // blocking open of a few seconds. Ending normally would run the process's destructors
    // under those threads. Everything that matters is done by now (windows, settings, the laser
    // stopped), and a worker only computes on its own copies: end the process at once.
    if (!kc::WorkerThreads::waitUntilIdle(std::chrono::milliseconds(300))) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

namespace {

int runApplication(QApplication& application)
{
    kc::applyApplicationIdentity();
    // Closing the window leaves the application running; only Quit (or a signal) ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // The desktop's name for the application (the launcher entry), its icon and the icon theme
    // to fall back on where the desktop's own lacks a symbol.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrelcut"));
    QApplication::setWindowIcon(kc::Artwork::applicationIcon());
    kc::Icons::installFallbackTheme();

    // One running copy: a second launch hands its files and a reopen request to the first and
    // leaves, before any window exists. Where no private place for the socket can be had, this
    // copy runs on its own.
    const kc::LaunchArguments launchArguments = kc::LaunchArguments::parse(QApplication::arguments().mid(1));
    const kc::LaunchRequest launch = kc::LaunchRequest::fromLaunch(launchArguments.files);
    kc::SingleInstance instance(kc::SingleInstance::serverPath());
    switch (instance.settle(launch)) {
    case kc::SingleInstance::Outcome::handedOver:
        return 0;
    case kc::SingleInstance::Outcome::unreachable:
        // Another copy holds the socket and must keep it; this one has nothing to run. Launched
        // from the desktop nobody reads the terminal, so a window says it too, where there is a
        // screen to show one on.
        std::fprintf(stderr, "%s\n", qPrintable(kc::SingleInstance::unreachableMessage));
        if (QGuiApplication::platformName() != QLatin1String("offscreen")
            && QGuiApplication::platformName() != QLatin1String("minimal"))
            QMessageBox::warning(nullptr, QStringLiteral("Kestrelcut"), kc::SingleInstance::unreachableMessage);
        return 1;
    case kc::SingleInstance::Outcome::running:
    case kc::SingleInstance::Outcome::unavailable:
        break;
    }

    kc::SystemServices services = kc::SystemServices::forThisDesktop();
    kc::KestrelcutApp app(services, QApplication::arguments().mid(1));
    app.endProcessWhenSignalled();
    // The features register their menu rows and window parts before the first window.
    kc::EditingCommands::registerWith(app);
    // File rows, and files named, handed over or dropped on the bed opening by their kind.
    kc::FileCommands::registerWith(app);
    kc::ShapeCommands::registerWith(app);
    kc::RotationCommands::registerWith(app);
    kc::SheetsCommands::registerWith(app);
    kc::CanvasViews::registerWith(app);
    kc::MainWindowViews::registerWith(app);
    kc::DesignViews::registerWith(app);
    kc::PointEditingViews::registerWith(app);
    kc::PanelViews::registerWith(app);
    kc::LaserCheckViews::registerWith(app);
    kc::MachinePanels::registerWith(app);
    kc::PhotoViews::registerWith(app);
    // The splash, start-up sequence and tour, the review question, update checks, Help rows.
    kc::StartupFeatures::registerWith(app);
    kc::StartupProbe::attachIfAsked(app);

    // Files named on the command line and those later launches hand over reach the window
    // through the delegate: they wait until a window is on screen, then go to it in order.
    kc::FileOpenDelegate delegate;
    QObject::connect(&instance, &kc::SingleInstance::requested, &delegate, &kc::FileOpenDelegate::handOver);
    QObject::connect(&app, &kc::KestrelcutApp::windowShown, &delegate, [&app, &delegate] {
        delegate.attach([&app](const QUrl& file) { app.openFiles({file}); }, [&app] { app.showWindow(); },
                        [&app](const QUrl& file) { app.reportUnopenable(file); });
    });
    delegate.handOver(launch);

    app.showWindow();
    return application.exec();
}

} // namespace
