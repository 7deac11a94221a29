/*
 * Checks the link between layers and the way items burn: reading the choice from an item's layer,
 * changing it by moving the item to another layer, adding a layer when none matches, and handing
 * items on when a layer is deleted. The choice is not stored on the item; it follows from the mode
 * and name of the layer whose id the item carries. That is why the tests compare layer ids and
 * then read the choice back through burnAs.
 */
#include "app/model/editing/BurnModes.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;
using test::makeLayer;
using test::shapeAt;

// The mode is looked at before the name. A fill layer burns as fill whatever it is called, and an
// image layer has no choice at all. Among line layers, exactly "Outline" or "Guide" gives that
// choice, and other names, such as "outline" or "Guide 2", mean cut.
TEST(BurnModes, HowAnItemBurnsComesFromItsLayer)
{
    Document design;
    design.layers = {makeLayer("Engrave", LayerMode::fill), makeLayer("Guide", LayerMode::line),
                     makeLayer("Outline", LayerMode::line), makeLayer("Outline", LayerMode::line),
                     makeLayer("outline", LayerMode::line), makeLayer("Guide 2", LayerMode::line),
                     makeLayer("Photo", LayerMode::image), makeLayer("Guide", LayerMode::fill)};
    struct Case {
        const char* name;
        QUuid layer;
        std::optional<BurnAs> burnAs;
    };
    const Case cases[] = {
        {"fill", design.layers[0].id, BurnAs::fill},
        {"guide", design.layers[1].id, BurnAs::guide},
        {"outline", design.layers[2].id, BurnAs::outline},
        {"the second outline layer", design.layers[3].id, BurnAs::outline},
        {"names are case-sensitive", design.layers[4].id, BurnAs::cut},
        {"a number added makes a cut layer", design.layers[5].id, BurnAs::cut},
        {"pictures have no choice", design.layers[6].id, std::nullopt},
        {"a fill layer named Guide fills", design.layers[7].id, BurnAs::fill},
        {"a missing layer", QUuid::createUuid(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BurnModes::burnAs(design, shapeAt(c.layer, 0, 0, 1, 1)), c.burnAs) << c.name;
}

// An existing layer that already burns the chosen way is reused, and the first one in design order
// is taken. Cut finds none here although two line layers exist, because their names make them
// outline and guide, so a new layer is added.
TEST(BurnModes, ChoosingMovesTheSelectedItemOntoAMatchingLayer)
{
    struct Case {
        const char* name;
        BurnAs choice;
        std::optional<std::size_t> existing; // the layer taken, or nothing when one is added
        QString addedName;
    };
    // Layers: 0 Outline (line), 1 Guide (line), 2 Engrave (fill); the item starts on 2.
    const Case cases[] = {
        {"fill takes the first fill layer", BurnAs::fill, 2, ""},
        {"cut adds a line layer", BurnAs::cut, std::nullopt, "Cut 3"},
        {"outline takes the first Outline", BurnAs::outline, 0, ""},
        {"guide takes the Guide", BurnAs::guide, 1, ""},
    };
    // Both items start on the fill layer but just the first is selected, so the second must still
    // be there afterwards.
    for (const Case& c : cases) {
        EditingFixture f;
        std::vector<Layer> layers{makeLayer("Outline", LayerMode::line), makeLayer("Guide", LayerMode::line),
                                  makeLayer("Engrave", LayerMode::fill)};
        f.design({shapeAt(layers[2].id, 0, 0, 10, 10), shapeAt(layers[2].id, 20, 0, 10, 10)}, layers);
        f.app.setSelection(f.idAt(0));
        const std::size_t steps = f.undoSteps();

        BurnModes(f.app).setBurnAs(c.choice);

        const std::vector<Layer>& after = f.app.document().layers;
        // Existing layers keep their positions and a new one goes to the end, so an index into the
        // changed list finds the reused layer and back() the added one.
        const QUuid expected = c.existing ? after[*c.existing].id : after.back().id;
        EXPECT_EQ(after.size(), c.existing ? 3u : 4u) << c.name;
        EXPECT_EQ(f.itemAt(0).layerID, expected) << c.name;
        EXPECT_EQ(f.itemAt(1).layerID, layers[2].id) << c.name;
        if (!c.existing) {
            EXPECT_EQ(after.back().name, c.addedName) << c.name;
        }
        // The item is on the first fill layer from the start, so choosing fill changes nothing and
        // leaves no undo step. For the other choices, adding a layer and moving the item count as
        // one step together.
        EXPECT_EQ(f.undoSteps(), steps + (c.choice == BurnAs::fill ? 0 : 1)) << c.name;
        EXPECT_EQ(BurnModes::burnAs(f.app.document(), f.itemAt(0)), c.choice) << c.name;
    }
}

// A new outline layer borrows power and speed from the material's fill preset, not from its line
// preset: Birch gives 35 and 2500, not 90 and 300. Felt has no fill preset, so the result is the
// same 60 and 3000 as without a material. A guide ignores the material and is added switched off
// at zero power.
TEST(BurnModes, AddedOutlineAndGuideLayers)
{
    struct Case {
        const char* name;
        BurnAs choice;
        std::optional<QString> material;
        double power;
        double speed;
        bool enabled;
    };
    const Case cases[] = {
        {"outline without a material", BurnAs::outline, std::nullopt, 60, 3000, true},
        {"outline, material without a fill preset", BurnAs::outline, "Felt", 60, 3000, true},
        {"outline at the material's fill preset", BurnAs::outline, "Birch", 35, 2500, true},
        {"guide: off at 0 %", BurnAs::guide, "Birch", 0, 3000, false},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        MachineProfile profile = f.app.profile();
        profile.materials = {MaterialPreset{"Birch", LayerMode::fill, 35, 2500, 4, false, 0.05},
                             MaterialPreset{"Birch", LayerMode::line, 90, 300, 3, false, std::nullopt},
                             MaterialPreset{"Felt", LayerMode::line, 70, 500, 2, false, std::nullopt}};
        f.app.setProfile(profile);
        f.app.setMaterial(c.material);
        f.design({});

        // The design has no items, so there is nothing to move, yet the layer is still added.
        BurnModes(f.app).setBurnAs(c.choice);

        const Layer& added = f.app.document().layers.back();
        EXPECT_EQ(added.name, BurnAsValues::rawValue(c.choice)) << c.name;
        EXPECT_EQ(added.mode, LayerMode::line) << c.name;
        EXPECT_EQ(added.powerPercent, c.power) << c.name;
        EXPECT_EQ(added.speed, c.speed) << c.name;
        // Passes and line interval do not come from the preset: Birch's fill preset has 4 passes
        // and an interval of 0.05, but the new layer gets 1 and 0.1.
        EXPECT_EQ(added.passes, 1) << c.name;
        EXPECT_EQ(added.lineInterval, 0.1) << c.name;
        EXPECT_EQ(added.enabled, c.enabled) << c.name;

        // Chosen again (nothing selected): the same layer, not a second one.
        const std::size_t count = f.app.document().layers.size();
        EXPECT_EQ(BurnModes(f.app).layerForBurnAs(c.choice), added.id) << c.name;
        EXPECT_EQ(f.app.document().layers.size(), count) << c.name;
    }
}

// Items on a deleted layer are kept and moved. They go to another layer of the same mode if there
// is one, otherwise to the first that remains. In the first case the fill layer at index 2 is
// preferred to the line layer at index 0.
TEST(BurnModes, DeletingALayerHandsItsItemsOn)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, LayerMode>> layers;
        std::size_t deleted;
        std::optional<std::size_t> receiving; // nothing: the design stays
    };
    const Case cases[] = {
        {"another layer of its mode, even after a line layer",
         {{"Cut", LayerMode::line}, {"Engrave", LayerMode::fill}, {"Engrave 2", LayerMode::fill}}, 1, 2},
        {"the only picture layer: the first remaining layer",
         {{"Cut", LayerMode::line}, {"Engrave", LayerMode::fill}, {"Photo", LayerMode::image}}, 2, 0},
        {"one of exactly two", {{"Cut", LayerMode::line}, {"Engrave", LayerMode::fill}}, 0, 1},
        {"the last layer stays", {{"Cut", LayerMode::line}}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        std::vector<Layer> layers;
        for (const auto& [name, mode] : c.layers)
            layers.push_back(makeLayer(name, mode));
        // One item per layer, in the same order, so the index of the deleted layer is also the
        // index of the item that must move.
        std::vector<JobItem> items;
        for (const Layer& layer : layers)
            items.push_back(shapeAt(layer.id, 0, 0, 5, 5));
        f.design(items, layers);
        const Document before = f.app.document();
        const std::size_t steps = f.undoSteps();

        BurnModes(f.app).deleteLayer(layers[c.deleted].id);

        // The last layer cannot be deleted, as its item would have no layer left to go to.
        if (!c.receiving) {
            EXPECT_EQ(f.app.document(), before) << c.name;
            continue;
        }
        std::vector<Layer> remaining = layers;
        remaining.erase(remaining.begin() + std::ptrdiff_t(c.deleted));
        EXPECT_EQ(f.app.document().layers, remaining) << c.name;
        EXPECT_EQ(f.itemAt(c.deleted).layerID, layers[*c.receiving].id) << c.name;
        EXPECT_EQ(f.app.document().items.size(), items.size()) << c.name;
        // Moving the items and removing the layer must be undone together; a step between them
        // would show a half-finished deletion.
        EXPECT_EQ(f.undoSteps(), steps + 1) << c.name;
    }

    EditingFixture f;
    f.design({});
    const Document before = f.app.document();
    BurnModes(f.app).deleteLayer(QUuid::createUuid());
    EXPECT_EQ(f.app.document(), before) << "no such layer";
}

} // namespace
} // namespace kc
