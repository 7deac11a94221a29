#include "app/ui/panels/PanelViews.h"

#include "app/ui/machine/MachinePanel.h"
#include "app/ui/panels/InspectorView.h"
#include "app/ui/panels/SidebarView.h"
#include "app/ui/shell/KestrelcutApp.h"

namespace kc::PanelViews {

void registerWith(KestrelcutApp& app)
{
    app.setView(MainWindow::Slot::sidebar, [](MainWindow& window) { return new SidebarView(window.model()); });
    app.setView(MainWindow::Slot::inspector,
                [&app](MainWindow& window) { return new InspectorView(window.model(), &app.menus()); });
    app.setView(MainWindow::Slot::machinePanel, [](MainWindow& window) { return new MachinePanel(window.model()); });
}

} // namespace kc::PanelViews
