/*
 * Checks the grid of test cells that MaterialTest lays out, one row per speed and one column per
 * power, through the layers and items of the Document it returns. The checks lean on a fixed
 * order: items run row by row, each row's cells followed by its speed label, and the power labels
 * come last. Layers follow the cells in the same order and end with the one for labels. The cases
 * change settings before calling document and then look items up by index.
 */
#include "LaserCore/designs/MaterialTest.h"

#include "DesignSamples.h"

#include <gtest/gtest.h>

#include <set>

using namespace kc;
using namespace kc::designsamples;

namespace {

std::vector<QString> layerNames(const Document& document)
{
    std::vector<QString> names;
    for (const Layer& layer : document.layers)
        names.push_back(layer.name);
    return names;
}

// Throws std::bad_variant_access when the item holds no text, which fails the test. The reference
// points into the item, so the item must outlive it.
const QString& textOf(const JobItem& item) { return std::get<TextContent>(item.content).text; }

MaterialTest grid(LayerMode mode, double cell = 8)
{
    MaterialTest test;
    test.mode = mode;
    test.cell = cell;
    return test;
}

} // namespace

TEST(MaterialTest, DefaultGridLayout)
{
    const MaterialTest test;
    // Each column takes cell plus gap, 8 + 3 = 11, after 14 for the speed labels: 14 + 5 × 11 =
    // 69. Three rows of 11 and 6 for the power labels give 39.
    EXPECT_EQ(test.size(), QSizeF(69, 39));

    const double x = 10, y = 20;
    const Document document = test.document(x, y);
    ASSERT_EQ(document.layers.size(), 16u);
    EXPECT_EQ(layerNames(document).front(), QStringLiteral("20% @ 3000"));
    EXPECT_EQ(document.layers[1].name, QStringLiteral("40% @ 3000"));
    // The layer index is row × 5 + column, so 5 is the first cell of the second speed and 14 the
    // last cell of the third.
    EXPECT_EQ(document.layers[5].name, QStringLiteral("20% @ 2000"));
    EXPECT_EQ(document.layers[14].name, QStringLiteral("100% @ 1000"));

    const Layer& labels = document.layers.back();
    EXPECT_EQ(labels.name, QStringLiteral("Labels"));
    EXPECT_EQ(labels.mode, LayerMode::fill);
    EXPECT_EQ(labels.powerPercent, 40);
    EXPECT_EQ(labels.speed, 1000);
    EXPECT_EQ(labels.lineInterval, 0.1);

    // Three rows of five cells and a speed label, then five power labels.
    ASSERT_EQ(document.items.size(), 23u);
    const JobItem& firstCell = document.items[0];
    EXPECT_EQ(firstCell.name, QStringLiteral("20% @ 3000"));
    EXPECT_EQ(firstCell.layerID, document.layers[0].id);
    // Rows are stacked upwards from the last speed: two rows of 11 lie under this one, hence y +
    // 22.
    EXPECT_EQ(firstCell.frame(), Rect(x + 14, y + 22, 8, 8)) << "the first speed is the top row";
    EXPECT_EQ(std::get<ShapeContent>(firstCell.content).paths,
              (std::vector<Polyline>{Polyline{{{0, 0}, {8, 0}, {8, 8}, {0, 8}}, true}}));
    EXPECT_EQ(document.items[1].frame(), Rect(x + 25, y + 22, 8, 8));

    const JobItem& topSpeed = document.items[5];
    EXPECT_EQ(topSpeed.name, QStringLiteral("speed 3000"));
    EXPECT_EQ(textOf(topSpeed), QStringLiteral("3000"));
    EXPECT_EQ(topSpeed.layerID, labels.id);
    // The label is half as high as the cell and centred on it: 22 + (8 − 4) / 2 = 24.
    EXPECT_EQ(topSpeed.frame(), Rect(x, y + 24, 11, 4));

    // A row is six items, so the last cell is 2 × 6 + 4 = 16 and the power labels start at 3 × 6 =
    // 18.
    const JobItem& lastCell = document.items[16];
    EXPECT_EQ(lastCell.name, QStringLiteral("100% @ 1000"));
    EXPECT_EQ(lastCell.frame(), Rect(x + 58, y, 8, 8)) << "the last speed lies at y";

    const JobItem& firstPower = document.items[18];
    EXPECT_EQ(firstPower.name, QStringLiteral("power 20"));
    EXPECT_EQ(textOf(firstPower), QStringLiteral("20%"));
    EXPECT_EQ(firstPower.frame(), Rect(x + 14, y + 33, 8, 3.5));

    // Every cell sits on its own layer, named after it.
    std::set<QUuid> cellLayers;
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 5; ++column) {
            const JobItem& cell = document.items[row * 6 + column];
            const Layer* layer = layerOf(document, cell);
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->name, cell.name);
            EXPECT_EQ(layer->mode, LayerMode::fill);
            EXPECT_EQ(layer->powerPercent, test.powers[column]);
            EXPECT_EQ(layer->speed, test.speeds[row]);
            cellLayers.insert(layer->id);
        }
    }
    EXPECT_EQ(cellLayers.size(), 15u);
}

