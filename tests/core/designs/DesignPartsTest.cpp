/*
 * Covers the small builders that the generated designs are assembled from: layers, the three kinds
 * of item, documents, number labels and PNG encoding. A layer is made first, items then take over
 * its id, and the document collects both. The tests also hold the defaults in place, so a change
 * to one in the document types shows up here.
 */
#include "LaserCore/designs/DesignParts.h"

#include "DesignSamples.h"

#include <gtest/gtest.h>

using namespace kc;

TEST(DesignParts, LayerCarriesTheGeneratedSettings)
{
    const Layer layer = DesignParts::layer(QStringLiteral("Cut"), LayerMode::line, 80, 1500, 0.07);
    EXPECT_FALSE(layer.id.isNull());
    EXPECT_EQ(layer.name, QStringLiteral("Cut"));
    EXPECT_EQ(layer.mode, LayerMode::line);
    EXPECT_EQ(layer.powerPercent, 80);
    EXPECT_EQ(layer.speed, 1500);
    EXPECT_EQ(layer.lineInterval, 0.07);
    // The rest are the layer's own defaults; generated designs depend on them being these.
    EXPECT_EQ(layer.passes, 1);
    EXPECT_TRUE(layer.enabled);
    EXPECT_EQ(layer.dither, DitherMethod::stucki);
    EXPECT_EQ(layer.minPowerPercent, 0);
    EXPECT_EQ(layer.threshold, 128);
    EXPECT_EQ(layer.scanAngle, 0);
    EXPECT_FALSE(layer.crossHatch);
    EXPECT_TRUE(layer.bidirectional);
    EXPECT_FALSE(layer.airAssist);
    EXPECT_FALSE(layer.pauseAfter);
    EXPECT_FALSE(layer.constantPower);

    // Leaving out the last argument gives a line interval of 0.1.
    EXPECT_EQ(DesignParts::layer(QStringLiteral("Cut"), LayerMode::line, 80, 1500).lineInterval, 0.1);
    // Equal arguments still give two separate layers, because every call makes its own id.
    EXPECT_NE(DesignParts::layer(QStringLiteral("Cut"), LayerMode::line, 80, 1500).id,
              DesignParts::layer(QStringLiteral("Cut"), LayerMode::line, 80, 1500).id);
}

TEST(DesignParts, ItemsAreFramedWithEveryOptionAbsent)
{
    const Layer layer = DesignParts::layer(QStringLiteral("Labels"), LayerMode::fill, 40, 1000);
    const Rect frame(1.5, 2.5, 10, 4);
    const std::vector<JobItem> items{
        DesignParts::shapeItem(QStringLiteral("box"), layer, {Polyline{{{0, 0}, {1, 0}, {1, 1}}, true}}, frame),
        DesignParts::imageItem(QStringLiteral("ramp"), layer, QByteArray("bytes"), ImageAdjustments{}, frame),
        DesignParts::textItem(QStringLiteral("label"), layer, QStringLiteral("20%"), frame),
    };
    for (const JobItem& item : items) {
        SCOPED_TRACE(item.name.toStdString());
        EXPECT_FALSE(item.id.isNull());
        EXPECT_EQ(item.layerID, layer.id);
        // The frame must come back unchanged, whatever size the shape's own points have: the box
        // is drawn 1 by 1 and framed 10 by 4.
        EXPECT_EQ(item.frame(), frame);
        EXPECT_EQ(item.rotation, 0);
        EXPECT_FALSE(item.flipX || item.flipY || item.hidden);
        EXPECT_TRUE(item.textStyle.isPlain());
        // These are optional values, so the test is that none is set, not that each is zero.
        EXPECT_FALSE(item.groupID || item.pen || item.sheet || item.clip || item.cornerRadius || item.nodes);
    }
    EXPECT_NE(items[0].id, items[1].id);
    EXPECT_EQ(std::get<TextContent>(items[2].content),
              (TextContent{QStringLiteral("20%"), QStringLiteral("Helvetica-Bold")}));

    const Document document = DesignParts::document({layer}, items);
    // The document's own optional fields must be absent too.
    EXPECT_FALSE(document.sheetCount || document.usesYourSettings || document.groupNames);
}

TEST(DesignParts, WholeNumbersDropTheFraction)
{
    // The fraction is cut off toward zero, not rounded: 99.999 gives 99 and -2.7 gives -2. The
    // value 1e15 is beyond a 32-bit integer and must print without an exponent.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {37.5, "37"}, {99.999, "99"}, {3000, "3000"}, {-2.7, "-2"}, {0.4, "0"}, {1e15, "1000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesignParts::wholeNumber(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(DesignParts, EmptyBitmapEncodesToNoBytes)
{
    EXPECT_TRUE(DesignParts::encodedPNG(GrayBitmap(20, 0, std::uint8_t{0})).isEmpty());
    // Three pixels do not fill a four-byte aligned image row, so this round trip also shows that
    // row padding does not leak into the pixels.
    const GrayBitmap bitmap(3, 2, {0, 128, 255, 10, 20, 30});
    EXPECT_EQ(designsamples::decodedGray(DesignParts::encodedPNG(bitmap)), bitmap);
}
