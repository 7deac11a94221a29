/*
 * Exercises saving, deleting, offering and reloading the user's own materials through a whole app
 * model. MaterialsFixture prepares a laser, a profile and a design; saving turns the design's
 * layers into presets filed under a name and the current laser power, and MaterialPresets then
 * decides what is offered. The list lives in the model and is written to the defaults store, whose
 * write counts and raw bytes the tests inspect. Name and power together identify an entry, so
 * tests switch the laser power before a call to choose which entry it acts on.
 */
#include "app/model/lasers/MaterialPresets.h"
#include "app/model/lasers/MyMaterials.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::ModelFixture;

// The line interval defaults to 0.1 for line layers too, so a saved line preset without an
// interval proves that saving dropped it.
Layer layer(LayerMode mode, double power, double speed, bool enabled = true, double lineInterval = 0.1, int passes = 1)
{
    Layer made;
    made.id = QUuid::createUuid();
    made.mode = mode;
    made.powerPercent = power;
    made.speed = speed;
    made.enabled = enabled;
    made.lineInterval = lineInterval;
    made.passes = passes;
    return made;
}

MaterialPreset builtIn(const QString& material, LayerMode mode, double power)
{
    MaterialPreset made;
    made.material = material;
    made.mode = mode;
    made.powerPercent = power;
    made.speed = 1000;
    return made;
}

// A 10 W laser whose profile offers Basswood in all three modes and Slate for fill; the design
// holds the given layers.
struct MaterialsFixture : ModelFixture {
    AppModel& app = makeModel();

    explicit MaterialsFixture(std::vector<Layer> layers = {layer(LayerMode::fill, 40, 3000, true, 0.08),
                                                           layer(LayerMode::line, 90, 300),
                                                           layer(LayerMode::image, 30, 2500, true, 0.07)})
    {
        app.setLaserWatts(10);
        MachineProfile profile = app.profile();
        // The built-in powers 11 to 14 differ from the default layers' 40, 90 and 30, so a
        // preset's power shows whether it was saved or built in.
        profile.materials = {builtIn("Basswood", LayerMode::fill, 11), builtIn("Basswood", LayerMode::line, 12),
                             builtIn("Basswood", LayerMode::image, 13), builtIn("Slate", LayerMode::fill, 14)};
        app.setProfile(profile);
        Document design = app.document();
        design.layers = std::move(layers);
        app.setDocument(design);
    }

    // Presets come one per material and mode, so repeats of a name are skipped. The names keep the
    // order in which they are first offered.
    QStringList offeredNames() const
    {
        QStringList names;
        for (const MaterialPreset& preset : MaterialPresets::materialPresets(app)) {
            if (!names.contains(preset.material))
                names.append(preset.material);
        }
        return names;
    }
};

TEST(MyMaterials, SavedMaterialIsOfferedOnlyAtItsExactPower)
{
    MaterialsFixture f;
    MyMaterials::saveMyMaterial(f.app, "Basswood", false);

    struct Case {
        double watts;
        bool offered;
    };
    // 10.5 shows that a near power does not match. The last case returns to 10 to show that the
    // entry was kept while other powers were set, and merely not offered.
    for (const Case c : {Case{10, true}, Case{10.5, false}, Case{5, false}, Case{10, true}}) {
        f.app.setLaserWatts(c.watts);
        const auto fill = MaterialPresets::materialPreset(f.app, "Basswood", LayerMode::fill);
        // Stops the test here when nothing is found, because the next check dereferences the
        // result.
        ASSERT_TRUE(fill) << c.watts;
        EXPECT_EQ(fill->powerPercent, c.offered ? 40 : 11) << c.watts;
        EXPECT_EQ(MaterialPresets::savedMaterialsForLaser(f.app).contains("Basswood"), c.offered) << c.watts;
    }
}

TEST(MyMaterials, SavedNamesakeHidesTheBuiltInMaterialInEveryMode)
{
    // With just a fill layer, the saved Basswood gets a single preset. The built-in line and image
    // presets, 12 and 13, must not fill the gaps.
    MaterialsFixture f({layer(LayerMode::fill, 40, 3000)});
    MyMaterials::saveMyMaterial(f.app, "Basswood", false);
    EXPECT_TRUE(MaterialPresets::materialPreset(f.app, "Basswood", LayerMode::fill));
    EXPECT_FALSE(MaterialPresets::materialPreset(f.app, "Basswood", LayerMode::line));
    EXPECT_FALSE(MaterialPresets::materialPreset(f.app, "Basswood", LayerMode::image));
    EXPECT_EQ(f.offeredNames(), (QStringList{"Basswood", "Slate"}));
}

