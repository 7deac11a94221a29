/*
 * Tells the application how to build the laser's toolbar items and sheets, and adds two menu
 * commands. Nothing is built here: the registered functions receive a window when they run and use
 * that window's model and presentation host. The menu commands belong to the application instead,
 * and only raise a flag on its model.
 */
#include "app/ui/machine/MachinePanels.h"

#include "app/model/core/AppModel.h"
#include "app/ui/machine/AimCalibrationSheet.h"
#include "app/ui/machine/ConnectionPill.h"
#include "app/ui/machine/FocusGuide.h"
#include "app/ui/machine/InfraredWarning.h"
#include "app/ui/machine/MaterialTestSheet.h"
#include "app/ui/machine/RotarySetupSheet.h"
#include "app/ui/machine/RunButtons.h"
#include "app/ui/machine/StartChecklist.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"
#include "app/ui/shell/PresentationHost.h"

#include <QPushButton>

namespace kc::MachinePanels {

void registerWith(KestrelcutApp& app)
{
    app.setToolbarItem(ToolbarPlace::connectionPill,
                       [](MainWindow& window) -> QWidget* { return new ConnectionPill(window.model()); });
    // The tour's burn stop points at a button inside this widget, so the anchor is set here, where
    // the new widget is at hand and its window is known.
    app.setToolbarItem(ToolbarPlace::runButtons, [](MainWindow& window) -> QWidget* {
        auto* buttons = new RunButtons(window.model());
        window.setTourAnchor(TourStop::burn, buttons->burnButton());
        return buttons;
    });

    app.setSheet(WindowSheet::startChecklist,
                 [](MainWindow& window) { StartChecklist::attach(window.presentations(), window.model()); });
    app.setSheet(WindowSheet::materialTest, [](MainWindow& window) { MaterialTestSheet::attach(window); });
    app.setSheet(WindowSheet::infraredWarning, [](MainWindow& window) {
        // The module question goes with the other question about the laser module.
        ConnectionPill::addModuleQuestion(window.presentations(), window.model());
        InfraredWarning::attach(window.presentations(), window.model());
    });
    app.setSheet(WindowSheet::rotarySetup,
                 [](MainWindow& window) { RotarySetupSheet::attach(window.presentations(), window.model()); });
    app.setSheet(WindowSheet::aimCalibration,
                 [](MainWindow& window) { AimCalibrationSheet::attach(window.presentations(), window.model()); });
    app.setSheet(WindowSheet::focusGuide,
                 [](MainWindow& window) { FocusGuide::attach(window.presentations(), window.model()); });

    // The commands run long after this function has returned. They keep a plain pointer, so the
    // application must outlive its menus, and they ask for the model at the moment of the click.
    KestrelcutApp* owner = &app;
    app.menus().addCommand(QString::fromLatin1(MenuItems::rotarySetup),
                           [owner] { owner->model().setShowRotarySetup(true); });
    app.menus().addCommand(QString::fromLatin1(MenuItems::lineUpBeam),
                           [owner] { owner->model().setShowAimCalibration(true); });
}

} // namespace kc::MachinePanels
