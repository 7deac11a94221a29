/*
 * Builds test cards with TestCard::document and checks the layers, items and frames that come
 * back, along with TestCard::size and the gray wedge. The checks address layers and items by
 * position, so they depend on a fixed order: artwork, wedge, its two captions, then a swatch and
 * its label for each of five powers. An item is tied to its layer by identifier, which is new on
 * each call, so whole cards are compared with the identifiers removed.
 */
#include "LaserCore/designs/TestCard.h"

#include "DesignSamples.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace kc;
using namespace kc::designsamples;

namespace {

// Only proportions matter: twice as wide as high.
const std::vector<Polyline> wideMascot{Polyline{{{-3, 1}, {5, 1}, {5, 5}, {-3, 5}}, true}};

// Encodes an evenly gray image in memory. The tests use its proportions and its exact bytes, so
// what it shows is of no account.
QByteArray picture(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(90);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

std::vector<QString> namesOf(const Document& document)
{
    std::vector<QString> names;
    // The prefix keeps the two kinds apart in one list: a swatch's layer and the swatch itself are
    // both named "40%".
    for (const Layer& layer : document.layers)
        names.push_back(QStringLiteral("layer ") + layer.name);
    for (const JobItem& item : document.items)
        names.push_back(item.name);
    return names;
}

} // namespace

TEST(TestCard, LayersAndItemsInOrder)
{
    // Two different offsets, neither of them zero, so that a frame that forgets the origin or
    // swaps its axes does not match.
    const double x0 = 5, y0 = 7;
    const Document card = TestCard::document({}, 70, 2500, 30, 4000, x0, y0);
    const std::vector<QString> expected{
        "layer Mascot", "layer Shading", "layer 40%", "layer 55%", "layer 70%", "layer 85%", "layer 100%",
        "layer Labels", "Kestrelcut", "Gray steps", "light", "dark", "40%", "40", "55%", "55", "70%", "70",
        "85%", "85", "100%", "100"};
    EXPECT_EQ(namesOf(card), expected);
    EXPECT_FALSE(card.sheetCount || card.usesYourSettings || card.groupNames);

    // Swatch i is item 4 + 2i on layer 2 + i, and its label is item 5 + 2i. Swatches stand 14
    // apart: the fifth, item 12, starts at x0 + 4 · 14 = x0 + 56. The captions lie 0.5 inside the
    // ends of the wedge, which runs from y0 + 16 to y0 + 56.
    const struct {
        std::size_t item;
        Rect frame;
        std::size_t layer;
    } placements[] = {
        {0, Rect(x0, y0 + 16, 40, 40), 0},      {1, Rect(x0 + 46, y0 + 16, 10, 40), 1},
        {2, Rect(x0 + 57, y0 + 53, 7, 2.5), 7}, {3, Rect(x0 + 57, y0 + 16.5, 7, 2.5), 7},
        {4, Rect(x0, y0 + 5, 10, 8), 2},        {5, Rect(x0, y0, 9, 3), 7},
        {12, Rect(x0 + 56, y0 + 5, 10, 8), 6},  {13, Rect(x0 + 56, y0, 9, 3), 7},
    };
    for (const auto& p : placements) {
        const JobItem& item = card.items[p.item];
        SCOPED_TRACE(item.name.toStdString());
        EXPECT_EQ(item.frame(), p.frame);
        EXPECT_EQ(item.layerID, card.layers[p.layer].id);
    }

    const struct {
        std::size_t layer;
        LayerMode mode;
        double power;
        double speed;
    } layers[] = {
        {0, LayerMode::fill, 70, 2500}, {1, LayerMode::image, 30, 4000}, {2, LayerMode::fill, 40, 2500},
        {6, LayerMode::fill, 100, 2500}, {7, LayerMode::line, 70, 2500},
    };
    for (const auto& l : layers) {
        const Layer& layer = card.layers[l.layer];
        SCOPED_TRACE(layer.name.toStdString());
        EXPECT_EQ(layer.mode, l.mode);
        EXPECT_EQ(layer.powerPercent, l.power);
        EXPECT_EQ(layer.speed, l.speed);
        EXPECT_EQ(layer.lineInterval, 0.1);
    }

    // The outline stays a unit square although the item is 10 by 8: the size is held by the item's
    // frame, not by its points.
    EXPECT_EQ(std::get<ShapeContent>(card.items[4].content).paths,
              (std::vector<Polyline>{Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true}}));
    EXPECT_EQ(std::get<TextContent>(card.items[5].content),
              (TextContent{QStringLiteral("40%"), QStringLiteral("Helvetica-Bold")}));
    EXPECT_EQ(std::get<TextContent>(card.items[2].content).text, QStringLiteral("light"));
}