TEST(MaterialTest, CellSizeSetsLabelSizes)
{
    // Power labels are as wide as the cell, up to 9 mm; speed labels are half as high as the cell.
    // At 20 mm the top row starts at 2 × 23 = 46, its speed label is 10 high and starts at 46 + 5
    // = 51, and the power labels start at 3 × 23 = 69.
    const struct {
        const char* what;
        MaterialTest test;
        Rect firstCell;        // at (0, 0)
        Rect firstPowerLabel;
        Rect firstSpeedLabel;
        QSizeF size;
    } cases[] = {
        {"image cells ignore the cell size", grid(LayerMode::image, 20), Rect(14, 22, 25, 8), Rect(14, 33, 9, 3.5),
         Rect(0, 24, 11, 4), QSizeF(154, 39)},
        {"6 mm cells narrow the power labels", grid(LayerMode::fill, 6), Rect(14, 18, 6, 6), Rect(14, 27, 6, 3.5),
         Rect(0, 19.5, 11, 3), QSizeF(59, 33)},
        {"20 mm cells keep 9 mm labels at the left", grid(LayerMode::line, 20), Rect(14, 46, 20, 20),
         Rect(14, 69, 9, 3.5), Rect(0, 51, 11, 10), QSizeF(129, 75)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.test.size(), c.size);
        const Document document = c.test.document(0, 0);
        EXPECT_EQ(document.items[0].frame(), c.firstCell);
        EXPECT_EQ(document.items[5].frame(), c.firstSpeedLabel);
        EXPECT_EQ(document.items[18].frame(), c.firstPowerLabel);
        EXPECT_EQ(document.layers[0].mode, c.test.mode);
        EXPECT_EQ(document.layers.back().mode, LayerMode::fill) << "labels are filled whatever the grid";
    }
}

TEST(MaterialTest, ImageCellsShareOneRampPicture)
{
    const Document document = grid(LayerMode::image).document(0, 0);
    const auto& first = std::get<ImageContent>(document.items[0].content);
    EXPECT_EQ(first.adjustments, ImageAdjustments{});
    EXPECT_EQ(decodedGray(first.data), MaterialTest::ramp());
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 5; ++column) {
            const auto& cell = std::get<ImageContent>(document.items[row * 6 + column].content);
            // Compares addresses, not bytes: copies of a QByteArray share one buffer, so equal
            // pointers mean one encoding, while equal pictures encoded separately would fail.
            EXPECT_EQ(cell.data.constData(), first.data.constData()) << "encoded once per grid";
        }
    }
    EXPECT_EQ(document.layers[7].lineInterval, 0.1);
}

TEST(MaterialTest, NamesDropTheFractionButLayersKeepIt)
{
    MaterialTest test;
    test.powers = {37.5};
    test.speeds = {3000};
    const Document document = test.document(0, 0);
    // Cut off, not rounded: 37.5 becomes 37, where rounding would give 38.
    EXPECT_EQ(document.layers[0].name, QStringLiteral("37% @ 3000"));
    EXPECT_EQ(document.layers[0].powerPercent, 37.5);
    EXPECT_EQ(document.items[0].name, QStringLiteral("37% @ 3000"));
    EXPECT_EQ(document.items[2].name, QStringLiteral("power 37"));
    EXPECT_EQ(textOf(document.items[2]), QStringLiteral("37%"));
}

