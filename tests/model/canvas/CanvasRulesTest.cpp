// The canvas's rules that need no window: grid and labels, step labels and snapping, hits, layer
// and material colours, the rotation label and where the head mark stands.
#include "app/model/canvas/BedGrid.h"
#include "app/model/canvas/CanvasHits.h"
#include "app/model/canvas/CanvasLabels.h"
#include "app/model/canvas/CanvasSettings.h"
#include "app/model/canvas/GridSnap.h"
#include "app/model/canvas/LayerColors.h"
#include "app/model/canvas/ZoomPan.h"
#include "app/model/editing/DesignBounds.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace kc {
namespace {

TEST(BedGrid, StepsGetFinerAsTheBedGrows)
{
    struct Case {
        double scale;
        double step;
    };
    for (const Case& c : std::vector<Case>{{5, 10}, {5.01, 5}, {12, 5}, {12.01, 1}})
        EXPECT_EQ(BedGrid::step(c.scale), c.step) << "scale " << c.scale;

    // A 400 × 300 mm bed in 1000 × 700 points.
    for (const auto& [zoom, step] : std::vector<std::pair<double, double>>{{1, 10}, {3, 5}, {6, 1}}) {
        ZoomPan zoomPan;
        zoomPan.setZoom(zoom);
        EXPECT_EQ(BedGrid::step(zoomPan.mapping({1000, 700}, 400, 300).scale), step) << "zoom " << zoom;
    }
}

TEST(BedGrid, LabelsEveryFiftyMillimetresAndLinesInsideTheEdges)
{
    const auto texts = [](const std::vector<BedGrid::Label>& labels) {
        QStringList made;
        for (const BedGrid::Label& label : labels)
            made << label.text;
        return made.join(QLatin1Char(' '));
    };
    EXPECT_EQ(texts(BedGrid::frontLabels(400)), QStringLiteral("0 50 100 150 200 250 300 350 400"));
    EXPECT_EQ(texts(BedGrid::leftLabels(300)), QStringLiteral("50 100 150 200 250 300"));
    EXPECT_EQ(BedGrid::frontLabels(420).back().text, QStringLiteral("400"));

    const std::vector<double> lines = BedGrid::lines(420, 10);
    EXPECT_EQ(lines.front(), 10);
    EXPECT_EQ(lines.back(), 410) << "no line on the bed's edge";
    EXPECT_EQ(BedGrid::lines(300, 5).size(), 59u);
}

TEST(CanvasSettings, StepLabelsNameTheMenuRowOrTheNumber)
{
    struct Case {
        double step;
        QString label;
        bool offered;
    };
    for (const Case& c : std::vector<Case>{{3.175, QStringLiteral("⅛ in"), true},
                                           {3.1755, QStringLiteral("⅛ in"), true},
                                           {1, QStringLiteral("1 mm"), true},
                                           {12.7, QStringLiteral("½ in"), true},
                                           {2, QStringLiteral("2.0 mm"), false},
                                           {2.25, QStringLiteral("2.25 mm"), false}}) {
        EXPECT_EQ(CanvasSettings::stepLabel(c.step), c.label) << c.step;
        EXPECT_EQ(CanvasSettings::chosenStep(c.step) != nullptr, c.offered) << c.step;
    }
}

TEST(CanvasSettings, KeepsItsThreeSettingsWithTheirDefaults)
{
    test::MemoryDefaults defaults;
    EXPECT_TRUE(CanvasSettings::snap(defaults));
    EXPECT_EQ(CanvasSettings::snapStep(defaults), 1);
    EXPECT_TRUE(CanvasSettings::keepProportions(defaults));

    defaults.setString(CanvasSettings::snapStepKey, QStringLiteral("5"));
    EXPECT_EQ(CanvasSettings::snapStep(defaults), 1) << "a step that is not a number";
    CanvasSettings::setSnap(defaults, false);
    CanvasSettings::setSnapStep(defaults, 6.35);
    CanvasSettings::setKeepProportions(defaults, false);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("snapToGrid")));
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("snapStep")), 6.35);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("sizeKeepProportions")));
}

TEST(GridSnap, RoundsToTheStepUnlessSwitchedOffOrHeldFree)
{
    struct Case {
        GridSnap snap;
        double value;
        double snapped;
    };
    for (const Case& c : std::vector<Case>{{{true, 2.5, false}, 3.7, 2.5},
                                           {{true, 2.5, false}, 3.8, 5.0},
                                           {{true, 2.5, false}, -1.25, -2.5},
                                           {{true, 2.5, false}, 1.25, 2.5},
                                           {{true, 0, false}, 3.7, 3.7},
                                           {{true, -1, false}, 3.7, 3.7},
                                           {{false, 2.5, false}, 3.7, 3.7},
                                           {{true, 2.5, true}, 3.7, 3.7}})
        EXPECT_EQ(c.snap(c.value), c.snapped) << c.value << " on " << c.snap.step;
}

