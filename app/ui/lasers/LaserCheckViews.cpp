/*
 * Plugs the laser check into the application by registering two menu commands, a sheet hook and a
 * banner view. The work sits in callbacks that run later and hold the application by reference.
 * Those that need the workflow fetch it through one helper, so every window shares a single
 * instance.
 */
#include "app/ui/lasers/LaserCheckViews.h"

#include "app/model/core/AppModel.h"
#include "app/model/lasers/KeychainSecretStore.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/lasers/LaserCheckWorkflow.h"
#include "app/ui/lasers/AddLaserBanner.h"
#include "app/ui/lasers/MyLaserSheet.h"
#include "app/ui/machine/BannerStack.h"
#include "app/ui/shell/ApplicationIdentity.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"

#include <memory>

namespace kc::LaserCheckViews {

namespace {

// The workflow of the application's one model, made with it on first use and owned by the
// application object.
LaserCheckWorkflow& workflow(KestrelcutApp& app)
{
    // The application's direct children act as the store: the parent given to the new workflow
    // below is what makes the next call find it here.
    auto* made = app.findChild<LaserCheckWorkflow*>(QString(), Qt::FindDirectChildrenOnly);
    if (made)
        return *made;
    LaserCheckWorkflow::Services services;
    services.secrets = std::make_shared<KeychainSecretStore>();
    services.dialogs = &app.fileDialogs();
    services.version = applicationVersion();
    return *new LaserCheckWorkflow(app.model(), std::move(services), &app);
}

} // namespace

void registerWith(KestrelcutApp& app)
{
    app.menus().addCommand(QString::fromLatin1(MenuItems::myLaser), [&app] {
        AppModel& model = app.model();
        // The flag is set before the sheet is asked for, so whatever reacts to the sheet showing
        // already sees the right mode.
        model.laserCheck().setAdding(false);
        model.setShowMyLaser(true);
    });
    app.menus().addCommand(QString::fromLatin1(MenuItems::addMyLaser), [&app] {
        AppModel& model = app.model();
        LaserCheckWorkflow& flow = workflow(app);
        model.laserCheck().setAdding(true);
        model.setShowMyLaser(true);
        // Settings already read are kept, so choosing the command again doesn't start a second
        // read over them.
        if (model.connection() && model.laserCheck().settings().isEmpty())
            flow.readLaserForCheck();
    });
    app.setSheet(WindowSheet::myLaserHooks,
                 [&app](MainWindow& window) { MyLaserHooks::attach(window, workflow(app)); });
    // The banner stack as the shell makes it, with the add-laser row.
    app.setView(MainWindow::Slot::banners, [&app](MainWindow& window) {
        BannerStack::Options options;
        // Asked when a window builds its banners, not at registration, so the rotary sheet may be
        // registered after this function has run.
        options.rotarySetup = window.app().hasSheet(WindowSheet::rotarySetup);
        options.addLaserRow = [&app](AppModel& model, QWidget* parent) -> QWidget* {
            return new AddLaserBanner(model, workflow(app), parent);
        };
        return new BannerStack(window.model(), std::move(options), &window);
    });
}

} // namespace kc::LaserCheckViews