TEST(MaterialTest, LabelSettings)
{
    // Without given settings the expected power sits in the sorted list at 0.35 × (count − 1),
    // rounded, and the speed is the lowest one. For 70, 10, 50, 30 that is 0.35 × 3 = 1.05, so
    // position 1 of 10, 30, 50, 70, which is 30. Eleven powers give 3.5, rounded to position 4,
    // which is 50. An empty list falls back to a power of 20 or a speed of 2000.
    const struct {
        const char* what;
        std::vector<double> powers;
        std::vector<double> speeds;
        std::optional<MaterialTest::LabelSettings> given;
        double power;
        double speed;
    } cases[] = {
        {"defaults", {20, 40, 60, 80, 100}, {3000, 2000, 1000}, {}, 40, 1000},
        {"0.35 goes down", {90, 10}, {500}, {}, 10, 500},
        {"1.05 goes down", {70, 10, 50, 30}, {2000, 800, 1200}, {}, 30, 800},
        {"3.5 goes up", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}, {1000}, {}, 50, 1000},
        {"no powers", {}, {3000}, {}, 20, 3000},
        {"no speeds", {50}, {}, {}, 50, 2000},
        {"given settings win", {10, 90}, {100}, MaterialTest::LabelSettings{65, 4200}, 65, 4200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MaterialTest test;
        test.powers = c.powers;
        test.speeds = c.speeds;
        test.labelSettings = c.given;
        const Layer labels = test.document(0, 0).layers.back();
        EXPECT_EQ(labels.name, QStringLiteral("Labels"));
        EXPECT_EQ(labels.powerPercent, c.power);
        EXPECT_EQ(labels.speed, c.speed);
    }
}

TEST(MaterialTest, EmptyListsAndEqualNames)
{
    MaterialTest noPowers;
    noPowers.powers.clear();
    Document document = noPowers.document(0, 0);
    ASSERT_EQ(document.items.size(), 3u) << "one speed label per speed";
    EXPECT_EQ(document.items[2].name, QStringLiteral("speed 1000"));
    // The last speed's row starts at 0, and its 4 mm label is centred in the 8 mm cell, 2 above
    // that.
    EXPECT_EQ(document.items[2].y, 2);
    EXPECT_EQ(document.layers.size(), 1u);

    MaterialTest noSpeeds;
    noSpeeds.speeds.clear();
    document = noSpeeds.document(3, 7);
    ASSERT_EQ(document.items.size(), 5u);
    EXPECT_EQ(document.items[0].name, QStringLiteral("power 20"));
    EXPECT_EQ(document.items[0].y, 7) << "the power labels sit at y";

    MaterialTest same;
    same.powers = {50, 50};
    same.speeds = {1000};
    document = same.document(0, 0);
    // Names may repeat, so a cell must refer to its layer by id: the second cell belongs to the
    // second layer although both layers are called the same.
    EXPECT_EQ(document.layers[0].name, document.layers[1].name);
    EXPECT_NE(document.layers[0].id, document.layers[1].id);
    EXPECT_EQ(document.items[1].layerID, document.layers[1].id);
}

TEST(MaterialTest, ItemsLieInsideTheSize)
{
    MaterialTest several;
    several.powers = {5, 15, 25};
    several.speeds = {6000, 100};
    several.gap = 1.5;
    MaterialTest noSpeeds;
    noSpeeds.speeds.clear();
    const MaterialTest grids[] = {MaterialTest{}, grid(LayerMode::image), grid(LayerMode::fill, 20), several,
                                  noSpeeds};
    for (const MaterialTest& test : grids) {
        const double x = -4, y = 12.5;
        const QSizeF size = test.size();
        const Document document = test.document(x, y);
        for (const JobItem& item : document.items) {
            SCOPED_TRACE(item.name.toStdString());
            EXPECT_GE(item.x, x);
            EXPECT_GE(item.y, y);
            // The near edges are compared exactly; the far ones allow 1e-9 for rounding in the
            // sums.
            EXPECT_LE(item.x + item.width, x + size.width() + 1e-9);
            EXPECT_LE(item.y + item.height, y + size.height() + 1e-9);
        }
    }
}

TEST(MaterialTest, FreshIdentifiersOnEveryCall)
{
    const MaterialTest test;
    const Document a = test.document(1, 2);
    const Document b = test.document(1, 2);
    EXPECT_NE(a.layers[0].id, b.layers[0].id);
    EXPECT_NE(a.items[0].id, b.items[0].id);
    EXPECT_EQ(withoutIds(a), withoutIds(b));
}

TEST(MaterialTest, RampRunsFromWhiteToBlack)
{
    const GrayBitmap ramp = MaterialTest::ramp();
    ASSERT_EQ(ramp.width, 200);
    ASSERT_EQ(ramp.height, 16);
    // Integer division sets the steps: at x = 100, 25500 / 199 is 128, so the gray is 127.
    // Dividing by width − 1 lets the last column reach 0.
    for (int y = 0; y < ramp.height; ++y) {
        for (int x = 0; x < ramp.width; ++x)
            ASSERT_EQ(ramp.at(x, y), 255 - 255 * x / 199) << x << ", " << y;
    }
    EXPECT_EQ(ramp.at(0, 0), 255);
    EXPECT_EQ(ramp.at(100, 7), 127);
    EXPECT_EQ(ramp.at(199, 15), 0);
    EXPECT_EQ(decodedGray(MaterialTest::rampPNG()), ramp);
}