TEST(MyMaterials, SavingTrimsTheNameChoosesItAndLogs)
{
    MaterialsFixture f;
    MyMaterials::saveMyMaterial(f.app, "  \n Walnut coasters\t\n", true);

    ASSERT_EQ(f.app.myMaterials().size(), 1u);
    const SavedMaterial& saved = f.app.myMaterials().front();
    EXPECT_EQ(saved.name, "Walnut coasters");
    EXPECT_EQ(saved.watts, 10);
    EXPECT_TRUE(saved.marksLight);
    // The presets come in the order fill, line, image. The size must hold before the indexed
    // checks below can run.
    ASSERT_EQ(saved.presets.size(), 3u);
    for (const MaterialPreset& preset : saved.presets)
        EXPECT_EQ(preset.material, "Walnut coasters");
    EXPECT_EQ(saved.presets[0].lineInterval, 0.08) << "fill keeps its line interval";
    EXPECT_EQ(saved.presets[1].lineInterval, std::nullopt) << "line presets carry none";
    EXPECT_EQ(saved.presets[2].lineInterval, 0.07) << "image keeps its line interval";
    EXPECT_EQ(f.app.material(), "Walnut coasters");
    EXPECT_EQ(f.app.console().back().text, "Saved “Walnut coasters” with your settings for the 10W laser.");
}

TEST(MyMaterials, SavingTheInfraredModuleNamesIt)
{
    MaterialsFixture f;
    // The value 1064 selects the infrared module, and the log must call it 1W IR instead of
    // printing the number as watts.
    f.app.setLaserWatts(1064);
    MyMaterials::saveMyMaterial(f.app, "Steel tag", false);
    EXPECT_EQ(f.app.console().back().text, "Saved “Steel tag” with your settings for the 1W IR laser.");
}

TEST(MyMaterials, NameOfWhiteSpaceOnlyIsIgnored)
{
    MaterialsFixture f;
    // Building the fixture may write to the store, so counting starts afresh just before the call
    // under test.
    f.defaults.clearWrites();
    MyMaterials::saveMyMaterial(f.app, " \n\t ", false);
    EXPECT_TRUE(f.app.myMaterials().empty());
    EXPECT_EQ(f.defaults.writes("myMaterials"), 0);
    EXPECT_EQ(f.app.material(), std::nullopt);
}

TEST(MyMaterials, SavingAgainReplacesAtThisPowerOnlyAndMovesToTheEnd)
{
    MaterialsFixture f;
    MyMaterials::saveMyMaterial(f.app, "Cork", false);
    f.app.setLaserWatts(5);
    MyMaterials::saveMyMaterial(f.app, "Cork", false);
    f.app.setLaserWatts(10);
    MyMaterials::saveMyMaterial(f.app, "Felt", false);
    f.defaults.clearWrites();
    // Before this call the list is Cork at 10, Cork at 5, Felt at 10. Saving removes the first
    // entry and appends the new one, so Cork at 5 moves to the front and Cork at 10 ends up last.
    MyMaterials::saveMyMaterial(f.app, "Cork", true);

    std::vector<std::pair<QString, double>> kept;
    for (const SavedMaterial& saved : f.app.myMaterials())
        kept.emplace_back(saved.name, saved.watts);
    EXPECT_EQ(kept, (std::vector<std::pair<QString, double>>{{"Cork", 5}, {"Felt", 10}, {"Cork", 10}}));
    EXPECT_EQ(f.defaults.writes("myMaterials"), 2) << "written after the removal and after the append";
    EXPECT_TRUE(f.app.myMaterials().back().marksLight);
}

// The enabled flag is a preference and not a filter: a layer that is switched off still supplies
// the preset when no layer of that mode is on. No preset results when the design has no layer of
// the mode at all.
TEST(MyMaterials, LayerPresetTakesTheFirstEnabledLayerElseTheFirst)
{
    struct Case {
        const char* what;
        std::vector<Layer> layers;
        std::optional<double> linePower;
    };
    const Case cases[] = {
        {"all line layers off: the first",
         {layer(LayerMode::line, 50, 300, false), layer(LayerMode::line, 60, 300, false)}, 50},
        {"an enabled one later wins",
         {layer(LayerMode::line, 50, 300, false), layer(LayerMode::line, 60, 300, true)}, 60},
        {"no line layer", {layer(LayerMode::fill, 50, 300)}, std::nullopt},
    };
    for (const Case& c : cases) {
        MaterialsFixture f(c.layers);
        const auto preset = MyMaterials::layerPreset(f.app, LayerMode::line);
        EXPECT_EQ(preset ? std::optional<double>(preset->powerPercent) : std::nullopt, c.linePower) << c.what;
        if (preset) {
            // A preset taken from a layer counts as verified but has no material name yet; the
            // name is present once the material has been saved.
            EXPECT_TRUE(preset->verified);
            EXPECT_TRUE(preset->material.isEmpty());
        }
    }
}

