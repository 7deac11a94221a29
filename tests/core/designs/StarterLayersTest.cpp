// How the starter projects tune their layers from the machine's presets and module.
#include "LaserCore/designs/StarterProjects.h"

#include "DesignSamples.h"
#include "StarterSamples.h"

#include <gtest/gtest.h>

using namespace kc;
using namespace kc::startersamples;

// The 3 mm stock uses the presets named plain "Basswood"; other thicknesses look for their own
// name, such as "Basswood, 2.5 mm". Within a name the first line preset wins, so 3 mm takes 95% at
// 350 and never reaches the 10% one after it.
TEST(StarterCutLayer, LooksUpTheStocksMaterial)
{
    const MachineProfile profile = profileWith({
        preset("Basswood", LayerMode::fill, 30, 6000, 1),
        preset("Basswood", LayerMode::line, 95, 350, 5, 0.15),
        preset("Basswood", LayerMode::line, 10, 10, 9),
        preset("Basswood, 2 mm", LayerMode::line, 85, 450, 2),
        preset("Basswood, 2.5 mm", LayerMode::line, 90, 400, 3),
    }, 10);
    const struct {
        double thickness;
        double power, speed;
        int passes;
        double lineInterval;
    } cases[] = {
        {3, 95, 350, 5, 0.15}, // the first line preset; the fill preset does not count
        {2, 85, 450, 2, 0.1},  // a preset without an interval keeps 0.1 mm
        {2.5, 90, 400, 3, 0.1},
    };
    for (const auto& c : cases) {
        const Layer layer = StarterProjects::cutLayer(profile, c.thickness);
        EXPECT_EQ(layer, layerLike(layer, "Cut", LayerMode::line, c.power, c.speed, c.passes, c.lineInterval))
            << c.thickness << " mm";
    }
    // Two layers from equal input still get different ids. This is why layerLike() copies the id
    // from the layer under test.
    EXPECT_NE(StarterProjects::cutLayer(profile, 3).id, StarterProjects::cutLayer(profile, 3).id);
}

// Without a matching preset, power and speed stay at 100% and 700 and only the passes change with
// the module. On 3 mm that is 6 passes below 7 W, 4 from 7 W and 3 from 10 W; on 2 mm it is 3, 2
// and 1. An unknown module gets the middle row.
TEST(StarterCutLayer, PassesFollowTheModuleWithoutAPreset)
{
    // The pairs 6.99 and 7, and 9.99 and 10, sit on either side of the two limits, so they show
    // that each limit belongs to the stronger group.
    const struct {
        std::optional<double> watts;
        double thickness;
        int passes;
    } cases[] = {
        {5.5, 3, 6},  {10, 3, 3},     {std::nullopt, 3, 4}, {std::nullopt, 2, 2}, {7, 3, 4},  {7, 2, 2},
        {9.99, 3, 4}, {6.99, 2, 3},   {10, 2, 1},           {22, 1.5, 1},         {5.5, 2, 3},
        {MachineProfile::infraredModule, 3, 6}, // the 1 W infrared module counts among the weakest
        {MachineProfile::infraredModule, 2, 3},
    };
    for (const auto& c : cases) {
        // A preset for another stock or mode is no match.
        const MachineProfile profile = profileWith({preset("Basswood", LayerMode::fill, 30, 6000, 1),
                                                    preset("Basswood, 4 mm", LayerMode::line, 100, 200, 9)},
                                                   c.watts);
        const Layer layer = StarterProjects::cutLayer(profile, c.thickness);
        // In a failure message -1 W stands for an unknown module.
        EXPECT_EQ(layer, layerLike(layer, "Cut", LayerMode::line, 100, 700, c.passes, 0.1))
            << c.watts.value_or(-1) << " W, " << c.thickness << " mm";
    }
}

// Power, speed and interval come from the first line preset named exactly "Balsa", but the passes
// stay at 2 whatever the preset says: the rows here ask for 1, 3 or 4. Without a match the cut is
// 80% at 1500.
TEST(StarterLayers, BalsaCutTakesThePresetButTwoPasses)
{
    const struct {
        const char* what;
        std::vector<MaterialPreset> presets;
        double power, speed, lineInterval;
    } cases[] = {
        {"no preset", {}, 80, 1500, 0.1},
        {"the first line preset",
         {preset("Balsa", LayerMode::fill, 20, 6000, 1), preset("Balsa", LayerMode::line, 65, 900, 1),
          preset("Balsa", LayerMode::line, 50, 500, 3, 0.2)},
         65, 900, 0.1},
        {"with its interval", {preset("Balsa", LayerMode::line, 60, 1000, 4, 0.15)}, 60, 1000, 0.15},
        {"another material", {preset("Balsa wood", LayerMode::line, 60, 1000, 4)}, 80, 1500, 0.1},
    };
    for (const auto& c : cases) {
        const MachineProfile profile = profileWith(c.presets, 10);
        // Dragonfly and heart share one expectation, so both have to keep using the same balsa
        // cut.
        for (const Document& document : {StarterProjects::makeDragonfly(profile, std::nullopt),
                                          StarterProjects::makeHeartOrnament(profile, std::nullopt)}) {
            ASSERT_EQ(document.layers.size(), 1u) << c.what;
            const Layer& layer = document.layers.front();
            EXPECT_EQ(layer, layerLike(layer, "Cut", LayerMode::line, c.power, c.speed, 2, c.lineInterval)) << c.what;
        }
    }
}

