/*
 * Checks which model settings reach the stored defaults, under which key and how often. The
 * fixture's defaults count writes per key and outlive a single model, so a second makeModel on the
 * same fixture plays the part of the next start.
 */
#include "LaserCore/profiles/MachineCatalogue.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace kc {
namespace {

using test::ModelFixture;

TEST(ModelSettings, PreferencesAreWrittenOnEveryAssignment)
{
    struct Case {
        const char* key;
        std::function<void(AppModel&)> assign;
        Defaults::Value stored;
    };
    // Each row gives the key, the setter and the stored form. The form can differ from the
    // setter's type: stencilPerHole takes 3 and is stored as the number 3.0, and the Z axis mode
    // is stored as text.
    const Case cases[] = {
        {"alwaysFaintFrame", [](AppModel& m) { m.setAlwaysFaintFrame(false); }, false},
        {"skipFaintWarning", [](AppModel& m) { m.setSkipFaintWarning(true); }, true},
        {"faintPower", [](AppModel& m) { m.setFaintPower(0.25); }, 0.25},
        {"frameSpeed", [](AppModel& m) { m.setFrameSpeed(1200); }, 1200.0},
        {"penSmooth", [](AppModel& m) { m.setPenSmooth(true); }, true},
        {"stencilWidth", [](AppModel& m) { m.setStencilWidth(1.5); }, 1.5},
        {"stencilPerHole", [](AppModel& m) { m.setStencilPerHole(3); }, 3.0},
        {"designMode", [](AppModel& m) { m.setDesignMode(false); }, false},
        {"zAxisMode", [](AppModel& m) { m.setZAxisMode(ZAxisMode::on); }, QString("on")},
    };
    for (const Case& c : cases) {
        ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        c.assign(model);
        // The second call assigns an equal value and must still write, hence two writes.
        c.assign(model);
        EXPECT_EQ(fixture.defaults.writes(c.key), 2) << c.key;
        EXPECT_EQ(fixture.defaults.value(c.key), c.stored) << c.key;
    }
}

TEST(ModelSettings, StoredValuesReadBackAtTheNextStart)
{
    ModelFixture fixture;
    AppModel& first = fixture.makeModel();
    first.setStencilPerHole(3);
    first.setZAxisMode(ZAxisMode::off);
    first.setFaintPower(0.5);
    first.setPenSmooth(false);

    // Built from the same defaults, so the values can only have come through storage.
    const AppModel& next = fixture.makeModel();
    EXPECT_EQ(next.stencilPerHole(), 3);
    EXPECT_EQ(next.zAxisMode(), ZAxisMode::off);
    EXPECT_EQ(next.faintPower(), 0.5);
    EXPECT_FALSE(next.penSmooth());
}

TEST(ModelSettings, SavedMaterialsAreStoredOnEveryAssignment)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    const SavedMaterials materials{SavedMaterial{"Birch", 10, false, {}}};
    model.setMyMaterials(materials);
    model.setMyMaterials(materials);
    EXPECT_EQ(fixture.defaults.writes("myMaterials"), 2);
    // A new model has to rebuild an equal list from what was stored.
    EXPECT_EQ(fixture.makeModel().myMaterials(), materials);
}

// The key is the name, a dot and the current profile's id, worked out at each call. After the
// profile changes, the same name leads to a different entry.
TEST(ModelSettings, PerLaserKeysFollowTheProfileAtTheMomentOfWriting)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    EXPECT_EQ(model.perLaserKey("rotaryDiameter"), "rotaryDiameter.quorvane-v3");
    model.setProfile(MachineProfile::genericGRBL());
    EXPECT_EQ(model.perLaserKey("rotaryDiameter"), "rotaryDiameter.generic-grbl");
}

TEST(ModelSettings, TheAimOffsetIsNotWrittenByItsSetter)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    model.setAimOffset(Point2(1, 2));
    // Both coordinates are checked because each has its own key.
    EXPECT_EQ(fixture.defaults.writes("aimOffsetX"), 0);
    EXPECT_EQ(fixture.defaults.writes("aimOffsetY"), 0);
}

} // namespace
} // namespace kc
