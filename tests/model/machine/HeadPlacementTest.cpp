#include "app/model/editing/LaserHeadPlacement.h"
#include "app/model/editing/Selection.h"
#include "tests/model/machine/MachineBench.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::MachineBench;

// The head reported by the controller over a real pseudo-terminal: "Center on laser head" puts
// the selected item under it, "Center design here" puts what burns under the beam.
TEST(HeadPlacement, CentresOnTheHeadTheControllerReports)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    MachineProfile profile = model.profile();
    profile.workWidth = 150;
    profile.workHeight = 200;
    model.setProfile(profile);
    bench.fake.setStatusBody(QStringLiteral("Idle|MPos:10.000,100.000,0.000|FS:0,0"));
    ASSERT_TRUE(bench.waitForHeadAt(10, 100));

    Document design = test::squares(0);
    JobItem item = test::square(design, 60, 20);
    item.layerID = design.layers[1].id; // a cut line burns exactly its frame
    item.width = 40;
    item.height = 20;
    design.items.push_back(item);
    model.setDocument(design);
    model.setSelection(item.id);

    const QString farFromHead = QStringLiteral("Moved as close to the laser head as the work area allows.");
    LaserHeadPlacement(model).moveItemToLaserHead();
    EXPECT_EQ(model.document().items[0].frame(), Rect(0, 90, 40, 20));
    EXPECT_EQ(bench.consoleTexts().count(farFromHead), 1);

    bench.fake.setStatusBody(QStringLiteral("Idle|MPos:75.000,100.000,0.000|FS:0,0"));
    ASSERT_TRUE(bench.waitForHeadAt(75, 100));
    model.setAimOffset(Point2(1.5, -0.8));
    LaserHeadPlacement(model).centerDesignOnLaser();
    const Rect placed = model.document().items[0].frame();
    EXPECT_NEAR(placed.midX(), 76.5, 1e-9);
    EXPECT_NEAR(placed.midY(), 99.2, 1e-9);
    EXPECT_EQ(bench.consoleTexts().count(farFromHead), 1) << "the beam was reached";
}

} // namespace
} // namespace kc
