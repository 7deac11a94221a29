/*
 * Checks scaling a design to a sheet of material: the size and place it ends up with, whether the
 * sheet is turned, and the outline drawn for it on the Guide layer. Each fit goes through the
 * fixture with a border of 4 mm and is judged by the items in the document, the stored turn flag
 * and the returned value, which tells whether the work area rather than the material set the
 * limit. Layer ids belong to the fixture, so items are built through it.
 */
#include "app/model/editing/MaterialFit.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;
using test::makeLayer;
using test::shapeAt;

// Engrave, Cut and Guide layers on a 400 × 300 mm work area.
struct FitFixture : EditingFixture {
    Layer engrave = makeLayer("Engrave", LayerMode::fill);
    Layer cut = makeLayer("Cut", LayerMode::line);
    Layer guide = makeLayer("Guide", LayerMode::line);

    std::vector<Layer> layers() const { return {engrave, cut, guide}; }

    JobItem art(double x, double y, double width, double height) const
    {
        return shapeAt(engrave.id, x, y, width, height, "Art");
    }
    JobItem materialOn(const Layer& layer) const { return shapeAt(layer.id, 0, 0, 380, 280, "Material"); }

    // The arguments are in another order than in fitToMaterial, which takes onlySelected before
    // showMaterial.
    bool fit(bool showMaterial, double width, double height, bool onlySelected = false)
    {
        return MaterialFit(app).fitToMaterial(onlySelected, showMaterial, width, height, 4);
    }

    // An item counts as the outline only if both name and layer match, so a Material on the Cut
    // layer is not found. The pointers lead into the document's items and are to be used before
    // the next change.
    std::vector<const JobItem*> materialOutlines() const
    {
        std::vector<const JobItem*> found;
        for (const JobItem& item : app.document().items) {
            if (item.name == QLatin1String("Material") && item.layerID == guide.id)
                found.push_back(&item);
        }
        return found;
    }

    // Throws when nothing matches, as there is no item to return a reference to.
    const JobItem& named(const QString& name) const
    {
        for (const JobItem& item : app.document().items) {
            if (item.name == name)
                return item;
        }
        throw std::logic_error("no such item");
    }
};

TEST(MaterialFit, ScalesToTheMaterialTurningItWhenThatGivesMore)
{
    struct Case {
        const char* name;
        Rect design;
        double materialWidth, materialHeight;
        // A width of 0 means that the case checks only the turn, the outline's size and the shared
        // centre.
        Rect expected; // the design's frame after the fit
        bool turned;
        bool workAreaLimited;
        Rect outline;
    };
    // The design keeps its centre unless an edge forces it away. Turned: 50 × 100 times 2.92 is
    // 146 × 292 around (200, 150), so x = 200 − 73 = 127 and y = 150 − 146 = 4. Nudged: 50 − 146 =
    // −96 and 25 − 73 = −48 both become 0. Just past a tie: 1.92 − 192 / 100.1 ≈ 0.0019 is enough
    // to turn, while 0.00096 is not.
    const Case cases[] = {
        // sMat = min(292 / 100, 192 / 50) = 2.92, sTurn = min(292 / 50, 192 / 100) = 1.92.
        {"as entered", Rect(150, 125, 100, 50), 300, 200, Rect(54, 77, 292, 146), false, false,
         Rect(50, 50, 300, 200)},
        {"turned", Rect(175, 100, 50, 100), 300, 200, Rect(127, 4, 146, 292), true, false, Rect(100, 0, 200, 300)},
        // The work area allows only 4 times (400 / 100); no border against its edges.
        {"work area limits", Rect(150, 125, 100, 50), 1000, 1000, Rect(0, 50, 400, 200), false, true,
         Rect(-300, -350, 1000, 1000)},
        // Centre (50, 25) would put the scaled design past the left and front edges.
        {"nudged back inside", Rect(0, 0, 100, 50), 300, 200, Rect(0, 0, 292, 146), false, false,
         Rect(-4, -27, 300, 200)},
        // sTurn − sMat = 1.92 − 192 / 100.05 ≈ 0.00096: a tie stays as entered.
        {"tie", Rect(100, 100, 100, 100.05), 300, 200, Rect(0, 0, 0, 0), false, false, Rect(0, 0, 300, 200)},
        {"just past a tie", Rect(100, 100, 100, 100.1), 300, 200, Rect(0, 0, 0, 0), true, false,
         Rect(0, 0, 200, 300)},
    };
    for (const Case& c : cases) {
        FitFixture f;
        f.design({f.art(c.design.x, c.design.y, c.design.width, c.design.height)}, f.layers());
        const std::size_t steps = f.undoSteps();

        EXPECT_EQ(f.fit(true, c.materialWidth, c.materialHeight), c.workAreaLimited) << c.name;

        EXPECT_EQ(f.app.fitTurnedMaterial(), c.turned) << c.name;
        EXPECT_EQ(f.undoSteps(), steps + 1) << c.name;
        const JobItem& art = f.named("Art");
        const std::vector<const JobItem*> outlines = f.materialOutlines();
        ASSERT_EQ(outlines.size(), 1u) << c.name;
        EXPECT_EQ(f.app.document().items.front().id, outlines.front()->id) << c.name << ": the outline goes first";
        EXPECT_NEAR(outlines.front()->width, c.outline.width, 1e-9) << c.name;
        EXPECT_NEAR(outlines.front()->height, c.outline.height, 1e-9) << c.name;
        // The outline follows the design's final centre, even when that takes it outside the work
        // area: for the nudged design at (146, 73) it starts at 146 − 150 = −4 and 73 − 100 = −27.
        EXPECT_NEAR(outlines.front()->bounds().midX(), art.bounds().midX(), 1e-9) << c.name;
        EXPECT_NEAR(outlines.front()->bounds().midY(), art.bounds().midY(), 1e-9) << c.name;
        if (c.expected.width == 0)
            continue;
        EXPECT_NEAR(art.x, c.expected.x, 1e-9) << c.name;
        EXPECT_NEAR(art.y, c.expected.y, 1e-9) << c.name;
        EXPECT_NEAR(art.width, c.expected.width, 1e-9) << c.name;
        EXPECT_NEAR(art.height, c.expected.height, 1e-9) << c.name;
        EXPECT_NEAR(outlines.front()->x, c.outline.x, 1e-9) << c.name;
        EXPECT_NEAR(outlines.front()->y, c.outline.y, 1e-9) << c.name;
    }
}

