// The side panels in the window's slots, and the tour's stops they carry.
#include "tests/ui/shell/ShellFixture.h"

#include "app/ui/machine/MachinePanel.h"
#include "app/ui/panels/PanelViews.h"
#include "app/ui/panels/SidebarView.h"

#include <QComboBox>

namespace kc::test {
namespace {

class PanelPlacementTest : public ShellFixture {};

TEST_F(PanelPlacementTest, TheSidebarAndMachinePanelAnchorTheirTourStops)
{
    PanelViews::registerWith(makeApp());
    MainWindow& window = openWindow();

    auto* sidebar = window.findChild<SidebarView*>();
    auto* panel = window.findChild<MachinePanel*>();
    ASSERT_NE(sidebar, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(window.tourAnchor(TourStop::material), static_cast<QWidget*>(sidebar->materialPicker()));
    EXPECT_EQ(window.tourAnchor(TourStop::layers), sidebar->layersHeader());
    EXPECT_EQ(window.tourAnchor(TourStop::jog), panel->jogColumn());
}

} // namespace
} // namespace kc::test
