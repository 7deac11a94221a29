/*
 * Checks how layers get their settings: from a chosen material, from the laser's starting
 * settings, or not at all. The fixture puts a small list of presets into the machine profile;
 * tests then build layers, choose a material and call the app or LayerChoice, and read the layers
 * back from the document. Which preset a layer gets depends on its mode and also on its role:
 * guides are left alone, and outlines are line layers that take the fill settings.
 */
#include "LaserCore/machine/ProfileFitting.h"
#include "app/model/editing/LayerChoice.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>


namespace kc {
namespace {

using test::EditingFixture;
using test::makeLayer;

// Without a line interval the preset says nothing about it, and a layer that takes the preset
// keeps its own.
MaterialPreset preset(const QString& material, LayerMode mode, double power, double speed, int passes,
                      std::optional<double> lineInterval = std::nullopt)
{
    MaterialPreset made;
    made.material = material;
    made.mode = mode;
    made.powerPercent = power;
    made.speed = speed;
    made.passes = passes;
    made.lineInterval = lineInterval;
    return made;
}

// The laser offers "Birch" for fill (with a line interval) and line, "Felt" for fill only, and
// the light-marking "Slate" for fill.
struct MaterialsFixture : EditingFixture {
    MaterialsFixture()
    {
        // The profile is copied, given its materials and set again as a whole; the rest of it
        // stays as the fixture had it.
        MachineProfile profile = app.profile();
        profile.materials = {preset("Birch", LayerMode::fill, 40, 2000, 1, 0.08),
                             preset("Birch", LayerMode::line, 90, 300, 3), preset("Felt", LayerMode::fill, 15, 4000, 1),
                             preset("Slate", LayerMode::fill, 30, 2500, 1)};
        app.setProfile(profile);
    }
};

// The bytes are no real image. That is enough here because the tests read only the adjustments
// stored beside them.
JobItem picture(const QUuid& layerID)
{
    JobItem item = test::shapeAt(layerID, 0, 0, 10, 10);
    item.content = ImageContent{QByteArray("not decoded here"), {}};
    return item;
}

TEST(LayersAndMaterials, AMaterialSetsEachLayerByItsKind)
{
    struct Expected {
        double power;
        double speed;
        int passes;
        double lineInterval;
    };
    struct Case {
        const char* material;
        Expected guide, outline, cut, engrave;
    };
    const Expected guide{0, 3000, 1, 0.1};
    // What a layer holds before a material is applied: the power, speed and interval makeLayer
    // gives by default, and the two passes set below.
    const Expected untouched{50, 1000, 2, 0.1};
    // Outline is a line layer, yet with Birch it takes the fill preset's 40% at 2000 and one pass,
    // not the line preset's 90% at 300. It does not take the fill interval of 0.08, which reaches
    // the Engrave layer alone. Felt has no interval, so Engrave stays at 0.1.
    const Case cases[] = {
        {"Birch", guide, {40, 2000, 1, 0.1}, {90, 300, 3, 0.1}, {40, 2000, 1, 0.08}},
        // No line preset: the cut layer keeps its settings.
        {"Felt", guide, {15, 4000, 1, 0.1}, untouched, {15, 4000, 1, 0.1}},
    };
    for (const Case& c : cases) {
        MaterialsFixture f;
        std::vector<Layer> layers{makeLayer("Guide", LayerMode::line, 0, 3000), makeLayer("Outline", LayerMode::line),
                                  makeLayer("Cut 1", LayerMode::line), makeLayer("Engrave 1", LayerMode::fill)};
        // Two passes make a preset's single pass visible as a change; with one pass everywhere it
        // could not be told from a layer left alone.
        for (Layer& layer : layers)
            layer.passes = layer.name == "Guide" ? 1 : 2;
        f.design({}, layers);
        const std::size_t steps = f.undoSteps();

        f.app.setMaterial(c.material);
        f.app.applyMaterial();

        const Expected expected[] = {c.guide, c.outline, c.cut, c.engrave};
        // The expected values stand in the order in which the layers were created: guide, outline,
        // cut, engrave.
        for (std::size_t index = 0; index < 4; ++index) {
            const Layer& layer = f.app.document().layers[index];
            EXPECT_EQ(layer.powerPercent, expected[index].power) << c.material << ' ' << layer.name.toStdString();
            EXPECT_EQ(layer.speed, expected[index].speed) << c.material << ' ' << layer.name.toStdString();
            EXPECT_EQ(layer.passes, expected[index].passes) << c.material << ' ' << layer.name.toStdString();
            EXPECT_EQ(layer.lineInterval, expected[index].lineInterval) << c.material << ' ' << layer.name.toStdString();
        }
        // Changing several layers at once must still be undone in one step.
        EXPECT_EQ(f.undoSteps(), steps + 1) << c.material;
    }
}

TEST(LayersAndMaterials, AMaterialTestGridKeepsItsSettings)
{
    MaterialsFixture f;
    f.design({}, std::vector<Layer>{makeLayer("40% @ 3000", LayerMode::fill, 40, 3000), makeLayer("Engrave", LayerMode::fill)});
    // The whole document is compared, so the plain Engrave layer beside the grid layer must stay
    // too, although Birch has a fill preset that changes such a layer in a design without a grid.
    const Document grid = f.app.document();
    f.app.setMaterial("Birch");
    f.app.applyMaterial();
    EXPECT_EQ(f.app.document(), grid);
}

TEST(LayersAndMaterials, PicturesFollowWhetherTheMaterialMarksLight)
{
    MaterialsFixture f;
    const std::vector<Layer>& layers = Document::defaultLayers();
    f.design({picture(layers[2].id), picture(layers[2].id)});
    // Reads the document anew at each call, so it can be used after each material. std::get throws
    // if an item is not a picture.
    const auto inverted = [&] {
        std::vector<bool> flags;
        for (const JobItem& item : f.app.document().items)
            flags.push_back(std::get<ImageContent>(item.content).adjustments.invert);
        return flags;
    };

    f.app.setMaterial("Slate");
    f.app.applyMaterial();
    EXPECT_EQ(inverted(), (std::vector<bool>{true, true}));

    // Going back to a material that does not mark light must clear the flag again, not merely
    // leave it as Slate set it.
    f.app.setMaterial("Birch");
    f.app.applyMaterial();
    EXPECT_EQ(inverted(), (std::vector<bool>{false, false}));
}

TEST(LayersAndMaterials, TheFirstLayerOfAModeOrANewOne)
{
    MaterialsFixture f;
    // Both line layers have special roles, so neither may serve as the cut layer and a new one has
    // to be added.
    f.design({}, std::vector<Layer>{makeLayer("Outline", LayerMode::line), makeLayer("Guide", LayerMode::line),
                                    makeLayer("Engrave", LayerMode::fill)});
    LayerChoice layers(f.app);

    // An engraving layer exists, so its id is returned and nothing is added.
    EXPECT_EQ(layers.layerID(LayerMode::fill), f.app.document().layers[2].id);

    // This call adds the layer, so the document is read after it. Outline and Guide already make
    // two line layers, which gives the new one the number 3.
    const QUuid cut = layers.layerID(LayerMode::line);
    ASSERT_EQ(f.app.document().layers.size(), 4u);
    const Layer& added = f.app.document().layers.back();
    EXPECT_EQ(added.id, cut);
    EXPECT_EQ(added.mode, LayerMode::line);
    EXPECT_EQ(added.name, "Cut 3") << "every line layer counts in the number";
    EXPECT_EQ(layers.layerID(LayerMode::line), cut) << "asked again, the same layer";
    EXPECT_EQ(f.app.document().layers.size(), 4u);
}

TEST(LayersAndMaterials, NewLayersTakeTheLaserOrTheMaterial)
{
    struct Case {
        const char* name;
        std::optional<QString> material;
        LayerMode mode;
        QString layerName;
        std::optional<double> power; // nothing: the laser's starting setting
    };
    const Case cases[] = {
        {"engrave, no material", std::nullopt, LayerMode::fill, "Engrave 2", std::nullopt},
        {"photo", std::nullopt, LayerMode::image, "Photo 2", std::nullopt},
        {"engrave with a preset", "Birch", LayerMode::fill, "Engrave 2", 40},
        {"cut with a material without a line preset", "Felt", LayerMode::line, "Cut 2", std::nullopt},
    };
    for (const Case& c : cases) {
        MaterialsFixture f;
        f.design({});
        f.app.setMaterial(c.material);

        LayerChoice(f.app).addLayer(c.mode);

        const Layer& added = f.app.document().layers.back();
        // Expected power comes from the same profile the app uses, so the test does not depend on
        // the fixture's particular laser.
        const ProfileFitting::StartingSettings start = ProfileFitting::startingSettings(f.app.profile(), c.mode);
        EXPECT_EQ(added.name, c.layerName) << c.name;
        EXPECT_EQ(added.mode, c.mode) << c.name;
        EXPECT_EQ(added.powerPercent, c.power.value_or(start.power)) << c.name;
        EXPECT_TRUE(added.enabled) << c.name;
        // A power in the case means that a preset applies. The only such case is Birch for fill,
        // whose interval is 0.08; the others expect 0.1.
        EXPECT_EQ(added.lineInterval, c.power ? 0.08 : 0.1) << c.name;
    }
}

TEST(LayersAndMaterials, OpenedDesignsThatAskForYourSettings)
{
    struct Case {
        const char* name;
        std::optional<bool> usesYourSettings;
        std::optional<QString> material;
        bool adapted;
        bool noted;
    };
    // The note asks the user to pick a material, so it is expected only when the design was
    // adapted and none is chosen.
    const Case cases[] = {
        {"not asked", std::nullopt, std::nullopt, false, false},
        {"asked: the laser's starting settings", true, std::nullopt, true, true},
        {"asked with a material: the material", true, "Felt", true, false},
    };
    for (const Case& c : cases) {
        MaterialsFixture f;
        Document design;
        // Power and speed of 1, and four passes on the outline, differ from the settings expected
        // after adapting, so a layer that was skipped shows up.
        design.layers = {makeLayer("Guide", LayerMode::line, 0, 3000), makeLayer("Outline", LayerMode::line, 1, 1),
                         makeLayer("Cut", LayerMode::line, 1, 1), makeLayer("Engrave", LayerMode::fill, 1, 1)};
        design.layers[1].passes = 4;
        design.usesYourSettings = c.usesYourSettings;
        f.app.setDocument(design);
        f.app.setMaterial(c.material);

        LayerChoice(f.app).adaptLayersToLaser();

        const std::vector<Layer>& layers = f.app.document().layers;
        EXPECT_EQ(layers[0], design.layers[0]) << c.name << ": guides are never touched";
        if (!c.adapted) {
            EXPECT_EQ(f.app.document(), design) << c.name;
        } else if (c.material) {
            // Felt offers 15% for fill and nothing for line, so the engraving layer changes while
            // the cut layer keeps its 1%.
            EXPECT_EQ(layers[3].powerPercent, 15) << c.name;
            EXPECT_EQ(layers[2].powerPercent, 1) << c.name << ": no line preset";
        } else {
            const auto fill = ProfileFitting::startingSettings(f.app.profile(), LayerMode::fill);
            const auto line = ProfileFitting::startingSettings(f.app.profile(), LayerMode::line);
            EXPECT_EQ(layers[1].powerPercent, fill.power) << c.name << ": outlines at engraving settings";
            EXPECT_EQ(layers[1].passes, 1) << c.name;
            EXPECT_EQ(layers[2].powerPercent, line.power) << c.name;
            EXPECT_EQ(layers[3].speed, fill.speed) << c.name;
        }
        // Also guards the call to back() below, which needs a line in the console.
        ASSERT_EQ(f.app.console().empty(), !c.noted) << c.name;
        if (c.noted) {
            EXPECT_EQ(f.app.console().back().text,
                      "Opened a Kestrelcut project: its layers are set for your " + f.app.profile().displayName +
                          ". Pick your material to set the power and speed for it.");
        }
    }
}

} // namespace
} // namespace kc
