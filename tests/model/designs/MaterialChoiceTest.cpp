#include "app/model/designs/MaterialChoice.h"
#include "app/model/editing/DesignBounds.h"
#include "tests/model/designs/Artwork.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;

MaterialPreset preset(const QString& material, LayerMode mode, double power, double speed)
{
    MaterialPreset made;
    made.material = material;
    made.mode = mode;
    made.powerPercent = power;
    made.speed = speed;
    return made;
}

// A 7 W laser on a 400 × 300 mm work area offering Oak (fill, line, image) and Slate (fill).
struct CardFixture : EditingFixture {
    CardFixture()
    {
        app.setLaserWatts(7);
        MachineProfile profile = app.profile();
        profile.materials = {preset("Oak", LayerMode::fill, 11, 1100), preset("Oak", LayerMode::line, 14, 400),
                             preset("Oak", LayerMode::image, 16, 1600), preset("Slate", LayerMode::fill, 21, 2100)};
        app.setProfile(profile);
    }

    const Layer* layer(const QString& name) const
    {
        for (const Layer& held : app.document().layers) {
            if (held.name == name)
                return &held;
        }
        return nullptr;
    }

    // The card's artwork: the mascot outline or the picture.
    const JobItem& artworkItem() const
    {
        for (const JobItem& item : app.document().items) {
            if (item.name == QLatin1String("Kestrelcut"))
                return item;
        }
        throw std::logic_error("no artwork");
    }
};

TEST(TestCard, WithoutMaterialOrLayersUsesTheDefaultSettingsAndNoPicture)
{
    CardFixture f;
    f.design({}, std::vector<Layer>{});
    MaterialChoice(f.app, test::artwork()).addTestCard(std::nullopt);

    ASSERT_NE(f.layer("Mascot"), nullptr);
    EXPECT_EQ(f.layer("Mascot")->mode, LayerMode::fill);
    EXPECT_EQ(f.layer("Mascot")->powerPercent, 70);
    EXPECT_EQ(f.layer("Mascot")->speed, 2500);
    ASSERT_NE(f.layer("Shading"), nullptr);
    EXPECT_EQ(f.layer("Shading")->powerPercent, 60);
    EXPECT_EQ(f.layer("Shading")->speed, 3000);
    EXPECT_TRUE(f.artworkItem().isShape());
    EXPECT_EQ(f.app.selection(), std::nullopt);
    EXPECT_TRUE(f.app.console().back().text.startsWith(QStringLiteral("Kestrelcut test card (70×")));
}

TEST(TestCard, LightMarkingMaterialCarriesTheInvertedPicture)
{
    struct Case {
        const char* name;
        std::vector<SavedMaterial> saved;
        bool picture;
    };
    const Case cases[] = {
        {"built-in Slate marks light", {}, true},
        {"saved Slate that marks dark", {SavedMaterial{"Slate", 7, false, {preset("Slate", LayerMode::fill, 5, 500)}}},
         false},
        {"Slate saved for another module", {SavedMaterial{"Slate", 10, false, {}}}, true},
    };
    for (const Case& c : cases) {
        CardFixture f;
        f.app.setMyMaterials(c.saved);
        MaterialChoice(f.app, test::artwork()).addTestCard(QStringLiteral("Slate"));

        EXPECT_EQ(f.app.material(), QStringLiteral("Slate")) << c.name;
        const JobItem& art = f.artworkItem();
        EXPECT_EQ(art.isImage(), c.picture) << c.name;
        if (const auto* picture = std::get_if<ImageContent>(&art.content)) {
            EXPECT_EQ(picture->data, test::samplePNG()) << c.name;
            EXPECT_TRUE(picture->adjustments.invert) << c.name;
        }
    }
}

TEST(TestCard, MissingSamplePictureMakesACardWithoutOne)
{
    CardFixture f;
    MaterialChoice(f.app, test::artwork(test::mascotDrawing(), std::nullopt)).addTestCard(QStringLiteral("Slate"));
    EXPECT_TRUE(f.artworkItem().isShape());
    EXPECT_EQ(f.app.lastError(), std::nullopt);
}