TEST(MyMaterials, DesignWithoutLayersSavesNoPresetsButStillHidesTheBuiltInName)
{
    MaterialsFixture noImage({layer(LayerMode::fill, 40, 3000), layer(LayerMode::line, 90, 300)});
    MyMaterials::saveMyMaterial(noImage.app, "Card", false);
    EXPECT_EQ(noImage.app.myMaterials().front().presets.size(), 2u);

    // The empty vector is passed explicitly, since leaving the argument out would give the three
    // default layers.
    MaterialsFixture empty(std::vector<Layer>{});
    // The built-in Slate has one fill preset. The saved Slate hides it and has no preset of its
    // own to offer, so the name disappears from the list.
    MyMaterials::saveMyMaterial(empty.app, "Slate", false);
    EXPECT_TRUE(empty.app.myMaterials().front().presets.empty());
    EXPECT_EQ(empty.offeredNames(), (QStringList{"Basswood"}));
}

TEST(MyMaterials, DeletingTheChosenMaterialClearsItAndKeepsTheLayers)
{
    MaterialsFixture f;
    MyMaterials::saveMyMaterial(f.app, "Walnut", false);
    f.app.setLaserWatts(5);
    MyMaterials::saveMyMaterial(f.app, "Walnut", false);
    // Deleting acts on the entry for the current power, so the laser must be back at 10 W before
    // the delete.
    f.app.setLaserWatts(10);
    // The material is chosen again explicitly, so the test does not depend on what changing the
    // power does to the choice.
    f.app.setMaterial(QStringLiteral("Walnut"));
    // This copy is taken before the delete, to compare with the design's layers afterwards.
    const std::vector<Layer> layers = f.app.document().layers;

    MyMaterials::deleteMyMaterial(f.app, "Walnut");
    ASSERT_EQ(f.app.myMaterials().size(), 1u);
    EXPECT_EQ(f.app.myMaterials().front().watts, 5) << "the same name at another power stays";
    EXPECT_EQ(f.app.material(), std::nullopt);
    EXPECT_EQ(f.app.document().layers, layers);
    EXPECT_EQ(f.app.console().back().text, "Deleted your preset “Walnut”.");
}

TEST(MyMaterials, DeletingAMissingNameStillWritesAndLogs)
{
    MaterialsFixture f;
    MyMaterials::saveMyMaterial(f.app, "Walnut", false);
    const SavedMaterials before = f.app.myMaterials();
    f.defaults.clearWrites();
    // The lower-case name matches no entry, so the list and the chosen material stay as they are.
    // The list is still written once and the message repeats the name as it was given.
    MyMaterials::deleteMyMaterial(f.app, "walnut");
    EXPECT_EQ(f.app.myMaterials(), before) << "names compare with letter case";
    EXPECT_EQ(f.defaults.writes("myMaterials"), 1);
    EXPECT_EQ(f.app.material(), "Walnut");
    EXPECT_EQ(f.app.console().back().text, "Deleted your preset “walnut”.");
}

TEST(MyMaterials, UnreadableStoredListStartsEmptyAndIsOverwrittenAtTheFirstChange)
{
    // The plain ModelFixture is used because the bad bytes have to be stored before the model
    // loads them; MaterialsFixture creates its model while it is being constructed.
    ModelFixture f;
    f.defaults.setBytes("myMaterials", "not a list");
    f.defaults.clearWrites();
    AppModel& app = f.makeModel();
    EXPECT_TRUE(app.myMaterials().empty());
    EXPECT_EQ(f.defaults.writes("myMaterials"), 0) << "the initializer's load writes nothing";
    EXPECT_EQ(f.defaults.bytes("myMaterials"), "not a list");
    // There is no Oak to remove, but the delete writes the list anyway, and the empty list
    // replaces the unreadable bytes.
    MyMaterials::deleteMyMaterial(app, "Oak");
    EXPECT_EQ(f.defaults.bytes("myMaterials"), "[]");
}

TEST(MyMaterials, SavedMaterialsSurviveARestart)
{
    MaterialsFixture f;
    MyMaterials::saveMyMaterial(f.app, "Walnut coasters", true);
    const SavedMaterials saved = f.app.myMaterials();

    // The second model shares nothing with the first but the store and the helper objects, so its
    // list must have come from the stored bytes.
    AppModel restarted(f.defaults, f.keepAwake, f.guard, f.clock);
    EXPECT_EQ(restarted.myMaterials(), saved);
}

} // namespace
} // namespace kc