TEST(TestCard, SwatchPowersFollowTheBasePower)
{
    // Powers scale with the base as 40, 55, 70, 85 and 100 do to 70, and stop at 100. For base 100
    // the second is 100 · 55 / 70 = 78.57, and the fourth would be 121 but is held at 100. Names
    // drop the fraction, so 78.57 reads "78%", not "79%".
    const struct {
        double basePower;
        std::vector<double> powers;
        std::vector<QString> names;
    } cases[] = {
        {70, {40, 55, 70, 85, 100}, {"40%", "55%", "70%", "85%", "100%"}},
        {100, {400.0 / 7, 550.0 / 7, 100, 100, 100}, {"57%", "78%", "100%", "100%", "100%"}},
        {35, {20, 27.5, 35, 42.5, 50}, {"20%", "27%", "35%", "42%", "50%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.basePower);
        const Document card = TestCard::document(wideMascot, c.basePower, 3000, 30, 3000, 0, 0);
        for (std::size_t i = 0; i < 5; ++i) {
            const Layer& layer = card.layers[2 + i];
            EXPECT_NEAR(layer.powerPercent, c.powers[i], 1e-12);
            EXPECT_EQ(layer.name, c.names[i]);
            EXPECT_EQ(card.items[4 + 2 * i].name, c.names[i]);
            EXPECT_EQ(card.items[4 + 2 * i].layerID, layer.id) << "names repeat; links go by identifier";
            EXPECT_EQ(std::get<TextContent>(card.items[5 + 2 * i].content).text, c.names[i]);
        }
    }
}

TEST(TestCard, LabelsBurnAtLeast1500)
{
    const struct {
        double speed;
        double labelSpeed;
    } cases[] = {{3000, 3000}, {800, 1500}, {1500, 1500}};
    for (const auto& c : cases) {
        const Document card = TestCard::document(wideMascot, 50, c.speed, 30, 3000, 0, 0);
        // The labels' layer comes last. Its speed is the larger of the material's speed and 1500:
        // 800 is raised to 1500, 3000 stays.
        EXPECT_EQ(card.layers.back().speed, c.labelSpeed) << c.speed;
        EXPECT_EQ(card.layers[2].speed, c.speed) << "the swatches keep the material's speed";
    }
}

TEST(TestCard, ArtworkHeight)
{
    const QByteArray notAPicture("not a picture at all");
    // The artwork is 40 wide and its height follows its proportions: the mascot, 8 by 4, gives 40
    // · 4 / 8 = 20, and the tall picture 40 · 4000 / 3000 = 160 / 3. Without a usable width the
    // height is 40. A picture that cannot be measured takes the mascot's height, hence 20 in the
    // last case.
    const struct {
        const char* what;
        std::vector<Polyline> mascot;
        std::optional<QByteArray> picture;
        double a;
    } cases[] = {
        {"2:1 mascot", wideMascot, {}, 20},
        {"no mascot", {}, {}, 40},
        {"mascot of one vertical line", {Polyline{{{2, 0}, {2, 9}}, false}}, {}, 40},
        {"3000 × 4000 picture", wideMascot, picture(3000, 4000, "PNG"), 160.0 / 3},
        {"small JPEG", {}, picture(64, 32, "JPEG"), 20},
        {"unmeasurable picture", wideMascot, notAPicture, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QSizeF size = TestCard::size(c.mascot, c.picture);
        EXPECT_EQ(size.width(), 70);
        EXPECT_NEAR(size.height(), c.a + 16, 1e-12);

        const Document card = TestCard::document(c.mascot, 70, 3000, 30, 3000, 2, 3, c.picture);
        const JobItem& artwork = card.items[0];
        EXPECT_EQ(artwork.height + 16, size.height()) << "size and document agree";
        EXPECT_EQ(card.items[1].height, artwork.height);
        for (const JobItem& item : card.items) {
            EXPECT_GE(item.x, 2);
            EXPECT_GE(item.y, 3);
            EXPECT_LE(item.x + item.width, 2 + size.width());
            // The small allowance takes up rounding in sums with heights such as 160 / 3, which a
            // double cannot hold exactly.
            EXPECT_LE(item.y + item.height, 3 + size.height() + 1e-9) << item.name.toStdString();
        }
        // Being given a picture decides the kind of content, even when it cannot be measured. The
        // layer then burns as an image at the shading's power, 30, not at the base power of 70.
        if (c.picture) {
            EXPECT_EQ(std::get<ImageContent>(artwork.content).data, *c.picture) << "the bytes, unchanged";
            EXPECT_EQ(card.layers[0].mode, LayerMode::image);
            EXPECT_EQ(card.layers[0].powerPercent, 30);
        } else {
            EXPECT_EQ(std::get<ShapeContent>(artwork.content).paths, c.mascot);
            EXPECT_EQ(card.layers[0].mode, LayerMode::fill);
        }
    }
}

TEST(TestCard, OnlyTheArtworkIsInverted)
{
    const QByteArray photo = picture(30, 40, "PNG");
    for (const bool invert : {false, true}) {
        const Document card = TestCard::document({}, 70, 3000, 30, 3000, 0, 0, photo, invert);
        // Comparing the whole set of adjustments also catches a change to one other than the
        // inversion.
        ImageAdjustments expected;
        expected.invert = invert;
        EXPECT_EQ(std::get<ImageContent>(card.items[0].content).adjustments, expected);
        EXPECT_EQ(std::get<ImageContent>(card.items[1].content).adjustments, ImageAdjustments{});
    }
}

TEST(TestCard, GrayWedge)
{
    const GrayBitmap wedge = TestCard::grayWedge(10);
    ASSERT_EQ(wedge.width, 20);
    ASSERT_EQ(wedge.height, 200);
    // One value for each band of 20 rows, lightest first. They fit 255 less the whole part of 255
    // · k / 11 for k from 1 to 10: k = 3 gives 255 − 69 = 186. Neither pure white nor pure black
    // occurs.
    const int values[] = {232, 209, 186, 163, 140, 116, 93, 70, 47, 24};
    for (int y = 0; y < wedge.height; ++y) {
        for (int x = 0; x < wedge.width; ++x)
            ASSERT_EQ(wedge.at(x, y), values[y / 20]) << x << ", " << y;
    }
    EXPECT_EQ(decodedGray(TestCard::grayWedgePNG(10)), wedge);

    const Document card = TestCard::document({}, 70, 3000, 30, 3000, 0, 0);
    EXPECT_EQ(decodedGray(std::get<ImageContent>(card.items[1].content).data), wedge);

    // A count below zero is treated as zero: −3 steps give height 0, not −60, while the width
    // stays 20.
    for (const int steps : {0, -3}) {
        const GrayBitmap empty = TestCard::grayWedge(steps);
        EXPECT_EQ(empty.width, 20);
        EXPECT_EQ(empty.height, 0);
        EXPECT_TRUE(empty.pixels.empty());
        EXPECT_TRUE(TestCard::grayWedgePNG(steps).isEmpty()) << "encoding fails, so no bytes";
    }
}

TEST(TestCard, FreshIdentifiersOnEveryCall)
{
    const Document a = TestCard::document(wideMascot, 70, 3000, 30, 3000, 0, 0);
    const Document b = TestCard::document(wideMascot, 70, 3000, 30, 3000, 0, 0);
    EXPECT_NE(a.layers[0].id, b.layers[0].id);
    EXPECT_EQ(withoutIds(a), withoutIds(b));
}
