#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/JpegRows.h"
#include "LaserCore/imaging/PictureDecoder.h"
#include "tests/support/TestData.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace kc;

namespace {

QByteArray fixture(const char* name)
{
    return test::testData("pictures", name);
}

// Shading, fine detail and noise in every channel, so that rounding anywhere in the decoder or
// the gray conversion shows.
QImage photoLike(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 noise(3);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double shade = 128 + 100 * std::sin(x * 0.05 + y * 0.02);
            auto channel = [&](int offset) { return std::clamp(int(shade) + offset + grain(noise), 0, 255); };
            image.setPixel(x, y, qRgb(channel(20), channel(0), channel(-25)));
        }
    }
    return image.convertToFormat(format);
}

QByteArray jpeg(const QImage& image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

} // namespace

// Plain JPEGs are read row by row without the 32-bit picture; whatever the path, the raster
// pass must see exactly the levels of the general path (decode upright, then render), at the
// picture's own size, stretched and shrunk.
TEST(JpegRows, GrayLevelsAreThoseOfTheGeneralPath)
{
    const QByteArray colour = jpeg(photoLike(203, 117, QImage::Format_RGB32));
    const struct {
        const char* name;
        QByteArray data;
        bool plain; // read row by row; the others go the general way
    } cases[] = {
        {"colour", colour, true},
        {"gray", jpeg(photoLike(203, 117, QImage::Format_Grayscale8)), true},
        {"progressive", jpeg(photoLike(203, 117, QImage::Format_RGB32), true), false},
        {"EXIF orientation 6", fixture("orientation6.jpg"), false},
        {"cut short", colour.left(colour.size() / 2), false},
    };
    for (const auto& c : cases) {
        const bool read = JpegRows::read(c.data, GrayBitmap::decodingSize, std::int64_t{1} << 28,
                                         [](QSize, int, const std::uint8_t*, int) {})
                              .has_value();
        EXPECT_EQ(read, c.plain) << c.name;
        const std::optional<QImage> picture = PictureDecoder::decodeUpright(c.data, GrayBitmap::decodingSize);
        ASSERT_TRUE(picture) << c.name;
        for (const QSize size : {picture->size(), picture->size() * 3 / 2, picture->size() / 3}) {
            const std::optional<GrayBitmap> general = GrayBitmap::render(*picture, size.width(), size.height());
            const std::optional<GrayBitmap> decoded = GrayBitmap::decode(c.data, size.width(), size.height());
            ASSERT_TRUE(general && decoded) << c.name;
            EXPECT_EQ(decoded->pixels, general->pixels) << c.name << " at " << size.width() << " × " << size.height();
        }
    }
}

TEST(JpegRows, LargerThanTheCapOrTheBudgetIsLeftToTheGeneralPath)
{
    const QByteArray data = jpeg(photoLike(64, 40, QImage::Format_RGB32));
    const auto ignore = [](QSize, int, const std::uint8_t*, int) {};
    EXPECT_EQ(JpegRows::read(data, 64, 64 * 40, ignore), QSize(64, 40));
    EXPECT_FALSE(JpegRows::read(data, 63, 64 * 40, ignore)) << "the longer side is above the cap";
    EXPECT_FALSE(JpegRows::read(data, 64, 64 * 40 - 1, ignore)) << "more pixels than the budget";
    EXPECT_FALSE(JpegRows::read(QByteArray("\xFF\xD8\xFF", 3), 64, 1 << 20, ignore));
}

// Pictures larger than the decoding size are decoded scaled and shrunk; read row by row they must
// still give exactly the levels and pixels of the general path, which holds the 32-bit picture at
// both sizes. Thin pictures keep the cases small; their long side sets the scale.
TEST(JpegRows, LargePicturesGiveThePixelsOfTheGeneralPath)
{
    const auto ignore = [](QSize, int, const std::uint8_t*, int) {};
    const struct {
        const char* name;
        QByteArray data;
        std::optional<QSize> scaledRows; // the rows libjpeg gives for the decoding size, before the shrink
        bool byRows;                     // read row by row; the others go the general way
    } cases[] = {
        {"shrunk only", jpeg(photoLike(6100, 60, QImage::Format_RGB32)), QSize(6100, 60), true},
        {"scaled by 6/8, then shrunk", jpeg(photoLike(9500, 80, QImage::Format_RGB32)), QSize(7125, 60), true},
        {"tall, scaled by 6/8, then shrunk", jpeg(photoLike(70, 9100, QImage::Format_RGB32)), QSize(53, 6825), true},
        {"scaled by 4/8 to the size itself", jpeg(photoLike(12000, 64, QImage::Format_RGB32)), QSize(6000, 32), true},
        {"one side kept", jpeg(photoLike(6008, 8, QImage::Format_RGB32)), QSize(6008, 8), false},
        {"gray", jpeg(photoLike(9500, 80, QImage::Format_Grayscale8)), QSize(7125, 60), false},
        {"progressive", jpeg(photoLike(9500, 80, QImage::Format_RGB32), true), std::nullopt, false},
    };
    for (const auto& c : cases) {
        const std::optional<QSize> decoded = PictureDecoder::decodedSize(c.data, GrayBitmap::decodingSize);
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(JpegRows::readScaled(c.data, *decoded, PictureDecoder::maxPixelCount, ignore), c.scaledRows)
            << c.name;
        const std::optional<QImage> picture = PictureDecoder::decodeUpright(c.data, GrayBitmap::decodingSize);
        ASSERT_TRUE(picture) << c.name;
        ASSERT_EQ(picture->size(), *decoded) << c.name;
        for (const QSize size : {picture->size(), picture->size() / 3}) {
            const std::optional<GrayBitmap> general = GrayBitmap::render(*picture, size.width(), size.height());
            const std::optional<GrayBitmap> read = GrayBitmap::decode(c.data, size.width(), size.height());
            ASSERT_TRUE(general && read) << c.name;
            EXPECT_EQ(read->pixels, general->pixels) << c.name << " at " << size.width() << " × " << size.height();
        }
        // The canvas's pictures, at its cap (where the scale and shrink differ) and at the decoding
        // size.
        for (const int cap : {4096, GrayBitmap::decodingSize}) {
            const std::optional<QImage> shown = PictureDecoder::decodeLargeJpegPixels(c.data, cap);
            if (cap == GrayBitmap::decodingSize) {
                EXPECT_EQ(shown.has_value(), c.byRows) << c.name;
            }
            if (!shown)
                continue;
            const QImage general =
                PictureDecoder::decodeUpright(c.data, cap)->convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown->size(), general.size()) << c.name << " at " << cap;
            bool same = true;
            for (int y = 0; y < general.height() && same; ++y)
                same = std::equal(general.constScanLine(y), general.constScanLine(y) + general.width() * 4,
                                  shown->constScanLine(y));
            EXPECT_TRUE(same) << c.name << " at " << cap;
        }
    }
    EXPECT_FALSE(PictureDecoder::decodeLargeJpegPixels(jpeg(photoLike(64, 40, QImage::Format_RGB32)), 64))
        << "no larger than the cap";
    EXPECT_FALSE(JpegRows::readScaled(jpeg(photoLike(64, 40, QImage::Format_RGB32)), QSize(32, 20), 64 * 40 - 1, ignore))
        << "more pixels than the budget";
}
