#include "LaserCore/gcode/BurnGrid.h"
#include "LaserCore/gcode/GCodeEmitter.h"
#include "LaserCore/gcode/ImageRasterPass.h"

#include "GCodeFixtures.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace kc;
using namespace kc::fixtures;

namespace {

// Dots scattered at random, so every bit of every byte and the ends of rows are exercised.
GrayBitmap randomDots(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    GrayBitmap bitmap(width, height, std::uint8_t{255});
    for (std::uint8_t& pixel : bitmap.pixels)
        pixel = random() % 3 == 0 ? 0 : 255;
    return bitmap;
}

std::vector<std::uint8_t> rowOf(const BurnGrid& grid, int r)
{
    std::vector<std::uint8_t> scratch(grid.rowScratchSize());
    const std::uint8_t* levels = grid.row(r, scratch.data());
    return {levels, levels + grid.width()};
}

std::vector<std::uint8_t> columnOf(const BurnGrid& grid, int c)
{
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(grid.height()));
    grid.column(c, levels.data());
    return levels;
}

std::vector<std::string> rasterLines(const BurnGrid& grid, const Layer& layer, bool alongY)
{
    GCodeEmitter emitter(1000, 3000);
    ImageRasterPass::Motion motion;
    motion.alongY = alongY;
    motion.workWidth = 400;
    motion.workHeight = 400;
    ImageRasterPass::writeRows(grid, Rect(10, 10, grid.width() * 0.1, grid.height() * 0.1), layer, motion, emitter);
    return lines(emitter.lines());
}

QByteArray grayRamp(int width, int height)
{
    QImage ramp(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ramp.scanLine(y)[x] = static_cast<uchar>((x * 255) / (width - 1));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ramp.save(&buffer, "PNG");
    return png;
}

} // namespace

TEST(BurnGrid, DotsKeepOneBitPerPixelAndReadBackTheSame)
{
    for (const int width : {1, 7, 8, 9, 63, 64, 65, 130}) {
        const GrayBitmap dots = randomDots(width, 5, static_cast<unsigned>(width));
        const BurnGrid grid(dots);
        ASSERT_TRUE(grid.isPacked()) << width;
        EXPECT_EQ(grid.pixelBytes(), static_cast<std::size_t>((width + 7) / 8) * 5) << width;
        for (int r = 0; r < dots.height; ++r) {
            const std::vector<std::uint8_t> expected(dots.pixels.begin() + r * width,
                                                     dots.pixels.begin() + (r + 1) * width);
            EXPECT_EQ(rowOf(grid, r), expected) << "row " << r << " of width " << width;
        }
        for (int c = 0; c < width; ++c) {
            for (int r = 0; r < dots.height; ++r)
                ASSERT_EQ(grid.at(c, r), dots.at(c, r)) << c << ", " << r << " of width " << width;
            EXPECT_EQ(columnOf(grid, c)[2], dots.at(c, 2)) << c << " of width " << width;
        }
    }
}

TEST(BurnGrid, AnyOtherLevelKeepsEveryByte)
{
    // One gray pixel in a whole group of eight, in the short group at a row's end, or in the
    // last row decides it.
    struct Case {
        int column;
        int row;
        std::uint8_t level;
    };
    for (const Case& gray : {Case{0, 0, 128}, Case{12, 1, 254}, Case{17, 2, 1}, Case{16, 3, 127}}) {
        GrayBitmap levels = randomDots(18, 4, 3);
        levels.at(gray.column, gray.row) = gray.level;
        const BurnGrid grid(levels);
        EXPECT_FALSE(grid.isPacked()) << gray.column << ", " << gray.row;
        EXPECT_EQ(grid.pixelBytes(), levels.pixels.size());
        for (int r = 0; r < levels.height; ++r) {
            const std::vector<std::uint8_t> expected(levels.pixels.begin() + r * 18,
                                                     levels.pixels.begin() + (r + 1) * 18);
            EXPECT_EQ(rowOf(grid, r), expected) << r;
        }
        EXPECT_EQ(columnOf(grid, gray.column)[gray.row], gray.level);
    }
}

// The packed grid must raster exactly as the same dots kept as bytes: a dark pixel of 254 burns
// at full power with every dithering method but keeps the grid in bytes.
TEST(BurnGrid, PackedDotsRasterLikeTheirBytes)
{
    const GrayBitmap dots = randomDots(130, 6, 11);
    GrayBitmap bytes = dots;
    const auto dark = std::find(bytes.pixels.begin(), bytes.pixels.end(), std::uint8_t{0});
    ASSERT_NE(dark, bytes.pixels.end());
    *dark = 254;
    const BurnGrid packed(dots);
    const BurnGrid unpacked(bytes);
    ASSERT_TRUE(packed.isPacked());
    ASSERT_FALSE(unpacked.isPacked());

    Layer layer = makeLayer(QStringLiteral("Photo"), LayerMode::image, 50, 3000);
    layer.dither = DitherMethod::stucki;
    for (const bool bidirectional : {true, false}) {
        layer.bidirectional = bidirectional;
        for (const bool alongY : {false, true}) {
            const std::vector<std::string> expected = rasterLines(unpacked, layer, alongY);
            ASSERT_GT(expected.size(), 100u);
            EXPECT_EQ(rasterLines(packed, layer, alongY), expected)
                << (alongY ? "columns" : "rows") << (bidirectional ? ", both ways" : ", one way");
        }
    }
}

TEST(BurnGrid, GenerationKeepsDitheredPicturesAsBitsAndGrayLevelsAsBytes)
{
    Layer layer = makeLayer(QStringLiteral("Photo"), LayerMode::image, 50, 3000);
    layer.lineInterval = 0.1;
    JobItem item;
    item.id = QUuid::createUuid();
    item.layerID = layer.id;
    item.content = ImageContent{grayRamp(70, 10), {}};
    item.width = 7;
    item.height = 1;
    const ImageContent& content = std::get<ImageContent>(item.content);
    for (const DitherMethod method : DitherMethods::allCases) {
        layer.dither = method;
        const ImageRasterCache::Picture picture =
            ImageRasterCache::make(content.data, content.adjustments, item, layer);
        ASSERT_EQ(picture.status, ImageRasterCache::Status::ready);
        EXPECT_EQ(picture.grid.width(), 70);
        EXPECT_EQ(picture.grid.isPacked(), method != DitherMethod::grayscale)
            << DitherMethods::rawValue(method).toStdString();
    }
}