// The image preset sets power, speed and passes, but its interval of 0.1 is overridden by 0.07. A
// fill preset for slate is passed over even when it comes first.
TEST(StarterLayers, SlatePhotoAlwaysAtFineInterval)
{
    const struct {
        const char* what;
        std::vector<MaterialPreset> presets;
        double power, speed;
        int passes;
    } cases[] = {
        {"no preset", {}, 35, 3000, 1},
        {"the image preset",
         {preset("Slate", LayerMode::fill, 90, 1000, 1), preset("Slate", LayerMode::image, 40, 2000, 2, 0.1)}, 40,
         2000, 2},
    };
    for (const auto& c : cases) {
        const Document coaster = StarterProjects::makeSlateCoaster(profileWith(c.presets), std::nullopt);
        ASSERT_EQ(coaster.layers.size(), 1u) << c.what;
        const Layer& layer = coaster.layers.front();
        EXPECT_EQ(layer, layerLike(layer, "Photo", LayerMode::image, c.power, c.speed, c.passes, 0.07)) << c.what;
        // Without a picture the coaster still has its photo layer, ready for use, but nothing on
        // it.
        EXPECT_TRUE(coaster.items.empty()) << c.what;
    }
}

// Both dice take their dots from the plain "Basswood" fill preset, or from 80% at 2000 without
// one. The 3 mm dice then runs them faster by the same ratio in both cases: 2000 x 8/7 rounds to
// 2286 and 3000 x 8/7 to 3429. Power, passes and interval are not scaled.
TEST(StarterLayers, DicePips)
{
    const MaterialPreset fill = preset("Basswood", LayerMode::fill, 70, 3000, 2, 0.08);
    const struct {
        const char* what;
        StarterProjects::Maker make;
        std::vector<MaterialPreset> presets;
        double power, speed;
        int passes;
        double lineInterval;
    } cases[] = {
        {"3 mm without a preset", StarterProjects::makeDice, {}, 80, 2286, 1, 0.1},
        {"3 mm with a preset", StarterProjects::makeDice, {preset("Basswood", LayerMode::line, 100, 300, 4), fill},
         70, 3429, 2, 0.08},
        {"2 mm without a preset", StarterProjects::makeThinDice, {}, 80, 2000, 1, 0.1},
        {"2 mm with a preset", StarterProjects::makeThinDice, {fill}, 70, 3000, 2, 0.08},
    };
    for (const auto& c : cases) {
        const Document dice = c.make(profileWith(c.presets, 10), std::nullopt);
        // Dots come before the cut, so they burn while the pieces are still held in the sheet. The
        // checks on layers[1] below rely on this order.
        ASSERT_EQ(layerNames(dice), (std::vector<QString>{"Dots", "Cut"})) << c.what;
        const Layer& dots = dice.layers.front();
        EXPECT_EQ(dots, layerLike(dots, "Dots", LayerMode::fill, c.power, c.speed, c.passes, c.lineInterval))
            << c.what;
    }
    // Each takes the cut layer of its own stock.
    const MachineProfile profile = profileWith({preset("Basswood", LayerMode::line, 100, 300, 4),
                                                preset("Basswood, 2 mm", LayerMode::line, 100, 500, 2)});
    EXPECT_EQ(StarterProjects::makeDice(profile, std::nullopt).layers[1].speed, 300);
    EXPECT_EQ(StarterProjects::makeThinDice(profile, std::nullopt).layers[1].speed, 500);
}

// The marking is drawn as lines but tuned from the fill preset, since it only marks the wood. A
// line preset holds cutting settings: in the first row its 100% at 300 in 4 passes must not reach
// the marking, which falls back to 80% at 2000.
TEST(StarterLayers, KnotMarkingStaysALineLayer)
{
    const struct {
        const char* what;
        std::vector<MaterialPreset> presets;
        double power, speed;
        int passes;
        double lineInterval;
    } cases[] = {
        {"no preset", {preset("Basswood", LayerMode::line, 100, 300, 4)}, 80, 2000, 1, 0.1},
        {"the fill preset", {preset("Basswood", LayerMode::fill, 70, 3500, 2, 0.08)}, 70, 3500, 2, 0.08},
    };
    for (const auto& c : cases) {
        const MachineProfile profile = profileWith(c.presets, 10);
        const struct {
            Document document;
            const char* layer;
        } knots[] = {{StarterProjects::makeKnotPuzzle(profile, std::nullopt), "Tips"},
                     {StarterProjects::makeKnotJigsaw(profile, std::nullopt), "Knot"}};
        for (const auto& knot : knots) {
            // Only the name of the marking layer differs between puzzle and jigsaw; in both it
            // comes before the cut.
            ASSERT_EQ(layerNames(knot.document), (std::vector<QString>{knot.layer, "Cut"})) << c.what;
            const Layer& marking = knot.document.layers.front();
            EXPECT_EQ(marking, layerLike(marking, knot.layer, LayerMode::line, c.power, c.speed, c.passes,
                                         c.lineInterval))
                << c.what;
        }
    }
}
