#include "app/model/designs/StarterDesigns.h"
#include "app/model/designs/MaterialChoice.h"
#include "LaserCore/machine/ProfileFitting.h"
#include "tests/model/designs/Artwork.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace kc {
namespace {

using test::EditingFixture;

MaterialPreset preset(const QString& material, LayerMode mode, double power, double speed = 1000)
{
    MaterialPreset made;
    made.material = material;
    made.mode = mode;
    made.powerPercent = power;
    made.speed = speed;
    return made;
}

// A project whose builder puts one 100 × 60 mm piece at (-30, 500), noting the picture it got.
StarterProjects::Project project(bool fixedSize, bool needsPicture, std::optional<QByteArray>* pictureSeen = nullptr)
{
    StarterProjects::Project made;
    made.id = QStringLiteral("test");
    made.name = QStringLiteral("Coaster");
    made.material = QStringLiteral("Cork");
    made.howTo = QStringLiteral("Burn it, then cut it out.");
    made.fixedSize = fixedSize;
    made.needsPicture = needsPicture;
    made.make = [pictureSeen](const MachineProfile&, const std::optional<QByteArray>& picture) {
        if (pictureSeen)
            *pictureSeen = picture;
        Document design;
        design.layers = Document::defaultLayers();
        design.items.push_back(test::shapeAt(design.layers.front().id, -30, 500, 100, 60));
        return design;
    };
    return made;
}

TEST(StarterDesigns, ProjectLandsCentredOnTheWorkAreaWithItsMaterialAndHowTo)
{
    struct Case {
        bool fixedSize;
        const char* line;
    };
    const Case cases[] = {
        {false, "Coaster: Burn it, then cut it out."},
        {true, "Coaster: Burn it, then cut it out. Keep it at this size so the pieces fit."},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.setWorkArea(400, 400);
        f.design({f.item(0, 0, 10, 10)});
        f.app.setSelection(f.idAt(0));
        const std::size_t steps = f.undoSteps();

        StarterDesigns(f.app, test::artwork()).openStarterProject(project(c.fixedSize, false));

        ASSERT_EQ(f.app.document().items.size(), 1u);
        EXPECT_DOUBLE_EQ(f.itemAt(0).x, 150);
        EXPECT_DOUBLE_EQ(f.itemAt(0).y, 170);
        EXPECT_EQ(f.itemAt(0).width, 100) << "never scaled";
        EXPECT_EQ(f.app.material(), QStringLiteral("Cork"));
        EXPECT_EQ(f.app.selection(), std::nullopt);
        EXPECT_EQ(f.undoSteps(), steps + 1);
        EXPECT_EQ(f.app.console().back().text, QString::fromUtf8(c.line));
    }
}

// Both replace the design: a sheet filter naming a sheet the new design lacks would hide all of it.
TEST(StarterDesigns, ReplacingTheDesignForgetsAFilterOnASheetItLacks)
{
    for (bool materialTest : {false, true}) {
        EditingFixture f;
        f.setWorkArea(400, 400);
        Document stacked;
        stacked.layers = Document::defaultLayers();
        stacked.items.push_back(test::shapeAt(stacked.layers.front().id, 0, 0, 10, 10));
        stacked.sheetCount = 3;
        f.app.setDocument(stacked);
        f.app.setSheetFilter(2);

        if (materialTest)
            StarterDesigns(f.app, test::artwork()).addMaterialTest(MaterialTest{});
        else
            StarterDesigns(f.app, test::artwork()).openStarterProject(project(false, false));

        EXPECT_EQ(f.app.sheetFilter(), std::nullopt) << (materialTest ? "material test" : "project");
    }
}

// Each makes a new design in place of one opened from a file: saving it must ask for a file of its
// own rather than write over that one.
TEST(StarterDesigns, AReadyMadeDesignHasNoFileYet)
{
    const std::pair<const char*, std::function<void(AppModel&)>> cases[] = {
        {"project", [](AppModel& model) { StarterDesigns(model, test::artwork()).openStarterProject(project(false, false)); }},
        {"material test", [](AppModel& model) { StarterDesigns(model, test::artwork()).addMaterialTest(MaterialTest{}); }},
        {"test card", [](AppModel& model) { MaterialChoice(model, test::artwork()).addTestCard(std::nullopt); }},
    };
    for (const auto& [what, make] : cases) {
        EditingFixture f;
        f.setWorkArea(400, 400);
        f.design({f.item(0, 0, 10, 10)});
        f.app.setFileURL(QUrl::fromLocalFile(QStringLiteral("/tmp/Keyring.laserjob")));
        f.app.markDesignSaved();

        make(f.app);

        EXPECT_EQ(f.app.fileURL(), std::nullopt) << what;
        EXPECT_TRUE(f.app.designModified()) << what;
    }
}

TEST(StarterDesigns, ProjectThatNeedsAPictureGetsTheSampleOrNothing)
{
    struct Case {
        bool needsPicture;
        std::optional<QByteArray> resource;
        bool pictureGiven;
    };
    const Case cases[] = {
        {true, test::samplePNG(), true},
        {true, std::nullopt, false},
        {true, QByteArray("not a picture"), false},
        {false, test::samplePNG(), false},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        std::optional<QByteArray> seen = QByteArray("untouched");
        StarterDesigns(f.app, test::artwork(test::mascotDrawing(), c.resource))
            .openStarterProject(project(false, c.needsPicture, &seen));
        EXPECT_EQ(seen.has_value(), c.pictureGiven);
        EXPECT_EQ(f.app.lastError(), std::nullopt) << "a missing picture is never reported";
    }
}

TEST(StarterDesigns, ProjectWithoutItemsIsInstalledUnmoved)
{
    EditingFixture f;
    StarterProjects::Project empty = project(false, false);
    empty.make = [](const MachineProfile&, const std::optional<QByteArray>&) {
        Document design;
        design.layers = Document::defaultLayers();
        return design;
    };
    f.design({f.item(0, 0, 10, 10)});
    StarterDesigns(f.app, test::artwork()).openStarterProject(empty);
    EXPECT_TRUE(f.app.document().items.empty());
    EXPECT_EQ(f.app.material(), QStringLiteral("Cork"));
}

TEST(StarterDesigns, MaterialTestIsCentredAndLabelled)
{
    EditingFixture f;
    f.setWorkArea(400, 300);
    MaterialTest test;
    test.mode = LayerMode::fill;
    const QSizeF size = test.size();

    StarterDesigns(f.app).addMaterialTest(test);

    const Document expected = test.document((400 - size.width()) / 2, (300 - size.height()) / 2);
    ASSERT_EQ(f.app.document().items.size(), expected.items.size());
    for (std::size_t index = 0; index < expected.items.size(); ++index)
        EXPECT_EQ(f.itemAt(index).frame(), expected.items[index].frame());
    EXPECT_EQ(f.app.selection(), std::nullopt);
    EXPECT_EQ(f.app.console().back().text,
              QStringLiteral("Material test: 5 powers × 3 speeds. Frame, then burn — pick the square you like."));
}

TEST(StarterDesigns, MaterialTestLargerThanTheWorkAreaStartsAtTheOrigin)
{
    EditingFixture f;
    f.setWorkArea(30, 20);
    StarterDesigns(f.app).addMaterialTest(MaterialTest());
    const Document expected = MaterialTest().document(0, 0);
    ASSERT_EQ(f.app.document().items.size(), expected.items.size());
    EXPECT_EQ(f.itemAt(0).frame(), expected.items[0].frame());
}

// The label layer's settings show which label settings the grid was built with.
const Layer& labelsLayer(const Document& design)
{
    for (const Layer& layer : design.layers) {
        if (layer.name == QLatin1String("Labels"))
            return layer;
    }
    throw std::logic_error("no Labels layer");
}

TEST(StarterDesigns, LineMaterialTestLabelsAtTheFillStartingSettings)
{
    struct Case {
        LayerMode mode;
        std::optional<MaterialTest::LabelSettings> passed;
        bool fromProfile;
    };
    const Case cases[] = {
        {LayerMode::line, MaterialTest::LabelSettings{1, 100}, true},
        {LayerMode::line, std::nullopt, true},
        {LayerMode::fill, MaterialTest::LabelSettings{1, 100}, false},
        {LayerMode::fill, std::nullopt, false},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        MaterialTest test;
        test.mode = c.mode;
        test.labelSettings = c.passed;
        MaterialTest expected = test;
        if (c.fromProfile) {
            const auto fill = ProfileFitting::startingSettings(f.app.profile(), LayerMode::fill);
            expected.labelSettings = MaterialTest::LabelSettings{fill.power, fill.speed};
        }
        StarterDesigns(f.app).addMaterialTest(test);
        const Layer& labels = labelsLayer(f.app.document());
        const Document grid = expected.document(0, 0);
        const Layer& wanted = labelsLayer(grid);
        EXPECT_EQ(labels.powerPercent, wanted.powerPercent);
        EXPECT_EQ(labels.speed, wanted.speed);
    }
}

// A 7 W laser offering Oak and Cork, with saved materials.
struct NamesFixture : EditingFixture {
    explicit NamesFixture(std::vector<SavedMaterial> saved)
    {
        app.setLaserWatts(7);
        MachineProfile profile = app.profile();
        profile.materials = {preset("Oak", LayerMode::fill, 11), preset("Cork", LayerMode::fill, 12),
                             preset("Cork", LayerMode::line, 13), preset("Oak", LayerMode::line, 14)};
        app.setProfile(profile);
        app.setMyMaterials(std::move(saved));
    }
};

TEST(StarterDesigns, MaterialNamesListEachNameOnceAndBuiltInOnesApart)
{
    NamesFixture f({SavedMaterial{"Card", 7, false, {preset("Card", LayerMode::fill, 1)}},
                    SavedMaterial{"Cork", 7, false, {preset("Cork", LayerMode::line, 2)}},
                    SavedMaterial{"Oak", 10, false, {preset("Oak", LayerMode::fill, 3)}}});

    EXPECT_EQ(StarterDesigns::materialNames(f.app), (QStringList{"Card", "Cork", "Oak"}));
    EXPECT_EQ(StarterDesigns::builtInMaterialNames(f.app), (QStringList{"Oak"}))
        << "Cork is saved for this laser; Oak only for another module";
}

TEST(StarterDesigns, PowerAndSpeedFromTheMaterialElseTheFirstLayerOfTheMode)
{
    NamesFixture f({});
    Layer engrave = test::makeLayer("Engrave", LayerMode::fill, 33, 2200);
    Layer second = test::makeLayer("Engrave 2", LayerMode::fill, 44, 1800);
    f.design({}, std::vector<Layer>{engrave, second});

    using PS = StarterDesigns::PowerAndSpeed;
    struct Case {
        LayerMode mode;
        std::optional<QString> material;
        std::optional<PS> expected;
    };
    const Case cases[] = {
        {LayerMode::fill, QStringLiteral("Oak"), PS{11, 1000}},
        {LayerMode::fill, QStringLiteral("Slate"), PS{33, 2200}},
        {LayerMode::fill, std::nullopt, PS{33, 2200}},
        {LayerMode::image, std::nullopt, std::nullopt},
        {LayerMode::image, QStringLiteral("Oak"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StarterDesigns::powerAndSpeed(f.app, c.mode, c.material), c.expected);
}

} // namespace
} // namespace kc
