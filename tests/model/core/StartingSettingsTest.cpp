/*
 * Checks how applyMaterial updates layers after the laser changes from the default profile to a 12
 * W module. A layer counts as untouched when its power and speed still equal the starting settings
 * of the earlier laser. The tests therefore take those settings from the model's profile first,
 * build layers from them, switch the profile and then apply.
 */
#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/machine/ProfileFitting.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::ModelFixture;

Layer layer(const QString& name, LayerMode mode, ProfileFitting::StartingSettings settings)
{
    Layer made;
    made.id = QUuid::createUuid();
    made.name = name;
    made.mode = mode;
    made.powerPercent = settings.power;
    made.speed = settings.speed;
    return made;
}

// With no material chosen, layers the user never changed follow the laser's module; the others,
// guide layers and material test grids keep their settings.
TEST(StartingSettings, UntouchedLayersFollowTheLaser)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    // Kept as a copy, because the model's profile is replaced further down.
    const MachineProfile sevenWatts = model.profile();
    const auto fill7 = ProfileFitting::startingSettings(sevenWatts, LayerMode::fill);
    const auto line7 = ProfileFitting::startingSettings(sevenWatts, LayerMode::line);

    Document design;
    // "Changed" is off by one percent of power, which is enough to count as the user's own.
    // "Guide" has the same mode and settings as "Cut", so only its name sets it apart.
    design.layers = {
        layer("Engrave", LayerMode::fill, fill7),
        layer("Cut", LayerMode::line, line7),
        layer("Changed", LayerMode::fill, {fill7.power + 1, fill7.speed}),
        layer("Guide", LayerMode::line, line7),
        layer("Outline", LayerMode::line, line7),
    };
    model.setDocument(design);
    model.setProfile(ProfileFitting::withLaser(MachineCatalogue::quorvaneV3(), 12));
    const auto fill12 = ProfileFitting::startingSettings(model.profile(), LayerMode::fill);
    const auto line12 = ProfileFitting::startingSettings(model.profile(), LayerMode::line);
    // If both modules had the same fill settings, the checks below could not tell an updated layer
    // from an old one.
    ASSERT_NE(fill12, fill7);

    model.applyMaterial();
    const auto settingsOf = [&](std::size_t index) {
        const Layer& held = model.document().layers.at(index);
        return ProfileFitting::StartingSettings{held.powerPercent, held.speed};
    };
    EXPECT_EQ(settingsOf(0), fill12);
    EXPECT_EQ(settingsOf(1), line12);
    EXPECT_EQ(settingsOf(2), (ProfileFitting::StartingSettings{fill7.power + 1, fill7.speed})) << "changed by the user";
    EXPECT_EQ(settingsOf(3), line7) << "guide layers are never touched";
    EXPECT_EQ(settingsOf(4), line12) << "an outline layer follows as a line layer";
}

TEST(StartingSettings, AMaterialTestGridIsLeftAlone)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    const auto fill7 = ProfileFitting::startingSettings(model.profile(), LayerMode::fill);
    Document grid;
    // The first layer's name states its own settings, 40 percent at 3000. "Engrave" still has the
    // old starting settings and would be updated in an ordinary design.
    grid.layers = {layer("40% @ 3000", LayerMode::fill, {40, 3000}), layer("Engrave", LayerMode::fill, fill7)};
    model.setDocument(grid);
    model.setProfile(ProfileFitting::withLaser(MachineCatalogue::quorvaneV3(), 12));

    EXPECT_TRUE(model.holdsMaterialTest());
    model.applyMaterial();
    // Comparing the whole document shows that "Engrave" was left alone as well.
    EXPECT_EQ(model.document(), grid);
}

} // namespace
} // namespace kc
