/*
 * Checks how the presets offered for the current laser are built from the user's saved materials
 * and the machine profile's built-in ones, and how a material is judged to mark light.
 * PresetsFixture sets the laser power, the profile and the saved list on one app model, and the
 * tests then query MaterialPresets with that model. In the lookup test the presets all have
 * different powers, so a power alone tells which entry was picked.
 */
#include "app/model/lasers/MaterialPresets.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::ModelFixture;

MaterialPreset preset(const QString& material, LayerMode mode, double power)
{
    MaterialPreset made;
    made.material = material;
    made.mode = mode;
    made.powerPercent = power;
    made.speed = 1000;
    return made;
}

SavedMaterial saved(const QString& name, double watts, std::vector<MaterialPreset> presets, bool marksLight = false)
{
    return SavedMaterial{name, watts, marksLight, std::move(presets)};
}

// A 7 W laser whose profile offers Oak (fill) and Cork (fill), with saved materials.
struct PresetsFixture : ModelFixture {
    AppModel& app = makeModel();

    explicit PresetsFixture(std::vector<SavedMaterial> materials)
    {
        app.setLaserWatts(7);
        MachineProfile profile = app.profile();
        // Cork is built in for two modes, so a saved Cork that has one mode can be shown to hide
        // both of them.
        profile.materials = {preset("Oak", LayerMode::fill, 11), preset("Cork", LayerMode::fill, 12),
                             preset("Cork", LayerMode::line, 13)};
        app.setProfile(profile);
        app.setMyMaterials(std::move(materials));
    }
};

TEST(MaterialPresets, SavedMaterialsForThisModuleComeFirstAndHideBuiltInOnes)
{
    // The laser is at 7 W, so Cork (1) and Card (3) match and Felt, saved at 10 W, drops out. The
    // saved Cork also removes the built-in Cork presets 12 and 13, which leaves Oak (11) at the
    // end.
    PresetsFixture f({saved("Cork", 7, {preset("Cork", LayerMode::line, 1)}),
                      saved("Felt", 10, {preset("Felt", LayerMode::fill, 2)}),
                      saved("Card", 7, {preset("Card", LayerMode::fill, 3)})});

    std::vector<double> powers;
    for (const MaterialPreset& offered : MaterialPresets::materialPresets(f.app))
        powers.push_back(offered.powerPercent);
    EXPECT_EQ(powers, (std::vector<double>{1, 3, 11})) << "saved in order, then built-in materials not saved";
    EXPECT_EQ(MaterialPresets::savedMaterialsForLaser(f.app), (QStringList{"Cork", "Card"}));

    struct Case {
        const char* name;
        QString material;
        LayerMode mode;
        std::optional<double> power;
    };
    const Case cases[] = {
        {"saved", "Cork", LayerMode::line, 1},
        {"a saved material hides the built-in mode it lacks", "Cork", LayerMode::fill, std::nullopt},
        {"built-in", "Oak", LayerMode::fill, 11},
        {"saved for another module", "Felt", LayerMode::fill, std::nullopt},
        {"exact name only", "oak", LayerMode::fill, std::nullopt},
        {"no such mode", "Oak", LayerMode::image, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<MaterialPreset> found = MaterialPresets::materialPreset(f.app, c.material, c.mode);
        // Comparing optionals lets one check cover both a wrong preset and a preset that should
        // not have been found.
        EXPECT_EQ(found ? std::optional(found->powerPercent) : std::nullopt, c.power) << c.name;
    }
}

TEST(MaterialPresets, MarksLight)
{
    struct Case {
        const char* name;
        std::vector<SavedMaterial> materials;
        std::optional<QString> chosen;
        bool marksLight;
    };
    // The profile in the fixture has no Slate, so the built-in light list works on the name alone
    // and does not need the profile to offer the material.
    const Case cases[] = {
        {"no material", {}, std::nullopt, false},
        {"built-in light list", {}, "Slate", true},
        {"any other name", {}, "Oak", false},
        {"a saved material decides by its flag", {saved("Slate", 7, {}, false)}, "Slate", false},
        {"saved as light", {saved("Oak", 7, {}, true)}, "Oak", true},
        {"saved for another module does not count", {saved("Oak", 12, {}, true)}, "Oak", false},
        {"the first saved of the name decides", {saved("Oak", 7, {}, true), saved("Oak", 7, {}, false)}, "Oak", true},
    };
    for (const Case& c : cases) {
        PresetsFixture f(c.materials);
        f.app.setMaterial(c.chosen);
        // One call reads the chosen material from the model and the other is handed the name; both
        // must agree, also when no material is chosen.
        EXPECT_EQ(MaterialPresets::chosenMaterialMarksLight(f.app), c.marksLight) << c.name;
        EXPECT_EQ(MaterialPresets::marksLight(f.app, c.chosen), c.marksLight) << c.name;
    }
}

} // namespace
} // namespace kc
