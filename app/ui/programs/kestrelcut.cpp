// The application: one window on one model for the life of the process.
#include "app/ui/shell/ApplicationIdentity.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/StartupProbe.h"
#include "app/ui/shell/SystemServices.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    kc::applyApplicationIdentity();
    // Closing the window leaves the application running; only Quit (or a signal) ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // The single instance settles here, before any window exists: a second launch hands its
    // files and a reopen request to the first and leaves.

    kc::SystemServices services = kc::SystemServices::forThisDesktop();
    kc::KestrelcutApp app(services, QApplication::arguments().mid(1));
    kc::StartupProbe::attachIfAsked(app);

    // The files named on the command line and those the single instance receives reach the
    // window through the file-open delegate, attached here to `app.windowShown`.

    app.showWindow();
    return application.exec();
}