TEST(TestCard, IsCentredOnTheWorkAreaOrAtTheOriginWhenLarger)
{
    struct Case {
        double workWidth, workHeight;
        double x, y;
    };
    // The card is 70 mm wide; a 40 × 30 mascot makes it 30 + 16 = 46 mm tall.
    const Case cases[] = {{400, 300, 165, 127}, {50, 40, 0, 0}};
    for (const Case& c : cases) {
        CardFixture f;
        f.setWorkArea(c.workWidth, c.workHeight);
        MaterialChoice(f.app, test::artwork()).addTestCard(std::nullopt);
        const Rect bounds = *designBounds(f.app.document());
        EXPECT_NEAR(bounds.minX(), c.x, 1e-6);
        EXPECT_NEAR(bounds.minY(), c.y, 1e-6);
    }
}

TEST(TestCard, ConsoleGivesTheSizeInWholeMillimetres)
{
    CardFixture f;
    // 40 mm of artwork 1.1475 times as tall: 45.9 mm, plus 16: a card 70 × 61.9 mm.
    MaterialChoice(f.app, test::artwork(test::mascotDrawing(100, 114.75))).addTestCard(QStringLiteral("Oak"));
    EXPECT_EQ(f.app.console().back().text,
              QStringLiteral("Kestrelcut test card for Oak (70×61 mm). Fit it to your material if you like, frame, burn."));
}

TEST(TestCard, ArtworkThatCannotBeLoadedLeavesTheDesign)
{
    const std::optional<QByteArray> drawings[] = {std::nullopt, QByteArray("<svg"), QByteArray("<html/>"),
                                                  QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")};
    for (const auto& drawing : drawings) {
        CardFixture f;
        f.design({f.item(0, 0, 10, 10)});
        const Document before = f.app.document();
        const std::size_t lines = f.app.console().size();
        MaterialChoice(f.app, test::artwork(drawing)).addTestCard(QStringLiteral("Oak"));
        EXPECT_EQ(f.app.lastError(), QStringLiteral("Couldn't load the test card artwork."));
        EXPECT_EQ(f.app.document(), before);
        EXPECT_EQ(f.app.console().size(), lines);
        EXPECT_EQ(f.app.material(), QStringLiteral("Oak")) << "the name was chosen first";
    }
}

TEST(ChooseMaterial, SetsTheLayersAndSaysSo)
{
    CardFixture f;
    Layer engrave = test::makeLayer("Engrave", LayerMode::fill, 50, 1000);
    f.design({f.item(0, 0, 10, 10)}, std::vector<Layer>{engrave});
    MaterialChoice(f.app, test::artwork()).chooseMaterial(QStringLiteral("Oak"));
    EXPECT_EQ(f.app.material(), QStringLiteral("Oak"));
    EXPECT_EQ(f.app.document().layers.front().powerPercent, 11);
    EXPECT_EQ(f.app.console().back().text, QStringLiteral("Material: Oak"));

    MaterialChoice(f.app, test::artwork()).chooseMaterial(QStringLiteral("Slate"));
    EXPECT_EQ(f.app.console().back().text, QStringLiteral("Material: Slate (marks light, so photos burn as a negative)"));

    const std::size_t lines = f.app.console().size();
    MaterialChoice(f.app, test::artwork()).chooseMaterial(std::nullopt);
    EXPECT_EQ(f.app.material(), std::nullopt);
    EXPECT_EQ(f.app.console().size(), lines) << "no line for no material";
}

TEST(ChooseMaterial, WithACardOnTheBedRebuildsTheCard)
{
    CardFixture f;
    MaterialChoice choice(f.app, test::artwork());
    choice.addTestCard(std::nullopt);
    const std::size_t steps = f.undoSteps();
    f.clock.advance(std::chrono::seconds(1));

    choice.chooseMaterial(QStringLiteral("Oak"));

    EXPECT_EQ(f.app.material(), QStringLiteral("Oak"));
    EXPECT_EQ(f.layer("Mascot")->powerPercent, 11);
    EXPECT_EQ(f.layer("Shading")->powerPercent, 16);
    EXPECT_EQ(f.layer("Labels")->powerPercent, 11) << "the card's own label setting, not Oak's line preset";
    EXPECT_TRUE(f.app.console().back().text.startsWith(QStringLiteral("Kestrelcut test card for Oak (")));
    EXPECT_EQ(f.undoSteps(), steps + 1);

    // No material keeps the card and lets the laser's settings through, without rebuilding.
    const QUuid wedge = f.app.document().items.at(1).id;
    choice.chooseMaterial(std::nullopt);
    EXPECT_EQ(f.app.document().items.at(1).id, wedge);
}

} // namespace
} // namespace kc