TEST(MaterialFit, OnlySelectedFitsTheSelectionOrEverythingWhenNothingIsSelected)
{
    FitFixture f;
    f.design({f.art(0, 0, 100, 50), shapeAt(f.engrave.id, 300, 200, 10, 10, "Other")}, f.layers());
    f.fit(false, 300, 200, true);
    // Together the items span 310 × 210 mm. The height sets the scale, as 192 / 210 ≈ 0.914 is
    // less than 292 / 310 ≈ 0.942, and turning would give only 192 / 310.
    EXPECT_NEAR(f.named("Other").width, 10 * 192.0 / 210, 1e-9) << "nothing selected: the whole design";

    f.clock.advance(std::chrono::seconds(1));
    f.app.setSelection(f.idAt(0));
    // A copy, because the next fit changes the document it is compared with.
    const JobItem other = f.named("Other");
    f.fit(false, 300, 200, true);
    EXPECT_EQ(f.named("Other"), other);
    EXPECT_NEAR(f.named("Art").width, 292, 1e-9);
}

TEST(MaterialFit, NothingToFitChangesNothing)
{
    struct Case {
        const char* name;
        // A function rather than a list, since the items need the layer ids of the fixture created
        // for the case.
        std::vector<JobItem> (*items)(const FitFixture&);
        bool selectFirst;
    };
    const Case cases[] = {
        {"only the material outline selected",
         [](const FitFixture& f) { return std::vector<JobItem>{f.materialOn(f.guide), f.art(0, 0, 10, 10)}; }, true},
        {"an empty design", [](const FitFixture&) { return std::vector<JobItem>{}; }, false},
        {"a design of no height", [](const FitFixture& f) { return std::vector<JobItem>{f.art(0, 0, 10, 0)}; }, false},
    };
    for (const Case& c : cases) {
        FitFixture f;
        // Set beforehand, so that a fit which wrongly stored "not turned" would be noticed.
        f.app.setFitTurnedMaterial(true);
        f.design(c.items(f), f.layers());
        if (c.selectFirst)
            f.app.setSelection(f.idAt(0));
        const Document before = f.app.document();
        // Only the selection is to be fitted. In the first case it holds just the outline, which
        // is no art, and the fit must not fall back to the unselected item.
        EXPECT_FALSE(f.fit(true, 300, 200, true)) << c.name;
        EXPECT_EQ(f.app.document(), before) << c.name;
        EXPECT_TRUE(f.app.fitTurnedMaterial()) << c.name << ": left as the last fit set it";
    }
}

TEST(MaterialFit, MaterialTooSmallForItsBorderStillStoresTheTurn)
{
    FitFixture f;
    f.design({f.art(100, 100, 50, 100)}, f.layers());
    const Document before = f.app.document();
    // 6 mm less two 4 mm borders leaves nothing; turned loses less, so it counts as turned.
    EXPECT_FALSE(f.fit(true, 6, 300));
    // As entered the scale would be (6 − 8) / 50 = −0.04, turned (6 − 8) / 100 = −0.02. The turned
    // one is larger, so the flag is set even though neither can be used and the document stays as
    // it was.
    EXPECT_TRUE(f.app.fitTurnedMaterial());
    EXPECT_EQ(f.app.document(), before);
}

TEST(MaterialFit, OutlineIsReplacedOrRemovedAndACutMaterialIsArt)
{
    FitFixture f;
    f.design({f.art(150, 125, 100, 50), f.materialOn(f.cut)}, f.layers());
    f.fit(true, 300, 200);
    // The id is copied now because the next fit puts a new outline in place of this one.
    const QUuid first = f.materialOutlines().front()->id;
    f.clock.advance(std::chrono::seconds(1));
    f.fit(true, 300, 200);
    ASSERT_EQ(f.materialOutlines().size(), 1u);
    EXPECT_NE(f.materialOutlines().front()->id, first) << "the newest outline";
    // The three are the art, the Material on the Cut layer and a single outline.
    EXPECT_EQ(f.app.document().items.size(), 3u) << "the Material on the Cut layer stays";

    f.clock.advance(std::chrono::seconds(1));
    // Fitting without showing the material must take the earlier outline away, leaving the other
    // two items.
    f.fit(false, 300, 200);
    EXPECT_TRUE(f.materialOutlines().empty());
    EXPECT_EQ(f.app.document().items.size(), 2u);
}

TEST(MaterialFit, AddsTheGuideLayerWhenMissing)
{
    FitFixture f;
    f.design({f.art(150, 125, 100, 50)}, std::vector<Layer>{f.engrave});
    f.fit(true, 300, 200);
    // The missing layer is added after the existing ones and switched off, so the outline on it is
    // not burned.
    const Layer& added = f.app.document().layers.back();
    EXPECT_EQ(added.name, QStringLiteral("Guide"));
    EXPECT_FALSE(added.enabled);
    EXPECT_EQ(f.app.document().items.front().layerID, added.id);
    EXPECT_EQ(f.app.document().items.front().cornerRadius, 0.0);
}

} // namespace
} // namespace kc
