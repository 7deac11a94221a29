/*
 * Registers the factories that build the sidebar, the inspector and the machine panel from a
 * window's model. Two of them also give the window widgets to use as tour anchors, which is why
 * they create the panel first and return it last.
 */
#include "app/ui/panels/PanelViews.h"

#include "app/ui/machine/MachinePanel.h"
#include "app/ui/panels/InspectorView.h"
#include "app/ui/panels/SidebarView.h"
#include "app/ui/shell/KestrelcutApp.h"

#include <QComboBox>

namespace kc::PanelViews {

void registerWith(KestrelcutApp& app)
{
    app.setView(MainWindow::Slot::sidebar, [](MainWindow& window) {
        auto* sidebar = new SidebarView(window.model());
        window.setTourAnchor(TourStop::material, sidebar->materialPicker());
        window.setTourAnchor(TourStop::layers, sidebar->layersHeader());
        return sidebar;
    });
    // Captures the application by reference, so it must outlive every call of this factory.
    app.setView(MainWindow::Slot::inspector,
                [&app](MainWindow& window) { return new InspectorView(window.model(), &app.menus()); });
    app.setView(MainWindow::Slot::machinePanel, [](MainWindow& window) {
        auto* panel = new MachinePanel(window.model());
        window.setTourAnchor(TourStop::jog, panel->jogColumn());
        return panel;
    });
}

} // namespace kc::PanelViews