struct HitFixture : test::EditingFixture {};

TEST(CanvasHits, ToleranceIsFourPointsAtTheScale)
{
    HitFixture f;
    const std::vector<JobItem> items{f.item(100, 100, 20, 10)};
    struct Case {
        double scale;
        double outside;
        bool hit;
    };
    for (const Case& c : std::vector<Case>{{2, 1.9, true}, {2, 2.1, false}, {8, 0.45, true}, {8, 0.55, false}}) {
        const double tolerance = CanvasHits::clickTolerance / c.scale;
        for (const Point2 point : {Point2(100 - c.outside, 105), Point2(120 + c.outside, 105), Point2(110, 110 + c.outside)})
            EXPECT_EQ(CanvasHits::itemAt(items, point, tolerance).has_value(), c.hit)
                << c.outside << " mm outside at scale " << c.scale;
    }
}

TEST(CanvasHits, TheTopmostVisibleItemIsHitByItsBounds)
{
    HitFixture f;
    JobItem below = f.item(0, 0, 50, 50);
    JobItem above = f.item(10, 10, 50, 50);
    JobItem hidden = f.item(0, 0, 100, 100);
    hidden.hidden = true;
    // An L-shaped outline: the click lands inside the bounds but beside the shape.
    JobItem ell = f.item(200, 200, 40, 40);
    ell.content = ShapeContent{{Polyline{{{0, 0}, {1, 0}, {1, 0.2}, {0.2, 0.2}, {0.2, 1}, {0, 1}}, true}}};
    const std::vector<JobItem> items{below, above, hidden, ell};

    EXPECT_EQ(CanvasHits::itemAt(items, {20, 20}, 0), above.id);
    EXPECT_EQ(CanvasHits::itemAt(items, {5, 5}, 0), below.id);
    EXPECT_EQ(CanvasHits::itemAt(items, {90, 90}, 0), std::nullopt);
    EXPECT_EQ(CanvasHits::itemAt(items, {230, 230}, 0), ell.id);

    // A turned item is hit by its turned bounds.
    JobItem turned = f.item(100, 100, 40, 2);
    turned.rotation = 90;
    EXPECT_EQ(CanvasHits::itemAt({turned}, {120, 118}, 0), turned.id);
}

TEST(LayerColors, FirstLayerOfEachModeTakesItsColourAndTheRestFreeOnes)
{
    using test::makeLayer;
    const std::vector<QColor>& palette = LayerColors::palette();
    const auto indices = [&palette](const std::vector<Layer>& layers) {
        const QHash<QUuid, QColor> colours = LayerColors::assignLayerColors(layers);
        std::vector<int> made;
        for (const Layer& layer : layers)
            made.push_back(int(std::find(palette.begin(), palette.end(), colours.value(layer.id)) - palette.begin()));
        return made;
    };
    std::vector<Layer> defaults = Document::defaultLayers();
    EXPECT_EQ(indices(defaults), (std::vector<int>{0, 1, 2}));

    std::vector<Layer> more = defaults;
    more.push_back(makeLayer(QStringLiteral("Fill 2"), LayerMode::fill));
    more.push_back(makeLayer(QStringLiteral("Fill 3"), LayerMode::fill));
    EXPECT_EQ(indices(more), (std::vector<int>{0, 1, 2, 3, 4}));

    EXPECT_EQ(indices({makeLayer(QStringLiteral("A"), LayerMode::line), makeLayer(QStringLiteral("B"), LayerMode::line)}),
              (std::vector<int>{1, 0}));
    EXPECT_EQ(indices({makeLayer(QStringLiteral("P"), LayerMode::image), makeLayer(QStringLiteral("F"), LayerMode::fill)}),
              (std::vector<int>{2, 0}));

    std::vector<Layer> many = defaults;
    for (int added = 0; added < 20; ++added)
        many.push_back(makeLayer(QStringLiteral("L"), LayerMode::line));
    const std::vector<int> manyIndices = indices(many);
    EXPECT_EQ(std::vector<int>(manyIndices.end() - 3, manyIndices.end()), (std::vector<int>{0, 1, 2}))
        << "once every colour is taken they repeat in palette order";

    EXPECT_EQ(palette[0], QColor::fromRgbF(1, 0.58f, 0));
    EXPECT_EQ(palette[19], QColor::fromRgbF(0.7f, 0.6f, 1));
}

