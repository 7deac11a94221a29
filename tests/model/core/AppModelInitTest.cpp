/*
 * Checks the state of a freshly made AppModel against the preferences it finds in an in-memory
 * store. A test fills fixture.defaults first and calls makeModel() afterwards, because the model
 * reads its preferences while it is being built; values stored later would not show in these
 * checks. Stored values that do not fit are expected to give way to the defaults, and starting
 * must leave no undo step behind.
 */
#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/machine/ProfileFitting.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace kc {
namespace {

using test::MemoryDefaults;
using test::ModelFixture;

TEST(AppModelInit, FirstStartWithNothingStored)
{
    ModelFixture fixture;
    const AppModel& model = fixture.makeModel();

    // With no laserWatts stored, the catalogue machine is fitted with the default of 7 W, so the
    // profile and laserWatts() have to agree.
    EXPECT_EQ(model.profile(), ProfileFitting::withLaser(MachineCatalogue::quorvaneV3(), 7));
    EXPECT_EQ(model.laserWatts(), 7);
    EXPECT_EQ(model.faintPower(), 0.25);
    EXPECT_EQ(model.frameSpeed(), 0);
    EXPECT_EQ(model.aimOffset(), Point2(0, 0));
    EXPECT_TRUE(model.penSmooth());
    EXPECT_EQ(model.stencilWidth(), 1.5);
    EXPECT_EQ(model.stencilPerHole(), 2);
    EXPECT_FALSE(model.designMode());
    EXPECT_EQ(model.zAxisMode(), ZAxisMode::automatic);
    EXPECT_FALSE(model.alwaysFaintFrame());
    EXPECT_FALSE(model.skipFaintWarning());
    EXPECT_FALSE(model.rotaryOn());
    EXPECT_EQ(model.rotaryDiameter(), 75);
    EXPECT_EQ(model.rotaryLength(), 200);
    EXPECT_TRUE(model.showBurnPreview());
    EXPECT_EQ(model.chosenLaserID(), std::nullopt);
    EXPECT_EQ(model.jobState(), JobState::idle());
    EXPECT_EQ(model.connectionState(), ConnectionState::disconnected());
    EXPECT_TRUE(model.document().items.empty());
    EXPECT_EQ(model.document().layers.size(), Document::defaultLayers().size());
    EXPECT_TRUE(model.undoStack().empty()) << "starting the model is no step to undo";
    EXPECT_EQ(model.lastUndoRecord(), std::nullopt);

    // Reading a missing preference must not store its default. Otherwise a value the user never
    // chose would look like a stored choice at the next start.
    for (const char* key : {"laserWatts", "faintPower", "frameSpeed", "penSmooth", "stencilWidth", "stencilPerHole",
                            "designMode", "zAxisMode", "alwaysFaintFrame", "skipFaintWarning", "myMaterials"})
        EXPECT_EQ(fixture.defaults.writes(key), 0) << key << " was written while starting";
}

TEST(AppModelInit, ReadsStoredPreferencesByTheirTypes)
{
    // These defaults repeat those of a first start, so a case names just the value it changes, and
    // an empty {} means that the stored value is ignored.
    struct Expected {
        double watts = 7;
        double faintPower = 0.25;
        int stencilPerHole = 2;
        ZAxisMode zAxisMode = ZAxisMode::automatic;
        bool penSmooth = true;
    };
    struct Case {
        const char* name;
        // Runs on the fixture's store before the model is made.
        std::function<void(MemoryDefaults&)> store;
        Expected expected;
    };
    // Type and range both count. Watts of 0 or -1 fall back to 7, and the text "0.5" is not parsed
    // as a number. For stencilPerHole 3.0 passes as a whole number, while 2.5 is not rounded and
    // gives 2. The zAxisMode text has to match in case, and a numeric 0 is not taken as false, so
    // penSmooth stays true.
    const Case cases[] = {
        {"nothing stored", [](MemoryDefaults&) {}, {}},
        {"laserWatts 0", [](MemoryDefaults& d) { d.setDouble("laserWatts", 0); }, {}},
        {"laserWatts -1", [](MemoryDefaults& d) { d.setDouble("laserWatts", -1); }, {}},
        {"laserWatts 10", [](MemoryDefaults& d) { d.setDouble("laserWatts", 10); }, {.watts = 10}},
        {"faintPower as text", [](MemoryDefaults& d) { d.setString("faintPower", "0.5"); }, {}},
        {"faintPower 0.5", [](MemoryDefaults& d) { d.setDouble("faintPower", 0.5); }, {.faintPower = 0.5}},
        {"stencilPerHole 2.5", [](MemoryDefaults& d) { d.setDouble("stencilPerHole", 2.5); }, {}},
        {"stencilPerHole 3.0", [](MemoryDefaults& d) { d.setDouble("stencilPerHole", 3.0); }, {.stencilPerHole = 3}},
        {"zAxisMode on", [](MemoryDefaults& d) { d.setString("zAxisMode", "on"); }, {.zAxisMode = ZAxisMode::on}},
        {"zAxisMode ON", [](MemoryDefaults& d) { d.setString("zAxisMode", "ON"); }, {}},
        {"zAxisMode x", [](MemoryDefaults& d) { d.setString("zAxisMode", "x"); }, {}},
        {"penSmooth not a Bool", [](MemoryDefaults& d) { d.setDouble("penSmooth", 0); }, {}},
        {"penSmooth false", [](MemoryDefaults& d) { d.setBool("penSmooth", false); }, {.penSmooth = false}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps the values stored by one case out of the next.
        ModelFixture fixture;
        c.store(fixture.defaults);
        const AppModel& model = fixture.makeModel();

        EXPECT_EQ(model.laserWatts(), c.expected.watts) << c.name;
        // The watts must reach the machine profile as well, not just the preference: 10 stored
        // means a profile fitted for 10 W.
        EXPECT_EQ(model.profile(), ProfileFitting::withLaser(MachineCatalogue::quorvaneV3(), c.expected.watts)) << c.name;
        EXPECT_EQ(model.faintPower(), c.expected.faintPower) << c.name;
        EXPECT_EQ(model.stencilPerHole(), c.expected.stencilPerHole) << c.name;
        EXPECT_EQ(model.zAxisMode(), c.expected.zAxisMode) << c.name;
        EXPECT_EQ(model.penSmooth(), c.expected.penSmooth) << c.name;
    }
}

TEST(AppModelInit, StartingLayersTakeTheLasersStartingSettings)
{
    ModelFixture fixture;
    // 10 W differs from the default of 7, so the layers are checked against a laser that comes
    // from the store.
    fixture.defaults.setDouble("laserWatts", 10);
    const AppModel& model = fixture.makeModel();

    for (const Layer& layer : model.document().layers) {
        // The expected power and speed depend on both the fitted profile and the layer's mode, so
        // they are worked out for each layer.
        const auto expected = ProfileFitting::startingSettings(model.profile(), layer.mode);
        EXPECT_EQ(layer.powerPercent, expected.power) << layer.name.toStdString();
        EXPECT_EQ(layer.speed, expected.speed) << layer.name.toStdString();
    }
    // Adjusting the layers to the laser belongs to starting and must not appear as something the
    // user can undo.
    EXPECT_TRUE(model.undoStack().empty());
}

TEST(AppModelInit, ReadsTheChosenLaserAndTheAimOffset)
{
    ModelFixture fixture;
    // The stored id is handed back unchanged, while the profile stays with the catalogue's default
    // machine.
    fixture.defaults.setString("chosenLaser", "acmer-s2");
    fixture.defaults.setDouble("aimOffsetX", 1.5);
    fixture.defaults.setDouble("aimOffsetY", -2);
    const AppModel& model = fixture.makeModel();

    EXPECT_EQ(model.chosenLaserID(), QString("acmer-s2"));
    EXPECT_EQ(model.aimOffset(), Point2(1.5, -2));
    EXPECT_EQ(model.profile().id, MachineCatalogue::quorvaneV3().id) << "a chosen laser waits for a connection";
}

} // namespace
} // namespace kc