TEST(LayerColors, AnItemsLayerColourFollowsTheDesignsLayers)
{
    const std::vector<Layer>& layers = Document::defaultLayers();
    const std::vector<QColor>& palette = LayerColors::palette();
    EXPECT_EQ(LayerColors::layerColor(std::nullopt, layers), palette[1]) << "an item whose layer is missing";
    EXPECT_EQ(LayerColors::layerColor(layers[2], layers), palette[2]);
    Layer stranger = test::makeLayer(QStringLiteral("Elsewhere"), LayerMode::fill);
    EXPECT_EQ(LayerColors::layerColor(stranger, layers), palette[0]) << "a layer not in the list, by its mode";
}

TEST(CanvasLabels, MaterialColoursMatchTheNameExactly)
{
    struct Case {
        std::optional<QString> material;
        QColor colour;
    };
    const QColor grey = QColor::fromRgbF(0.82f, 0.82f, 0.82f);
    for (const Case& c : std::vector<Case>{{QStringLiteral("Denim"), QColor::fromRgbF(0.86f, 0.76f, 0.55f)},
                                           {QStringLiteral("Anodized aluminum"), QColor::fromRgbF(0.84f, 0.86f, 0.88f)},
                                           {QStringLiteral("denim"), grey},
                                           {QStringLiteral("Birch plywood"), grey},
                                           {std::nullopt, grey}}) {
        const QColor colour = CanvasLabels::materialColor(c.material);
        EXPECT_EQ(colour, c.colour) << c.material.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(colour.alphaF(), 1);
    }
}

TEST(CanvasLabels, RotationLabelsRoundHalvesAwayFromZero)
{
    for (const auto& [degrees, text] : std::vector<std::pair<double, QString>>{
             {44.5, QStringLiteral("45°")}, {-44.5, QStringLiteral("-45°")}, {44.49, QStringLiteral("44°")},
             {359.7, QStringLiteral("360°")}, {0, QStringLiteral("0°")}})
        EXPECT_EQ(CanvasLabels::rotationLabel(degrees), text) << degrees;
    EXPECT_EQ(CanvasLabels::rotaryCaption(Rect(100, 32.19, 200, 235.619)),
              QStringLiteral("Item surface: 200 mm long × 236 mm around"));
}

TEST(CanvasLabels, TheHeadMarkStandsWhereTheConnectedLaserReports)
{
    test::EditingFixture f;
    AppModel& app = f.app;
    const Rect surface(100, 32.19, 200, 235.62);
    EXPECT_EQ(CanvasLabels::headPosition(app, surface), std::nullopt) << "no connection";
    app.setConnectionState(ConnectionState::connected());
    EXPECT_EQ(CanvasLabels::headPosition(app, surface), std::nullopt) << "connected before the first status";

    GrblStatus status;
    status.machineX = 450;
    status.machineY = -20;
    app.setStatus(status);
    EXPECT_EQ(CanvasLabels::headPosition(app, surface), Point2(450, -20)) << "outside the bed, never held inside";

    app.setRotaryOn(true);
    EXPECT_EQ(CanvasLabels::headPosition(app, std::nullopt), std::nullopt) << "no surface known yet";
    EXPECT_EQ(CanvasLabels::headPosition(app, surface), surface.center()) << "no parked place: the middle";
    app.setRotaryParkedAt(Point2(440, -25));
    const Point2 moved = *CanvasLabels::headPosition(app, surface);
    EXPECT_NEAR(moved.x, 210, 1e-9);
    EXPECT_NEAR(moved.y, surface.midY() + 5, 1e-9);

    app.setConnectionState(ConnectionState::disconnected());
    EXPECT_EQ(CanvasLabels::headPosition(app, surface), std::nullopt);
}

TEST(CanvasLabels, TheRotarySurfaceOfADefaultRollerOnA400By300Bed)
{
    test::EditingFixture f;
    const Rect surface = rotarySurfaceRect(f.app); // 75 mm across, 200 mm long
    EXPECT_NEAR(surface.minX(), 100, 1e-9);
    EXPECT_NEAR(surface.maxX(), 300, 1e-9);
    EXPECT_NEAR(surface.height, 75 * M_PI, 1e-9);
    EXPECT_EQ(CanvasLabels::rotaryCaption(surface), QStringLiteral("Item surface: 200 mm long × 236 mm around"));

    f.app.setConnectionState(ConnectionState::connected());
    f.app.setStatus(GrblStatus{});
    f.app.setRotaryOn(true);
    const Point2 head = *CanvasLabels::headPosition(f.app, surface);
    EXPECT_NEAR(head.x, 200, 1e-9);
    EXPECT_NEAR(head.y, 150, 1e-9);
}

} // namespace
} // namespace kc
